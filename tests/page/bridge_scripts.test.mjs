import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { TEST_TIMEOUT, bridgeScript, launchBrowser, openPage, readState } from './harness.mjs';
import { TEXT } from './page_texts.mjs';

const bundle = bridgeScript(0);
const logging = bridgeScript(1);

// The shell's internal bridge object as the backend defines it; this one records each call
// and answers it with a promise the test keeps.
const FAKE_INTERNALS = `(() => {
    const calls = [];
    window.__internal_calls = calls;
    window.__QUORVANE_INTERNALS__ = {
        invoke(cmd, args, options) {
            const answer = Promise.resolve('answer of ' + cmd);
            calls.push({ cmd, args, options, answer });
            return answer;
        },
    };
})();`;

describe('bridge scripts', { timeout: TEST_TIMEOUT * 4 }, () => {
    let browser;
    before(async () => {
        browser = await launchBrowser();
    });
    after(async () => {
        await browser?.close();
    });

    test('each is one line and a line feed', () => {
        for (const script of [bundle, logging]) {
            assert.equal(script.indexOf('\n'), script.length - 1);
            assert.ok(!script.includes('\r'));
        }
    });

    test('the logging script adds nothing without the global', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser);
        const [before, after, threw] = await page.evaluate((source) => {
            const names = () => Object.getOwnPropertyNames(window).sort();
            const first = names();
            let error = null;
            try {
                (0, eval)(source);
            } catch (e) {
                error = String(e);
            }
            return [first, names(), error];
        }, logging);
        assert.equal(threw, null);
        assert.deepEqual(after, before);
        await context.close();
    });

    test('the logging script adds exactly its member to the global', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [FAKE_INTERNALS, bundle] });
        const result = await page.evaluate(async (source) => {
            const global = window.__QUORVANE__;
            const windowBefore = Object.getOwnPropertyNames(window).sort();
            const before = Object.getOwnPropertyNames(global).sort();
            (0, eval)(source);
            const log = global.log;
            await log.info('hello', { file: 'page.js', line: 3 });
            const sent = window.__internal_calls.at(-1);
            return {
                added: Object.getOwnPropertyNames(global).filter((name) => !before.includes(name)),
                removed: before.filter((name) => !Object.getOwnPropertyNames(global).includes(name)),
                windowSame: JSON.stringify(windowBefore) === JSON.stringify(Object.getOwnPropertyNames(window).sort()),
                levels: log.LogLevel,
                functions: ['trace', 'debug', 'info', 'warn', 'error', 'attachLogger', 'attachConsole']
                    .every((name) => typeof log[name] === 'function'),
                sent: { cmd: sent.cmd, level: sent.args.level, message: sent.args.message, line: sent.args.line },
            };
        }, logging);
        assert.deepEqual(result.added, ['log']);
        assert.deepEqual(result.removed, []);
        assert.ok(result.windowSame);
        assert.deepEqual(result.levels, { Trace: 1, Debug: 2, Info: 3, Warn: 4, Error: 5 });
        assert.ok(result.functions);
        assert.deepEqual(result.sent, { cmd: 'plugin:log|log', level: 3, message: 'hello', line: 3 });
        await context.close();
    });

    test('invoke hands name, arguments and options to the internal bridge and returns its promise', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [FAKE_INTERNALS, bundle, logging] });
        const result = await page.evaluate(async () => {
            const { invoke } = window.__QUORVANE__.core;
            const first = invoke('optimize_ram');
            const second = invoke('plugin:window|title', { label: 'main' }, { headers: { a: 'b' } });
            const calls = window.__internal_calls;
            const missing = window.__QUORVANE__.window.isMaximized();
            delete window.__QUORVANE_INTERNALS__;
            let refusal = null;
            await invoke('optimize_ram').catch((error) => { refusal = String(error); });
            return {
                same: first === calls[0].answer && second === calls[1].answer,
                first: { cmd: calls[0].cmd, args: calls[0].args, options: calls[0].options ?? null },
                second: { cmd: calls[1].cmd, args: calls[1].args, options: calls[1].options },
                wrapped: calls[2].cmd,
                answer: await missing,
                refusal,
            };
        });
        assert.ok(result.same, 'the promise is the internal bridge\'s own');
        assert.deepEqual(result.first, { cmd: 'optimize_ram', args: {}, options: null });
        assert.deepEqual(result.second, { cmd: 'plugin:window|title', args: { label: 'main' }, options: { headers: { a: 'b' } } });
        assert.equal(result.wrapped, 'plugin:window|is_maximized');
        assert.equal(result.answer, 'answer of plugin:window|is_maximized');
        assert.match(result.refusal, /bridge is not available/);
        await context.close();
    });

    test('an event listener is numbered and called back by that number', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [FAKE_INTERNALS, bundle, logging] });
        const result = await page.evaluate(async () => {
            const seen = [];
            const { core, log } = window.__QUORVANE__;
            await log.attachLogger((record) => seen.push(record));
            const listen = window.__internal_calls.at(-1);
            core.runCallback(listen.args.handler, { payload: { level: 4, message: 'careful' } });
            core.runCallback(listen.args.handler + 100, { payload: 'nobody' });
            return { cmd: listen.cmd, event: listen.args.event, seen };
        });
        assert.deepEqual(result, {
            cmd: 'plugin:event|listen', event: 'log://log', seen: [{ level: 4, message: 'careful' }],
        });
        await context.close();
    });

    test('the page runs on the real bundle', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page, errors } = await openPage(browser, { initScripts: [FAKE_INTERNALS, bundle, logging] });
        assert.deepEqual(errors, []);
        await page.click('#btn-junk');
        await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
        const state = await readState(page);
        assert.equal(state.text, TEXT.success + 'answer of clean_junk_files');
        assert.deepEqual(await page.evaluate(() => window.__internal_calls.map(({ cmd, args }) => [cmd, args])),
            [['clean_junk_files', {}]]);
        await context.close();
    });
});
