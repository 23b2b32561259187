// Serves the packed page through the page server (page-asset-answer) into headless Chromium.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export const ORIGIN = 'http://quorvane.localhost';
export const TEST_TIMEOUT = 60_000;

const tool = process.env.QUORVANE_ASSET_ANSWER;
if (!tool) {
    throw new Error('QUORVANE_ASSET_ANSWER must name the page-asset-answer tool');
}

export function answer(url) {
    const reply = JSON.parse(execFileSync(tool, [url], { encoding: 'utf8', timeout: 10_000 }));
    return {
        status: reply.status,
        headers: Object.fromEntries(reply.headers),
        body: Buffer.from(reply.body, 'base64'),
    };
}

export function bridgeScript(index) {
    return execFileSync(tool, ['--bridge-script', String(index)], { encoding: 'utf8', timeout: 10_000 });
}

// The initialisation script the shell makes from shell/js/internal_bridge.js, with the key
// "page-test-key"; options: --freeze, --isolation DIR.
export function initialisationScript(...options) {
    const source = new URL('../../shell/js/internal_bridge.js', import.meta.url).pathname;
    return execFileSync(tool, ['--init-script', source, ...options], { encoding: 'utf8', timeout: 10_000 });
}

export function launchBrowser() {
    // Playwright gives every launch a fresh temporary profile of its own.
    return chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        timeout: 30_000,
        args: [
            '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
        ],
    });
}

// A stand-in for the bridge global: every invoke call is recorded and left pending until the
// test settles it with window.__stub.settle(index, 'resolve' | 'reject', value).
export const STUB_BRIDGE = `(() => {
    const calls = [];
    const pending = [];
    window.__stub = {
        calls,
        settle(index, how, value) {
            pending[index][how](value);
        },
    };
    window.__QUORVANE__ = {
        core: {
            invoke(...args) {
                calls.push(args);
                return new Promise((resolve, reject) => pending.push({ resolve, reject }));
            },
        },
    };
})();`;

// Opens the page in a context of its own, after the given initialisation scripts.
export async function openPage(browser, { initScripts = [], viewport = { width: 800, height: 600 } } = {}) {
    const context = await browser.newContext({ viewport });
    const served = [];
    await context.route(`${ORIGIN}/**`, (route) => {
        const reply = answer(route.request().url());
        served.push({ url: route.request().url(), ...reply });
        return route.fulfill({ status: reply.status, headers: reply.headers, body: reply.body });
    });
    for (const content of initScripts) {
        await context.addInitScript({ content });
    }
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error));
    await page.goto(`${ORIGIN}/index.html`, { waitUntil: 'load' });
    return { context, page, errors, served };
}

// What the test reads of the page: the status line, both buttons, the stub's calls.
export function readState(page) {
    return page.evaluate(() => {
        const status = document.getElementById('status-message');
        const button = (id) => {
            const element = document.getElementById(id);
            return {
                text: element.innerText,
                disabled: element.disabled,
                opacity: element.style.opacity,
            };
        };
        return {
            text: status.innerText,
            content: status.textContent,
            children: status.children.length,
            inlineColor: status.style.color,
            color: getComputedStyle(status).color,
            junk: button('btn-junk'),
            ram: button('btn-ram'),
            calls: window.__stub ? window.__stub.calls : null,
        };
    });
}
