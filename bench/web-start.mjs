// Start-up of the page beside an empty page in the same browser, their fresh tabs taking turns:
// from the start of navigation to the moment a press first starts a draw, and to the empty page's
// load event; the median [min - max] of each, the ratio of the medians, and the median of the
// ratios of each turn, which a machine whose load changes during the run moves less.
//
//   node bench/web-start.mjs RUNS BROWSER
//
// with LOTTERY_PAGE and LOTTERY_WEB_MODULES set (bench/web-start.sh sets them). BROWSER is one
// that tests/web/browsers.mjs launches: chromium, firefox or webkit.
//
// A press lands where the button is once the page has loaded, as a user's would: whatever the
// layout of that moment has there is clicked, with a range in the entry as soon as there is an
// entry. Presses are tried in every task from the moment the document exists, and the first one
// that shows the busy text is the moment a press starts a draw. The empty page gets the same
// presses, so that both carry the same load. The page without its core (its module and its
// script) shows what the rest costs: the moment its button is first under a press is as soon as
// any page with that HTML, style and texts could draw.
//
// The least page shows the floor under both: the page's prompt, entry and button with their texts
// and nothing else, no style and no core, its press showing the busy text at once. An empty page
// needs no layout before its load event; any page with a button does before a press can find it.
//
// The presses come from a script at the top of copies of both pages, beside each other in a
// folder of their own: WebDriver, which drives WebKit, has no script that runs before a page's
// own, and puts one there only by writing the page into a blank document, whose navigation would
// time nothing of the page's.

import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, pagePath, texts, viewports } from '../tests/web/browsers.mjs';

const runs = Number(process.argv[2] || 15);
const browserName = process.argv[3] || 'chromium';

// The window of the desktop program.
const viewport = viewports.desktop;

// Runs in the tab before any of the page's own scripts. A message to itself is a task of its own, with
// no clamping as nested timeouts have, so the presses come as often as the page lets them.
function pressUntilDrawing(busyText, x, y, untilButton) {
  const channel = new MessageChannel();
  const presses = { tries: 0 };
  window.lotteryBench = presses;
  channel.port1.onmessage = () => {
    const entry = document.getElementById('range-entry');
    if (entry && entry.value === '') entry.value = '1-100';
    if (document.body) {
      const now = performance.now();
      presses.tries++;
      const pressed = document.elementFromPoint(x, y);
      if (pressed?.id === 'draw-button') presses.button ??= now;
      pressed?.click();
      if (document.getElementById('result')?.textContent === busyText) {
        presses.drawing = now;
        return;
      }
      if (untilButton && presses.button !== undefined) return;
    }
    if (document.readyState !== 'complete' || entry) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
}

function times() {
  const [navigation] = performance.getEntriesByType('navigation');
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  return {
    drawing: window.lotteryBench.drawing,
    button: window.lotteryBench.button,
    tries: window.lotteryBench.tries,
    load: navigation.loadEventEnd,
    paint: paint?.startTime,
  };
}

async function once(browser, url, until) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'load' });
  if (until) {
    await page.waitForFunction((name) => window.lotteryBench[name] !== undefined,
      { timeout: 10000 }, until);
  }
  const result = await page.evaluate(times);
  await page.close();
  return result;
}

// The middle of the button once the page has loaded, where the presses land.
async function buttonMiddle(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'load' });
  const middle = await page.$eval('#draw-button', (button) => {
    const box = button.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
  await page.close();
  return middle;
}

function median(values) {
  const sorted = values.filter((v) => v !== undefined).sort((a, b) => a - b);
  if (sorted.length === 0) return undefined;
  const middle = sorted.length >> 1;
  const value = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return { value, min: sorted[0], max: sorted.at(-1) };
}

function row(name, values, digits = 1) {
  const m = median(values);
  const figures = m
    ? `${m.value.toFixed(digits).padStart(8)}  [${m.min.toFixed(digits)} - ${m.max.toFixed(digits)}]`
    : '  not seen';
  console.log(`${name.padEnd(38)} ${figures}`);
  return m?.value;
}

// `html` with the presses at the top of its head, right after the declaration of its encoding.
function withPresses(html, button, { untilButton = false } = {}) {
  const charset = '<meta charset="utf-8">';
  if (!html.includes(charset)) throw new Error(`no ${charset} in the page`);
  const presses = `(${pressUntilDrawing})(...${JSON.stringify([texts.busy_text, button.x,
    button.y, untilButton])});`;
  return html.replace(charset, `${charset}\n<script>${presses}</script>`);
}

const folder = mkdtempSync(join(tmpdir(), 'lottery-bench-'));
const file = (name, html) => {
  writeFileSync(join(folder, name), html);
  return pathToFileURL(join(folder, name)).href;
};
const pageHtml = readFileSync(pagePath, 'utf8');
// make_page.py puts the module and then the script at the end of the body, and neither holds
// "</script".
const scripts = /<script id="core"[^>]*>[^<]*<\/script>\n<script>[^]*?<\/script>\n/;
if (!scripts.test(pageHtml)) throw new Error('no module and script where the page has them');
const emptyHtml =
  '<!DOCTYPE html>\n<html lang="zh-Hant">\n<meta charset="utf-8">\n<title></title>\n</html>\n';
const leastHtml = '<!DOCTYPE html>\n<html lang="zh-Hant">\n<meta charset="utf-8">\n'
  + `<title>${texts.window_title}</title>\n<label for="range-entry">${texts.range_prompt}</label>\n`
  + `<input id="range-entry">\n<button id="draw-button" type="button">${texts.draw_button_text}`
  + '</button>\n<div id="result"></div>\n<script>\ndocument.getElementById("draw-button").onclick'
  + ` = () => { document.getElementById("result").textContent = "${texts.busy_text}"; };\n`
  + '</script>\n</html>\n';
const browser = await launch(browserName);
try {
  const version = await browser.version();
  const button = await buttonMiddle(browser, file('lottery.html', pageHtml));
  const pageUrl = file('lottery.html', withPresses(pageHtml, button));
  const emptyUrl = file('empty.html', withPresses(emptyHtml, button));
  const coreless = file('without-core.html',
    withPresses(pageHtml.replace(scripts, ''), button, { untilButton: true }));
  const leastButton = await buttonMiddle(browser, file('least.html', leastHtml));
  const leastUrl = file('least.html', withPresses(leastHtml, leastButton));
  const kinds = {
    page: () => once(browser, pageUrl, 'drawing'),
    empty: () => once(browser, emptyUrl),
    coreless: () => once(browser, coreless, 'button'),
    least: () => once(browser, leastUrl, 'drawing'),
  };
  await kinds.empty();
  const seen = { page: [], empty: [], coreless: [], least: [] };
  const order = Object.keys(kinds);
  for (let run = 0; run < runs; run++) {
    // Turns in a changing order, so that none always comes right after another's tab has closed.
    for (let i = 0; i < order.length; i++) {
      const kind = order[(run + i) % order.length];
      seen[kind].push(await kinds[kind]());
    }
  }
  const { page, empty, coreless: withoutCore, least } = seen;
  console.log(`# ${version}: ${runs} turns, ms from the start of navigation`);
  const drawing = row('the page: a press starts a draw', page.map((t) => t.drawing));
  row('the page: its button under a press', page.map((t) => t.button));
  row('the page: first paint of its texts', page.map((t) => t.paint));
  row('the page: load event', page.map((t) => t.load));
  row('without its core: button under a press', withoutCore.map((t) => t.button));
  const leastDrawing = row('the least page: a press answers', least.map((t) => t.drawing));
  const load = row('an empty page: load event', empty.map((t) => t.load));
  row('presses tried until one drew', page.map((t) => t.tries), 0);
  const ratio = (name, value) => console.log(`${name.padEnd(38)} ${value.toFixed(2).padStart(8)}`);
  ratio('ratio of the medians', drawing / load);
  row('ratio in each turn', page.map((t, i) => t.drawing / empty[i].load), 2);
  ratio('the least page: ratio of the medians', leastDrawing / load);
  ratio('the page to the least page', drawing / leastDrawing);
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}
