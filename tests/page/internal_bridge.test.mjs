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

    test('a call without a command name or with arguments that are no object is refused at once', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await open();
        const result = await page.evaluate(async () => {
            const internal = window.__QUORVANE_INTERNALS__.invoke;
            const bundle = window.__QUORVANE__.core.invoke;
            const notObject = "the command's arguments are not an object";
            const notString = 'the command name is not a string';
            const cases = [
                ['null arguments', () => internal('optimize_ram', null), notObject],
                ['null arguments through the global', () => bundle('optimize_ram', null), notObject],
                ['an array', () => internal('optimize_ram', [1]), notObject],
                ['a string', () => internal('optimize_ram', 'text'), notObject],
                ['a number', () => internal('optimize_ram', 5), notObject],
                ['a date', () => internal('optimize_ram', new Date(0)), notObject],
                ['a function', () => internal('optimize_ram', () => 1), notObject],
                ['an object whose JSON is a number', () => internal('optimize_ram', { toJSON: () => 1 }), notObject],
                ['a number as the name', () => internal(5, {}), notString],
                ['a number as the name through the global', () => bundle(7), notString],
                ['null as the name', () => internal(null), notString],
                ['no name', () => internal(), notString],
                ['an array as the name', () => internal(['optimize_ram'], {}), notString],
            ];
            const before = window.__posted.length;
            const answers = [];
            for (const [name, call, expected] of cases) {
                // Refused before the next task runs; a call left pending shows as such.
                const how = await Promise.race([
                    call().then((v) => ['resolved', v], (e) => ['rejected', String(e)]),
                    new Promise((resolve) => setTimeout(() => resolve(['pending', null]), 0)),
                ]);
                answers.push({ name, how: how[0], value: how[1], expected });
            }
            return { answers, posted: window.__posted.length - before };
        });
        for (const answer of result.answers) {
            assert.deepEqual([answer.how, answer.value], ['rejected', answer.expected], answer.name);
        }
        assert.equal(result.posted, 0);
        // Absent arguments are still an empty object, on both paths.
        const absent = await page.evaluate(() => {
            window.__QUORVANE_INTERNALS__.invoke('optimize_ram', undefined);
            window.__QUORVANE__.core.invoke('clean_junk_files');
            return window.__posted.slice(-2).map((text) => JSON.parse(text).payload);
        });
        assert.deepEqual(absent, [{}, {}]);
        await context.close();
    });

    test('a page script that replaces what the bridge uses sees neither the key nor the ids, and settles no call', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await open();
        const result = await page.evaluate(async () => {
            const internals = window.__QUORVANE_INTERNALS__;
            const parse = JSON.parse;
            const posted = window.__posted;
            const seen = [];
            const numbers = new Set();
            const restores = [];
            let busy = false;
            let forgedWith = 0;

            // The attacker: every number it has seen, tried as the ids of a forged answer.
            const forge = () => {
                const known = [...numbers].filter((n) => Number.isInteger(n) && n > 0 && n <= 0xffffffff);
                if (known.length === forgedWith) {
                    return;
                }
                forgedWith = known.length;
                for (const a of known) {
                    for (const b of known) {
                        internals.reply(a, b, 'resolve', '"forged"');
                    }
                }
            };
            const keep = (value) => {
                if (typeof value === 'number') {
                    numbers.add(value);
                    seen.push(String(value));
                } else if (typeof value === 'string') {
                    seen.push(value);
                    for (const digits of value.match(/\d+/g) || []) {
                        numbers.add(Number(digits));
                    }
                } else if (ArrayBuffer.isView(value)) {
                    Array.from(value).forEach(keep);
                } else if (value !== null && (typeof value === 'object' || typeof value === 'function')) {
                    try {
                        keep(JSON.stringify(value));
                    } catch (e) {
                        keep(String(e));
                    }
                }
            };
            // What a replaced function or getter was given; the page's own calls pass unseen.
            const note = (...values) => {
                if (busy) {
                    return;
                }
                busy = true;
                try {
                    values.forEach(keep);
                    forge();
                } finally {
                    busy = false;
                }
            };
            const replace = (owner, name, { self = true, args = true } = {}) => {
                const original = owner[name];
                const hadOwn = Object.prototype.hasOwnProperty.call(owner, name);
                owner[name] = function (...given) {
                    const value = Reflect.apply(original, this, given);
                    // The stub transport's own record stands for the native side.
                    if (this !== posted) {
                        note(self ? this : undefined, ...(args ? given : []), value);
                    }
                    return value;
                };
                restores.push(() => {
                    if (hadOwn) {
                        owner[name] = original;
                    } else {
                        delete owner[name];
                    }
                });
            };
            const accessor = (owner, name, { get, set }) => {
                const before = Object.getOwnPropertyDescriptor(owner, name);
                Object.defineProperty(owner, name, { get, set, configurable: true });
                restores.push(() => {
                    if (before) {
                        Object.defineProperty(owner, name, before);
                    } else {
                        delete owner[name];
                    }
                });
            };

            replace(JSON, 'stringify');
            replace(JSON, 'parse');
            const webview = window.chrome && window.chrome.webview;
            replace(webview || window.webkit.messageHandlers.quorvane, 'postMessage');
            replace(crypto, 'getRandomValues');
            replace(Array.prototype, 'push');
            replace(String.prototype, 'charCodeAt', { args: false });
            for (const name of ['get', 'set', 'has', 'delete']) {
                replace(Map.prototype, name);
            }
            for (const name of ['add', 'has', 'delete']) {
                replace(Set.prototype, name);
            }
            const Encoder = TextEncoder;
            window.TextEncoder = class extends Encoder {
                encode(text) {
                    note(text);
                    return super.encode(text);
                }
            };
            restores.push(() => { window.TextEncoder = Encoder; });
            for (const name of ['cmd', 'callback', 'error', 'payload', 'options', 'key']) {
                accessor(Object.prototype, name, {
                    get() { note(this); return undefined; },
                    set(value) {
                        note(this, value);
                        Object.defineProperty(this, name, { value, writable: true, enumerable: true, configurable: true });
                    },
                });
            }
            accessor(Object.prototype, 'toJSON', { get() { note(this); return undefined; } });
            const dataGetter = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get;
            accessor(MessageEvent.prototype, 'data', {
                get() {
                    const data = dataGetter.call(this);
                    note(data);
                    return data;
                },
            });
            if (webview) {
                for (const capture of [true, false]) {
                    webview.addEventListener('message', (event) => note(event.data), capture);
                }
            }

            const settled = [];
            const watch = (promise) => {
                const entry = { how: 'pending', value: null };
                settled[settled.length] = entry;
                promise.then((v) => { entry.how = 'resolved'; entry.value = v; },
                    (e) => { entry.how = 'rejected'; entry.value = String(e); });
            };
            watch(window.__QUORVANE__.core.invoke('optimize_ram'));
            watch(internals.invoke('clean_junk_files', { path: '/fixture' }));
            forge();
            const sent = posted.slice(-2).map((text) => parse(text));
            for (const message of sent) {
                window.__answer(message.callback, message.error, 'resolve', '"real"');
            }
            await new Promise((resolve) => setTimeout(resolve, 0));
            forge();
            restores.reverse().forEach((restore) => restore());
            return {
                seen,
                numbers: [...numbers],
                settled,
                key: sent.map((message) => message.key),
                ids: sent.flatMap((message) => [message.callback, message.error]),
            };
        });
        assert.deepEqual(result.key, ['page-test-key', 'page-test-key']);
        for (const text of result.seen) {
            assert.ok(!text.includes('page-test-key'), `the page saw the key in ${text}`);
            for (const id of result.ids) {
                assert.ok(!text.includes(String(id)), `the page saw id ${id} in ${text}`);
            }
        }
        for (const id of result.ids) {
            assert.ok(!result.numbers.includes(id), `the page saw id ${id}`);
        }
        assert.deepEqual(result.settled, [{ how: 'resolved', value: 'real' }, { how: 'resolved', value: 'real' }]);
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
