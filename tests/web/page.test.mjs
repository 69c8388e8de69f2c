// The page as a user opens it, from a file and from a local server: its texts, its range check
// in the core and behind the button, and that it asks for nothing beyond itself.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { browserName, drawWith, launch, openPage, pageUrl, recorded, resultState, servePage,
  setEntry, shared, startRecording, texts } from './browsers.mjs';

let browser;
let page;
before(async () => {
  browser = await launch();
  page = await openPage(browser);
});
after(() => browser?.close());

test('the shared texts are the core\'s own', () => {
  const header = readFileSync(new URL('../../src/core/texts.h', import.meta.url), 'utf8');
  const inHeader = Object.fromEntries([...header.matchAll(
    /inline constexpr std::string_view (\w+) =\s*"([^"]*)";/g)].map((m) => [m[1], m[2]]));
  assert.deepEqual(inHeader, texts);
});

test('the page shows the program\'s texts, its result label blue and empty', async () => {
  const shown = await page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    return {
      lang: document.documentElement.lang,
      title: document.title,
      headings: [...document.querySelectorAll('h1, h2, h3, h4, h5, h6')].map((heading) =>
        `${heading.tagName} ${heading.textContent}`),
      // Named for screen readers and the like, never seen: within a pixel, as a visually
      // hidden element is.
      headingSeen: (({ width, height }) => width > 1 || height > 1)(
        document.querySelector('h1').getBoundingClientRect()),
      prompt: byId('prompt').textContent,
      promptFor: byId('prompt').htmlFor,
      entryMaxLength: byId('range-entry').maxLength,
      entryValue: byId('range-entry').value,
      button: byId('draw-button').textContent.trim(),
      buttonType: byId('draw-button').type,
      result: byId('result').textContent,
      resultColor: byId('result').style.color,
      resultHeight: byId('result').getBoundingClientRect().height,
      live: byId('announcer').getAttribute('aria-live'),
      atomic: byId('announcer').getAttribute('aria-atomic'),
      announcerText: byId('announcer').textContent.trim(),
    };
  });
  assert.deepEqual({ ...shown, resultHeight: shown.resultHeight > 20 }, {
    lang: 'zh-Hant',
    title: texts.window_title,
    headings: [`H1 ${texts.window_title}`],
    headingSeen: false,
    prompt: texts.range_prompt,
    promptFor: 'range-entry',
    entryMaxLength: 1000,
    entryValue: '',
    button: texts.draw_button_text,
    buttonType: 'button',
    result: '',
    resultColor: 'blue',
    resultHeight: true,
    live: 'assertive',
    atomic: 'true',
    announcerText: '',
  });
  assert.deepEqual(page.foreignRequests, []);
});

test('the message shows in blue before any draw, and is announced on every press', async () => {
  await startRecording(page);
  await setEntry(page, '100-1');
  for (let press = 0; press < 3; press++) await page.click('#draw-button');
  await page.waitForFunction(() => window.lotteryTestLog.announced.length >= 3);
  assert.deepEqual(await resultState(page),
    { text: texts.invalid_range_message, color: 'blue' });
  assert.deepEqual((await recorded(page)).announced, Array(3).fill(texts.invalid_range_message));
});

describe('range texts', () => {
  test('the page\'s core reads each text of the table', async () => {
    const read = await page.evaluate((ranges) => ranges.map(({ text }) => {
      const bounds = window.lotteryCore.parseRange(text);
      return bounds === null ? null : bounds.map((b) => {
        if (typeof b !== 'bigint') throw new Error('bounds are not BigInts: ' + typeof b);
        return b.toString();
      });
    }), shared.ranges);
    assert.deepEqual(read.map((bounds, i) => ({ text: shared.ranges[i].text, bounds })),
      shared.ranges.map(({ text, bounds }) => ({ text, bounds })));
  });

  test('behind the button, a refused text shows the message and a range draws within it',
    async () => {
      for (const { text, bounds } of shared.ranges) {
        if (bounds === null) {
          await startRecording(page);
          await setEntry(page, text);
          await page.click('#draw-button');
          await page.waitForFunction(() => window.lotteryTestLog.announced.length > 0);
          assert.equal((await resultState(page)).text, texts.invalid_range_message,
            JSON.stringify(text));
          assert.deepEqual((await recorded(page)).announced, [texts.invalid_range_message]);
        }
      }
      // The widest and the narrowest of the accepted ones; every draw takes two seconds.
      for (const text of ['0-18446744073709551615', ' 5 -\t5\u3000', '１-１００']) {
        const { bounds } = shared.ranges.find((range) => range.text === text);
        const winner = await drawWith(page, text);
        assert.ok(winner >= BigInt(bounds[0]) && winner <= BigInt(bounds[1]),
          `${winner} drawn from ${JSON.stringify(text)}`);
      }
    });
});

test('served over HTTP from 127.0.0.1 the page draws and asks for nothing else', async () => {
  const server = await servePage();
  try {
    const served = await openPage(browser, { url: server.url });
    assert.equal(await drawWith(served, '7-7'), 7n);
    assert.deepEqual(served.foreignRequests, []);
    // A browser may ask for a favicon; nothing else.
    assert.deepEqual(server.served.filter((path) => path !== '/favicon.ico'), ['/lottery.html']);
    await served.close();
  } finally {
    await server.close();
  }
});

// The page compiles its core as it loads, on its own thread, where a browser may refuse a
// module it finds too large, as Chromium once did above 4 KB while it compiled smaller ones.
test('a browser that will not compile the core on the page\'s thread still draws', async () => {
  const refusing = await browser.newPage();
  await refusing.evaluateOnNewDocument(() => {
    const compile = WebAssembly.Module;
    WebAssembly.Module = function Module(bytes) {
      if (bytes.byteLength > 4096)
        throw new RangeError('WebAssembly.Module(): too large to compile on this thread');
      return new compile(bytes);
    };
  });
  await refusing.goto(pageUrl, { waitUntil: 'load' });
  await refusing.waitForFunction(() => window.lotteryCore !== undefined);
  assert.equal(await drawWith(refusing, '7-7'), 7n);
  await refusing.close();
});

test('a page opened from its file asks for nothing beyond itself', async (t) => {
  // Firefox ESR 140 (Debian's before its security updates) lists no requests of file: pages
  // over WebDriver BiDi, so there the list would be empty whatever the page asked for; the page
  // served over HTTP below is checked in every browser.
  const version = await browser.version();
  if (browserName === 'firefox' && Number(version.match(/\/(\d+)\./)?.[1]) <= 140) {
    t.skip(`${version} lists no requests of file: pages`);
    return;
  }
  assert.ok(page.requests.length > 0, 'the page load was not listed');
  assert.deepEqual(page.foreignRequests, []);
});
