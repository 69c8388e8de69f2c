// What the page's tests and its start-up benchmark share: Debian's browsers driven through
// puppeteer-core, and WebKitGTK through WebDriver behind the same part of puppeteer's interface
// (webkit.mjs), the page opened with every request it makes listed, and a recorder of what the
// result label and the live region go through.
//
// Environment: LOTTERY_PAGE (the built page), LOTTERY_WEB_MODULES (the folder where `npm ci`
// installed puppeteer-core, which is never the source tree), LOTTERY_BROWSER (chromium, firefox
// or webkit; chromium when unset).

import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchWebKit } from './webkit.mjs';

const modules = process.env.LOTTERY_WEB_MODULES;
if (!modules) throw new Error('LOTTERY_WEB_MODULES names no folder with puppeteer-core');
const puppeteer = createRequire(join(modules, 'package.json'))('puppeteer-core');

export const pagePath = process.env.LOTTERY_PAGE;
export const pageUrl = pagePath && pathToFileURL(pagePath).href;
export const browserName = process.env.LOTTERY_BROWSER || 'chromium';

// The program's texts and a table of range texts with their bounds (null when refused), which
// the desktop program's tests read too.
export const shared = JSON.parse(readFileSync(new URL('../shared/texts.json', import.meta.url)));
export const texts = shared.texts;

// The draw as the core declares it: the tests judge the page by the core's own figures.
const sequenceHeader = readFileSync(new URL('../../src/core/draw_sequence.h', import.meta.url),
  'utf8');
function declared(name) {
  const match = sequenceHeader.match(new RegExp(`\\b${name}\\b\\s*(?:=|\\{)\\s*([^;}]*)`));
  if (!match) throw new Error(`no ${name} in draw_sequence.h`);
  return match[1].trim();
}
export const drawSequence = {
  numbers: Number(declared('animation_steps')),
  numberStepMs: Number(declared('animation_step')),
  colorStepMs: Number(declared('color_step')),
  initialColor: JSON.parse(declared('initial_color')),
  numberColor: JSON.parse(declared('number_color')),
  rainbow: [...declared('rainbow_colors').matchAll(/"(\w+)"/g)].map((m) => m[1]),
};
// Browsers round timer and performance.now() readings to a millisecond or so.
export const roundingMs = 2;
// How long a test waits for the page to do what it should before giving up: long, as on a
// loaded machine every step may come late. A wait judges that the step comes, not how fast.
export const patienceMs = 60000;

export function winnerText(number) {
  return texts.winner_prefix + number + texts.winner_suffix;
}

// The winning number of a winner text, or undefined for any other text.
export function winnerOf(text) {
  const { winner_prefix: prefix, winner_suffix: suffix } = texts;
  if (!text.startsWith(prefix) || !text.endsWith(suffix)) return undefined;
  const number = text.slice(prefix.length, text.length - suffix.length);
  return /^(0|[1-9][0-9]*)$/.test(number) ? BigInt(number) : undefined;
}

export const viewports = {
  desktop: { width: 1080, height: 720 },
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  projector: { width: 1920, height: 1080 },
};
// MiniBrowser's window gets no narrower than about 447 px and has no touch screen, and its zoom
// gives no phone either: the page gets a fractional width and WebDriver's clicks miss by the
// zoom's factor. WebKit's upright layout is checked at the narrowest window it takes.
if (browserName === 'webkit') {
  delete viewports.phone;
  viewports['narrow window'] = { width: 450, height: 844 };
}

// This machine's network is closed: Chromium's own background connections (updates, sync,
// QUIC probes) would otherwise wait on it, and a shared profile would carry state between runs.
// Headless, Chromium and Firefox have no pointer at all, (pointer: none): they get a computer's
// mouse, as WebKitGTK has on its X server. A viewport with hasTouch makes Chromium's a touch
// screen; Firefox's is its profile's (firefoxPointer).
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--blink-settings=primaryPointerType=4,availablePointerTypes=4,primaryHoverType=2,' +
  'availableHoverTypes=2'];
// Firefox's pointer capabilities: 1 coarse, 2 fine, 4 hover.
export const firefoxPointer = {
  mouse: { 'ui.primaryPointerCapabilities': 6, 'ui.allPointerCapabilities': 6 },
  touchScreen: { 'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1 },
};

// `firefoxPrefs` are preferences for Firefox beyond puppeteer's own; `webkitScale` is the
// devicePixelRatio of WebKitGTK's display, which its windows cannot change.
export async function launch(name = browserName, { firefoxPrefs = {}, webkitScale = 1 } = {}) {
  if (name === 'webkit') return launchWebKit({ scale: webkitScale });
  if (name === 'firefox') {
    // puppeteer makes a fresh profile with its own preferences, which turn Firefox's
    // background connections off, and talks WebDriver BiDi to it.
    return puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr',
      headless: true, extraPrefsFirefox: { ...firefoxPointer.mouse, ...firefoxPrefs } });
  }
  if (name !== 'chromium') throw new Error('unknown browser ' + name);
  const profile = mkdtempSync(join(tmpdir(), 'lottery-chromium-'));
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: [...chromiumArgs, `--user-data-dir=${profile}`] });
  // Once Chromium has ended, so that it writes no more into the profile.
  browser.process().once('exit', () => {
    try {
      rmSync(profile, { recursive: true, force: true, maxRetries: 3 });
    } catch (error) {
      console.log(`left ${profile}: ${error.message}`);
    }
  });
  return browser;
}

// Requests that stay on this machine: the page itself and what it carries inline.
function isLocal(url, allowedOrigin) {
  if (/^(data|blob|about):/.test(url)) return true;
  if (url.startsWith('file:')) return url.split('#')[0] === pageUrl;
  return allowedOrigin !== undefined && new URL(url).origin === allowedOrigin;
}

// Firefox ESR 140 (Debian's before its security updates) has no screen orientation override,
// which puppeteer sends with every viewport over WebDriver BiDi. The page's layout follows the
// viewport's shape, not the screen's orientation, so a browser without that command is let be,
// as puppeteer itself lets one be without the touch override.
function tolerateNoOrientationOverride(page) {
  const context = page.mainFrame().browsingContext;
  if (!context) return;
  const override = context.setScreenOrientationOverride;
  context.setScreenOrientationOverride = (orientation) => override.call(context, orientation)
    .catch((error) => {
      if (!error.message.includes('unknown command')) throw error;
    });
}

// Opens the page in a new tab at `viewport` (or in `tab`, a new one with scripts to run on a new
// document) and returns the tab with `requests`, every URL it asked for, and `foreignRequests`,
// those that would leave the machine or read another file.
export async function openPage(browser, { url = pageUrl, viewport = viewports.desktop, tab } = {}) {
  const page = tab ?? await browser.newPage();
  page.setDefaultTimeout(patienceMs);
  // WebKit's pages list what the page's Resource Timing lists, after each script run in them.
  if (browserName !== 'webkit') {
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    page.requests = requests;
    tolerateNoOrientationOverride(page);
  }
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.lotteryCore !== undefined);
  const origin = url.startsWith('http') ? new URL(url).origin : undefined;
  Object.defineProperty(page, 'foreignRequests', {
    get: () => page.requests.filter((r) => !isLocal(r, origin)),
  });
  return page;
}

// Serves the page, and nothing else, on a free port of 127.0.0.1; `served` lists the paths asked.
export async function servePage() {
  const body = readFileSync(pagePath);
  const served = [];
  const server = createServer((request, response) => {
    served.push(request.url);
    if (request.url === '/lottery.html') {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(body);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/lottery.html`,
    served,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      // The browser keeps its connection open for the next request.
      server.closeAllConnections();
    }),
  };
}

// Runs in the page: hands each step of the result label to every function in
// window.lotteryLabelSteps, on each change as (step, change). A step is all that the page gives
// the label in one task, its text and its colour: one object `{ t, text, color }` that fills as
// the task goes on, `t` being when the page first set it, not when an observer would hear of it,
// after the task, which a busy machine can hold up after the page has armed its next step.
function watchLabelInPage() {
  if (window.lotteryLabelSteps) return;
  const listeners = [];
  window.lotteryLabelSteps = listeners;
  const result = document.getElementById('result');
  let step = null;
  const changed = (change) => {
    if (!step) {
      step = { t: performance.now() };
      queueMicrotask(() => { step = null; });
    }
    Object.assign(step, change);
    for (const listener of listeners) listener(step, change);
  };
  const textContent = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
  Object.defineProperty(result, 'textContent', {
    configurable: true,
    get() { return textContent.get.call(this); },
    set(text) {
      textContent.set.call(this, text);
      changed({ text: String(text) });
    },
  });
  // A style's colour is no accessor that can be wrapped in every browser, so the label hands
  // out a stand-in for its style that notes the colour and passes everything on.
  const style = new Proxy(result.style, {
    get(target, name) {
      const value = target[name];
      return typeof value === 'function' ? value.bind(target) : value;
    },
    set(target, name, value) {
      target[name] = value;
      if (name === 'color') changed({ color: target.color });
      return true;
    },
  });
  Object.defineProperty(result, 'style', { configurable: true, get: () => style });
}

export function watchLabel(page) {
  return page.evaluate(watchLabelInPage);
}

// Records, from now on, every step of the result label (its text and its colour once the step
// is over, with the performance.now() of the step, and whether its text changed) and every text
// given to the live region. Read them with `recorded(page)`.
export async function startRecording(page) {
  await watchLabel(page);
  await page.evaluate(() => {
    const result = document.getElementById('result');
    const announcer = document.getElementById('announcer');
    const log = { steps: [], announced: [] };
    window.lotteryTestLog = log;
    const recording = new WeakSet();
    window.lotteryLabelSteps.push((step) => {
      if (recording.has(step)) return;
      recording.add(step);
      queueMicrotask(() => log.steps.push({ t: step.t, text: result.textContent,
        color: result.style.color, textChanged: step.text !== undefined }));
    });
    // Each text put in the region counts, also one equal to the text before. A page may mark
    // a repeated text with a zero-width space, unspoken, so that a screen reader that drops
    // repeats (Orca 43 in Chromium) speaks it again.
    new MutationObserver((records) => {
      for (const r of records) {
        const texts = r.type === 'characterData' ? [r.target.data]
          : [...r.addedNodes].map((node) => node.textContent);
        for (const text of texts) {
          if (text.trim() !== '') log.announced.push(text.replace(/\u200b$/, ''));
        }
      }
    }).observe(announcer, { childList: true, characterData: true, subtree: true });
  });
}

export function recorded(page) {
  return page.evaluate(() => {
    const log = window.lotteryTestLog;
    const copy = { steps: log.steps.slice(), announced: log.announced.slice() };
    log.steps.length = 0;
    log.announced.length = 0;
    return copy;
  });
}

// Puts `text` in the entry as a whole, whatever characters it holds (tabs, lone surrogates).
export function setEntry(page, text) {
  return page.$eval('#range-entry', (entry, value) => {
    entry.value = value;
    entry.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
}

export function resultState(page) {
  return page.$eval('#result', (result) => ({ text: result.textContent,
    color: result.style.color }));
}

// Presses the button with `text` in the entry (as it is when null) by a click unless `press` is
// given, and waits for the winner of that press; returns its number.
export async function drawWith(page, text, press = () => page.click('#draw-button')) {
  if (text !== null) await setEntry(page, text);
  await page.evaluate((prefix) => {
    const result = document.getElementById('result');
    window.lotteryNextWinner = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (result.textContent.startsWith(prefix)) {
          observer.disconnect();
          resolve(result.textContent);
        }
      });
      observer.observe(result, { childList: true, characterData: true, subtree: true });
    });
  }, texts.winner_prefix);
  await press();
  const shown = await page.evaluate((ms) => Promise.race([window.lotteryNextWinner,
    new Promise((resolve) => setTimeout(() => resolve(`no winner within ${ms} ms`), ms))]),
  patienceMs);
  const winner = winnerOf(shown);
  if (winner === undefined) throw new Error(`drawing ${JSON.stringify(text)} showed ${shown}`);
  return winner;
}
