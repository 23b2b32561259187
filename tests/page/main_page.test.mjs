import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { STUB_BRIDGE, TEST_TIMEOUT, launchBrowser, openPage, readState } from './harness.mjs';
import { TEXT } from './page_texts.mjs';

const YELLOW = 'rgb(255, 204, 0)';
const GREEN = 'rgb(0, 255, 204)';
const PINK = 'rgb(255, 0, 127)';

const idleJunk = { text: TEXT.junkIdle, disabled: false, opacity: '1' };
const idleRam = { text: TEXT.ramIdle, disabled: false, opacity: '1' };
const busyJunk = { text: TEXT.junkBusy, disabled: true, opacity: '0.7' };
const busyRam = { text: TEXT.ramBusy, disabled: true, opacity: '0.7' };

const settle = (page, index, how, value) =>
    page.evaluate(([i, h, v]) => window.__stub.settle(i, h, v), [index, how, value]);

// Lets the page's listeners run after a call settles.
const flush = (page) => page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));

describe('main page', { timeout: TEST_TIMEOUT * 4 }, () => {
    let browser;
    before(async () => {
        browser = await launchBrowser();
    });
    after(async () => {
        await browser?.close();
    });

    test('starts ready, changing nothing', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page, errors } = await openPage(browser, { initScripts: [STUB_BRIDGE] });
        const state = await readState(page);
        assert.equal(state.text, TEXT.ready);
        assert.equal(state.inlineColor, '');
        assert.equal(state.color, GREEN);
        assert.deepEqual(state.junk, { ...idleJunk, opacity: '' });
        assert.deepEqual(state.ram, { ...idleRam, opacity: '' });
        assert.deepEqual(state.calls, []);
        assert.deepEqual(errors, []);
        await context.close();
    });

    test('a click shows progress, then the answer as plain text', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [STUB_BRIDGE] });
        await page.click('#btn-junk');
        let state = await readState(page);
        assert.equal(state.inlineColor, YELLOW);
        assert.equal(state.text, TEXT.junkProgress);
        assert.deepEqual(state.junk, busyJunk);
        assert.deepEqual(state.ram, { ...idleRam, opacity: '' });
        assert.deepEqual(state.calls, [['clean_junk_files']]);

        const result = 'মুছে <b>ফেলা</b> & "done" <script>x()</script>';
        await settle(page, 0, 'resolve', result);
        await flush(page);
        state = await readState(page);
        assert.equal(state.inlineColor, GREEN);
        assert.equal(state.content, TEXT.success + result);
        assert.equal(state.children, 0);
        assert.deepEqual(state.junk, idleJunk);
        await context.close();
    });

    test('a refusal shows the failure prefix; the next click starts over', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [STUB_BRIDGE] });
        await page.click('#btn-ram');
        assert.deepEqual((await readState(page)).ram, busyRam);
        assert.equal((await readState(page)).text, TEXT.ramProgress);
        await settle(page, 0, 'reject', 'Command optimize_ram not found');
        await flush(page);
        let state = await readState(page);
        assert.equal(state.inlineColor, PINK);
        assert.equal(state.text, TEXT.failure + 'Command optimize_ram not found');
        assert.deepEqual(state.ram, idleRam);

        await page.click('#btn-ram');
        state = await readState(page);
        assert.equal(state.inlineColor, YELLOW);
        assert.equal(state.text, TEXT.ramProgress);
        assert.deepEqual(state.ram, busyRam);
        assert.deepEqual(state.calls, [['optimize_ram'], ['optimize_ram']]);
        await context.close();
    });

    test('a rejection that is no text shows as concatenation gives it', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [STUB_BRIDGE] });
        const values = [
            [{ code: 7 }, '[object Object]'],
            [42, '42'],
            [null, 'null'],
            [['a', 1], 'a,1'],
        ];
        for (const [index, [value, shown]] of values.entries()) {
            await page.click('#btn-junk');
            await settle(page, index, 'reject', value);
            await flush(page);
            const state = await readState(page);
            assert.equal(state.text, TEXT.failure + shown);
            assert.equal(state.inlineColor, PINK);
            assert.deepEqual(state.junk, idleJunk);
        }
        await context.close();
    });

    test('both buttons busy at once; the last answer stays', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [STUB_BRIDGE] });
        await page.click('#btn-junk');
        await page.click('#btn-ram');
        let state = await readState(page);
        assert.deepEqual(state.junk, busyJunk);
        assert.deepEqual(state.ram, busyRam);
        assert.equal(state.text, TEXT.ramProgress);
        assert.deepEqual(state.calls, [['clean_junk_files'], ['optimize_ram']]);

        // A disabled button delivers no click.
        await page.click('#btn-junk', { force: true });
        assert.equal((await readState(page)).calls.length, 2);

        await settle(page, 1, 'resolve', 'RAM done');
        await flush(page);
        state = await readState(page);
        assert.equal(state.text, TEXT.success + 'RAM done');
        assert.deepEqual(state.ram, idleRam);
        assert.deepEqual(state.junk, busyJunk);

        await settle(page, 0, 'reject', 'junk refused');
        await flush(page);
        state = await readState(page);
        assert.equal(state.text, TEXT.failure + 'junk refused');
        assert.equal(state.inlineColor, PINK);
        assert.deepEqual(state.junk, idleJunk);
        assert.deepEqual(state.ram, idleRam);
        await context.close();
    });

    test('without the bridge global nothing listens and the ready text stays', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page, errors } = await openPage(browser);
        assert.equal(errors.length, 1, 'the script stops at its first statement');
        await page.click('#btn-junk');
        await page.click('#btn-ram');
        const state = await readState(page);
        assert.equal(state.text, TEXT.ready);
        assert.equal(state.inlineColor, '');
        assert.deepEqual(state.junk, { ...idleJunk, opacity: '' });
        assert.deepEqual(state.ram, { ...idleRam, opacity: '' });
        await context.close();
    });
});
