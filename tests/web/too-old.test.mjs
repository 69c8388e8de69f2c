// A browser too old to run the core is told so, in the result label and aloud, rather than left
// with a button that does nothing. A browser is made too old by taking what the core needs away
// before any of the page's scripts run, and in Firefox also by its own switch for WebAssembly.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { browserName, launch, pageUrl, recorded, resultState, startRecording,
  texts } from './browsers.mjs';

// The page shows the message at once, speaks it, and again on every press, and draws nothing.
async function toldTooOld(page) {
  await page.goto(pageUrl, { waitUntil: 'load' });
  await page.waitForFunction((message) => document.getElementById('announcer').textContent
    .startsWith(message), {}, texts.browser_too_old_message);
  assert.deepEqual(await resultState(page),
    { text: texts.browser_too_old_message, color: 'blue' });
  assert.equal(await page.evaluate(() => window.lotteryCore), undefined);
  await startRecording(page);
  await page.click('#draw-button');
  await page.click('#draw-button');
  await page.waitForFunction(() => window.lotteryTestLog.announced.length >= 2);
  assert.deepEqual((await recorded(page)).announced,
    Array(2).fill(texts.browser_too_old_message));
  assert.equal((await resultState(page)).text, texts.browser_too_old_message);
}

describe('a browser too old to run the core', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(() => browser?.close());

  for (const missing of ['WebAssembly', 'BigInt']) {
    test(`is told so in the result label and aloud, where ${missing} is missing`, async () => {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument((name) => {
        delete globalThis[name];
      }, missing);
      await toldTooOld(page);
      await page.close();
    });
  }

  test('is told so where Firefox has WebAssembly switched off', { skip: browserName !== 'firefox' },
    async () => {
      const withoutWasm = await launch('firefox',
        { firefoxPrefs: { 'javascript.options.wasm': false } });
      try {
        await toldTooOld(await withoutWasm.newPage());
      } finally {
        await withoutWasm.close();
      }
    });
});
