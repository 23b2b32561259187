import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { TEST_TIMEOUT, bridgeScript, initialisationScript, launchBrowser, openPage, readState } from './harness.mjs';
import { TEXT } from './page_texts.mjs';

// The two message channels the script runs on, as the web views provide them; every posted text
// is kept, and answer(...) is how the native side sends one back.
const TRANSPORTS = [
    {
        name: 'WebKit',
        channel: `(() => {
            window.__posted = [];
            window.webkit = { messageHandlers: { quorvane: { postMessage(text) { window.__posted.push(text); } } } };
            window.__answer = (c, e, k, j) => window.__QUORVANE_INTERNALS__.reply(c, e, k, j);
        })();`,
    },
    {
        name: 'WebView2',
        channel: `(() => {
            window.__posted = [];
            const webview = new EventTarget();
            webview.postMessage = (text) => window.__posted.push(text);
            window.__webMessage = (data) => webview.dispatchEvent(new MessageEvent('message', { data }));
            window.__answer = (c, e, k, j) =>
                window.__webMessage({ channel: 'quorvane', callback: c, error: e, kind: k, answer: j });
            Object.defineProperty(window, 'chrome', { value: { webview }, configurable: true });
        })();`,
    },
];

// Posts one call and gives back the message the native side would read.
const postCall = (page, cmd, args) => page.evaluate(([c, a]) => {
    const settled = { how: null, value: null };
    window.__settled = window.__settled || [];
    window.__settled.push(settled);
    window.__QUORVANE_INTERNALS__.invoke(c, a).then(
        (value) => { settled.how = 'resolved'; settled.value = value; },
        (value) => { settled.how = 'rejected'; settled.value = value; });
    return JSON.parse(window.__posted.at(-1));
}, [cmd, args]);

// What the native side sends back: the two ids of the message it answers.
const reply = (page, callback, error, kind, json) => page.evaluate(
    ([c, e, k, j]) => window.__answer(c, e, k, j), [callback, error, kind, json]);

const settledCalls = (page) => page.evaluate(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    return window.__settled.map((s) => ({ ...s }));
});

for (const transport of TRANSPORTS) describe(`internal bridge on ${transport.name}`, { timeout: TEST_TIMEOUT * 8 }, () => {
    let browser;
    before(async () => {
        browser = await launchBrowser();
    });
    after(async () => {
        await browser?.close();
    });

    const open = (options = []) => openPage(browser, {
        initScripts: [transport.channel, initialisationScript(...options), bridgeScript(0), bridgeScript(1)],
    });

    test('a message carries the name, the arguments, two fresh ids and the key', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page, errors } = await open();
        assert.deepEqual(errors, []);
        const first = await postCall(page, 'plugin:path|basename', { path: '/a/\ud800.txt' });
        const second = await postCall(page, 'optimize_ram', undefined);
        assert.equal(first.cmd, 'plugin:path|basename');
        assert.deepEqual(first.payload, { path: '/a/\ud800.txt' });
        assert.equal(first.key, 'page-test-key');
        assert.deepEqual(second.payload, {});
        const ids = [first.callback, first.error, second.callback, second.error];
        assert.equal(new Set(ids).size, 4);
        for (const id of ids) {
            assert.ok(Number.isInteger(id) && id > 0 && id <= 0xffffffff, String(id));
        }
        // Drawn at random: the next call's ids cannot be told from the last ones.
        assert.notEqual(second.callback, first.error + 1);
        await context.close();
    });

    test('a call settles once, only from the answer with both of its ids', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await open();
        const first = await postCall(page, 'optimize_ram');
        // A forged request that guessed the next call's ids the way sequential ids would be.
        const guessed = { callback: first.error + 1, error: first.error + 2 };
        const second = await postCall(page, 'clean_junk_files');
        await reply(page, guessed.callback, guessed.error, 'resolve', '"forged"');
        await reply(page, second.callback, second.error + 1, 'resolve', '"forged"');
        await reply(page, second.callback, first.error, 'resolve', '"forged"');
        assert.deepEqual(await settledCalls(page), [{ how: null, value: null }, { how: null, value: null }]);

        await reply(page, second.callback, second.error, 'resolve', '"junk answer"');
        await reply(page, second.callback, second.error, 'reject', '"second answer"');
        await reply(page, first.callback, first.error, 'reject', '"Command x not found"');
        assert.deepEqual(await settledCalls(page), [
            { how: 'rejected', value: 'Command x not found' },
            { how: 'resolved', value: 'junk answer' },
        ]);
        await context.close();
    });

    if (transport.name === 'WebView2') {
        test('a web message that is not the channel\'s answer settles nothing', { timeout: TEST_TIMEOUT }, async () => {
            const { context, page } = await open();
            const sent = await postCall(page, 'optimize_ram');
            await page.evaluate(([c, e]) => {
                const answer = { callback: c, error: e, kind: 'resolve', answer: '"forged"' };
                for (const data of [null, 'text', JSON.stringify({ channel: 'quorvane', ...answer }),
                    { ...answer }, { channel: 'other', ...answer }]) {
                    window.__webMessage(data);
                }
            }, [sent.callback, sent.error]);
            assert.deepEqual(await settledCalls(page), [{ how: null, value: null }]);
            await reply(page, sent.callback, sent.error, 'resolve', '"freed"');
            assert.deepEqual(await settledCalls(page), [{ how: 'resolved', value: 'freed' }]);
            await context.close();
        });
    }

    test('a message the native side would drop is refused here, so the call still settles', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await open();
        const result = await page.evaluate(async () => {
            const { invoke } = window.__QUORVANE_INTERNALS__;
            const outcome = (promise) => promise.then((v) => ['resolved', v], (e) => ['rejected', String(e)]);
            let deep = [];
            for (let i = 0; i < 200; i++) {
                deep = [deep];
            }
            const before = window.__posted.length;
            const answers = [
                await outcome(invoke('plugin:event|emit', { payload: 'x'.repeat(1 << 20) })),
                await outcome(invoke('plugin:event|emit', { payload: deep })),
                await outcome(invoke('plugin:event|emit', { payload: 1n })),
            ];
            return { answers, posted: window.__posted.length - before };
        });
        assert.equal(result.posted, 0);
        assert.deepEqual(result.answers.map(([how]) => how), ['rejected', 'rejected', 'rejected']);
        assert.match(result.answers[0][1], /larger than 1048576 bytes/);
        assert.match(result.answers[1][1], /nested deeper than 128 levels/);
        const fits = await page.evaluate(() => {
            window.__QUORVANE_INTERNALS__.invoke('x', { text: '[[[[' + 'y'.repeat(1000) });
            return window.__posted.length;
        });
        assert.equal(fits, 1);
        await context.close();
    });

    test('the page runs its command through the internal bridge', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await open();
        await page.click('#btn-junk');
        const sent = await page.evaluate(() => JSON.parse(window.__posted.at(-1)));
        assert.equal(sent.cmd, 'clean_junk_files');
        await reply(page, sent.callback, sent.error, 'resolve', '"<b>done</b>"');
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
        assert.equal((await readState(page)).text, TEXT.success + '<b>done</b>');
        await context.close();
    });

    test('the internal object cannot be replaced and announces the bridge pattern', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await open();
        const result = await page.evaluate(() => {
            const own = window.__QUORVANE_INTERNALS__;
            try { window.__QUORVANE_INTERNALS__ = { invoke() {} }; } catch (e) { /* strict pages throw */ }
            try { own.reply = null; } catch (e) { /* frozen */ }
            return {
                same: window.__QUORVANE_INTERNALS__ === own,
                replyKept: typeof own.reply === 'function',
                pattern: own.pattern,
            };
        });
        assert.deepEqual(result, { same: true, replyKept: true, pattern: { pattern: 'brownfield' } });
        await context.close();

        const isolated = await open(['--isolation', 'isolation-files']);
        assert.deepEqual(await isolated.page.evaluate(() => window.__QUORVANE_INTERNALS__.pattern),
            { pattern: 'isolation', options: { dir: 'isolation-files' } });
        await isolated.context.close();
    });

    test('the object prototype stays open unless the settings freeze it', { timeout: TEST_TIMEOUT }, async () => {
        const addMember = (page) => page.evaluate(() => {
            try {
                Object.prototype.__pageAdded = 1;
            } catch (e) {
                return 'threw';
            }
            const added = ({}).__pageAdded === 1;
            delete Object.prototype.__pageAdded;
            return added ? 'added' : 'ignored';
        });
        const open_ = await open();
        assert.equal(await addMember(open_.page), 'added');
        await open_.context.close();
        const frozen = await open(['--freeze']);
        assert.deepEqual(frozen.errors, []);
        assert.notEqual(await addMember(frozen.page), 'added');
        await frozen.context.close();
    });
});
