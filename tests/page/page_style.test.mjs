import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { STUB_BRIDGE, TEST_TIMEOUT, launchBrowser, openPage } from './harness.mjs';
import { TEXT } from './page_texts.mjs';

describe('page style', { timeout: TEST_TIMEOUT * 3 }, () => {
    let browser;
    before(async () => {
        browser = await launchBrowser();
    });
    after(async () => {
        await browser?.close();
    });

    test('the page server answers the three files by type', { timeout: TEST_TIMEOUT }, async () => {
        const { context, served } = await openPage(browser, { initScripts: [STUB_BRIDGE] });
        const types = Object.fromEntries(
            served.map(({ url, headers }) => [new URL(url).pathname, headers['Content-Type']]));
        assert.deepEqual(types, {
            '/index.html': 'text/html',
            '/style.css': 'text/css',
            '/script.js': 'text/javascript',
        });
        for (const { status, headers } of served) {
            assert.equal(status, 200);
            assert.equal(headers['Access-Control-Allow-Origin'], 'http://quorvane.localhost');
            assert.equal(headers['Content-Security-Policy'], undefined);
        }
        await context.close();
    });

    test('computed style at 800 x 600', { timeout: TEST_TIMEOUT }, async () => {
        const { context, page } = await openPage(browser, { initScripts: [STUB_BRIDGE] });
        const style = await page.evaluate(() => {
            const panel = document.querySelector('.glass-panel').getBoundingClientRect();
            const status = getComputedStyle(document.getElementById('status-message'));
            const tagline = document.querySelector('.glass-panel p');
            const taglineStyle = getComputedStyle(tagline);
            return {
                panel: { x: panel.x, y: panel.y, width: panel.width, height: panel.height },
                status: {
                    weight: status.fontWeight,
                    color: status.color,
                    marginBottom: status.marginBottom,
                    fontSize: status.fontSize,
                },
                tagline: {
                    text: tagline.innerText,
                    color: taglineStyle.color,
                    marginBottom: taglineStyle.marginBottom,
                },
                discs: ['.shape1', '.shape2', '.shape3'].map((selector) => {
                    const disc = getComputedStyle(document.querySelector(selector));
                    return [disc.animationName, disc.animationDuration, disc.zIndex];
                }),
                body: getComputedStyle(document.body).backgroundImage,
                scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
            };
        });
        assert.equal(style.panel.width, 600);
        assert.equal(style.panel.x, 100);
        assert.ok(Math.abs(style.panel.y + style.panel.height / 2 - 300) <= 1, `panel centred: ${JSON.stringify(style.panel)}`);
        assert.deepEqual(style.status, {
            weight: '700', color: 'rgb(0, 255, 204)', marginBottom: '0px', fontSize: '17.6px',
        });
        assert.deepEqual(style.tagline, {
            text: TEXT.tagline, color: 'rgb(209, 209, 209)', marginBottom: '40px',
        });
        assert.deepEqual(style.discs.map(([name, duration]) => [name, duration]), [
            ['floatAnimation', '12s'], ['floatAnimation', '15s'], ['floatAnimation', '9s'],
        ]);
        assert.equal(style.body, 'linear-gradient(to right, rgb(20, 30, 48), rgb(36, 59, 85))');
        assert.deepEqual(style.scroll, [800, 600], 'nothing scrolls');

        await page.setViewportSize({ width: 600, height: 600 });
        const narrow = await page.evaluate(
            () => document.querySelector('.glass-panel').getBoundingClientRect().width);
        assert.equal(narrow, 540);
        await context.close();
    });
});
