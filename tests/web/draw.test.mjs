// Draws as a user makes them: the steps' timing and colours as the page itself measures them,
// what is announced, presses during a draw, the keyboard, and the entry's length limit.
//
// Timing is judged on what the page controls: no step comes early (timers may round a little),
// and lateness, which a busy machine causes, is printed, not judged.

import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';

import { drawSequence, drawWith, launch, openPage, recorded, resultState, roundingMs, setEntry,
  startRecording, texts, winnerOf } from './browsers.mjs';

const { rainbow } = drawSequence;

let browser;
let page;
before(async () => {
  browser = await launch();
});
beforeEach(async () => {
  await page?.close();
  page = await openPage(browser);
  await startRecording(page);
});
after(() => browser?.close());

function lateness(intervals, nominal) {
  const late = intervals.map((interval) => interval - nominal);
  return `mean ${(late.reduce((a, b) => a + b, 0) / late.length).toFixed(1)} ms, ` +
    `largest ${Math.max(...late).toFixed(1)} ms`;
}

function waitMs(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Waits until the winner's colour has changed `count` times since it was shown.
function waitForColourChanges(count) {
  return page.waitForFunction((prefix, count) => {
    const steps = window.lotteryTestLog.steps;
    const winnerAt = steps.findIndex((step) => step.textChanged && step.text.startsWith(prefix));
    if (winnerAt < 0) return false;
    const changes = steps.slice(winnerAt + 1)
      .filter((step, i) => step.color !== steps[winnerAt + i].color);
    return changes.length >= count;
  }, {}, texts.winner_prefix, count);
}

// The steps of a log of the result label that changed its text.
function textSteps(steps) {
  return steps.filter((step) => step.textChanged);
}

test('twenty red numbers 100 ms apart, the winner, then the colours 500 ms apart', async () => {
  await setEntry(page, '1-1000000000');
  await page.click('#draw-button');
  // The winner, then the whole cycle of seven colours and two more.
  await waitForColourChanges(8);
  const { steps, announced } = await recorded(page);

  const shown = textSteps(steps);
  const winnerAt = shown.findIndex((step) => winnerOf(step.text) !== undefined);
  assert.ok(winnerAt >= 0, 'no winner');
  const numbers = shown.slice(0, winnerAt).filter((step) => /^[0-9]+$/.test(step.text));
  // Anything else before the winner is the busy text.
  for (const step of shown.slice(0, winnerAt)) {
    if (!numbers.includes(step)) assert.equal(step.text, texts.busy_text);
  }
  assert.equal(numbers.length, 20);
  for (const number of numbers) {
    assert.equal(number.color, 'red');
    const value = BigInt(number.text);
    assert.ok(value >= 1n && value <= 1000000000n, number.text);
  }
  const winner = shown[winnerAt];
  assert.ok(winnerOf(winner.text) >= 1n && winnerOf(winner.text) <= 1000000000n);
  const gaps = [...numbers.slice(1), winner].map((step, i) => step.t - numbers[i].t);
  for (const gap of gaps) assert.ok(gap >= 100 - roundingMs, `a step after ${gap} ms`);
  console.log(`number steps and the winner: ${lateness(gaps, 100)} late`);

  // The winner keeps its text while its colours cycle, from the first colour on.
  assert.deepEqual(shown.slice(winnerAt + 1), []);
  const colors = [{ t: winner.t, color: winner.color }];
  for (const step of steps.slice(steps.indexOf(winner) + 1)) {
    if (step.color !== colors.at(-1).color) colors.push({ t: step.t, color: step.color });
  }
  // On a busy machine the test may look after more colours have gone by.
  assert.deepEqual(colors.slice(0, 9).map((c) => c.color), [...rainbow, 'red', 'orange']);
  colors.slice(9).forEach((c, i) => assert.equal(c.color, rainbow[(i + 2) % rainbow.length]));
  const colorGaps = colors.slice(1).map((c, i) => c.t - colors[i].t);
  for (const gap of colorGaps) assert.ok(gap >= 500 - roundingMs, `a colour after ${gap} ms`);
  console.log(`colour steps: ${lateness(colorGaps, 500)} late`);

  assert.deepEqual(announced, [texts.busy_text, winner.text]);

  // The next winner's colours go on where the cycle stopped at the press.
  await drawWith(page, '1-1000000000');
  const next = (await recorded(page)).steps;
  const pressAt = next.findIndex((step) => step.textChanged);
  const lastColor = [...colors, ...next.slice(0, pressAt)].at(-1).color;
  assert.equal((await resultState(page)).color,
    rainbow[(rainbow.indexOf(lastColor) + 1) % rainbow.length]);
});

test('a browser timer that fires early brings no step early', async () => {
  // Chromium may run a timer up to its leeway (8 ms) before its time, when it wakes for other
  // work; here every timer of the page fires 8 ms early.
  await page.evaluate(() => {
    const setTimeoutOnTime = window.setTimeout;
    window.setTimeout = (callback, delay, ...rest) =>
      setTimeoutOnTime(callback, Math.max(0, delay - 8), ...rest);
  });
  await drawWith(page, '1-1000000000');
  await waitForColourChanges(2);
  const { steps } = await recorded(page);
  const shown = textSteps(steps).filter((step) => step.text !== texts.busy_text);
  assert.equal(shown.length, 21);
  const gaps = shown.slice(1).map((step, i) => step.t - shown[i].t);
  for (const gap of gaps) assert.ok(gap >= 100 - roundingMs, `a step after ${gap} ms`);
  const colors = steps.slice(steps.indexOf(shown.at(-1)));
  const colorGaps = colors.slice(1).map((step, i) => step.t - colors[i].t);
  assert.ok(colorGaps.length >= 2, `${colorGaps.length} colour steps`);
  for (const gap of colorGaps) assert.ok(gap >= 500 - roundingMs, `a colour after ${gap} ms`);
});

test('a press during a draw is ignored, a refused text still gets the message', async () => {
  await setEntry(page, '9007199254740993-9007199254740993');
  await page.click('#draw-button');
  await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('result').textContent));
  await setEntry(page, '1-1');
  await page.click('#draw-button');
  await setEntry(page, '5-1');
  await page.click('#draw-button');
  await setEntry(page, '1-1');
  await page.click('#draw-button');
  await page.waitForFunction((prefix) => document.getElementById('result').textContent
    .startsWith(prefix), {}, texts.winner_prefix);
  const { steps, announced } = await recorded(page);
  // Bounds beyond 2^53 are shown exactly, not rounded through a double.
  assert.equal((await resultState(page)).text,
    texts.winner_prefix + '9007199254740993' + texts.winner_suffix);
  const numbers = textSteps(steps).map((step) => step.text).filter((t) => /^[0-9]+$/.test(t));
  assert.equal(numbers.length, 20);
  assert.deepEqual(new Set(numbers), new Set(['9007199254740993']));
  assert.deepEqual(announced, [texts.busy_text, texts.invalid_range_message,
    texts.winner_prefix + '9007199254740993' + texts.winner_suffix]);
});

test('Return in the entry does nothing', async () => {
  await page.focus('#range-entry');
  await page.keyboard.type('1-5');
  await page.keyboard.press('Enter');
  await waitMs(500);
  assert.deepEqual(await recorded(page), { steps: [], announced: [] });
  assert.equal(await page.$eval('#range-entry', (entry) => entry.value), '1-5');
});

test('with the keyboard alone: Tab to the entry, type, Tab to the button, Space', async () => {
  const focused = () => page.evaluate(() => document.activeElement?.id);
  // The entry comes first in the tab order, whether or not the page focused it already.
  if ((await focused()) !== 'range-entry') await page.keyboard.press('Tab');
  assert.equal(await focused(), 'range-entry');
  await page.keyboard.type('3-3');
  await page.keyboard.press('Tab');
  assert.equal(await focused(), 'draw-button');
  assert.equal(await drawWith(page, null, () => page.keyboard.press(' ')), 3n);
});

async function pressWithControl(tab, key) {
  await tab.keyboard.down('Control');
  await tab.keyboard.press(key);
  await tab.keyboard.up('Control');
}

// Copies `text` through the clipboard as a user would, from a field of the test's own.
async function copyThroughClipboard(tab, text) {
  await tab.evaluate((value) => {
    const source = document.createElement('textarea');
    source.id = 'clipboard-source';
    source.value = value;
    document.body.append(source);
    source.select();
  }, text);
  await pressWithControl(tab, 'KeyC');
  await tab.$eval('#clipboard-source', (source) => source.remove());
}

test('the entry takes 1000 characters and refuses, whole, what would make it longer',
  async () => {
    const entryValue = () => page.$eval('#range-entry', (entry) => entry.value);
    const expectRefused = async (value, what) => {
      await page.waitForFunction(() => window.lotteryTestLog.announced.length > 0);
      const { announced } = await recorded(page);
      assert.deepEqual(announced, [texts.invalid_range_message], what);
      assert.equal((await resultState(page)).text, texts.invalid_range_message, what);
      assert.equal(await entryValue(), value, what);
    };
    const copy = (text) => copyThroughClipboard(page, text);
    const paste = () => pressWithControl(page, 'KeyV');

    await setEntry(page, '1'.repeat(999));
    await page.focus('#range-entry');
    await page.keyboard.type('2');
    const full = '1'.repeat(999) + '2';
    assert.equal(await entryValue(), full);
    await page.keyboard.type('3');
    await expectRefused(full, 'a key typed at the limit');

    // A paste in place of the whole text counts what it replaces.
    await copy('4'.repeat(1000));
    await page.focus('#range-entry');
    await page.$eval('#range-entry', (entry) => entry.select());
    await paste();
    assert.equal(await entryValue(), '4'.repeat(1000));

    await setEntry(page, '1-5');
    await copy('6'.repeat(998));
    await page.focus('#range-entry');
    await page.$eval('#range-entry', (entry) => entry.setSelectionRange(3, 3));
    await recorded(page);
    await paste();
    await expectRefused('1-5', 'a paste of 998 characters after 3');
    await copy('7'.repeat(100000));
    await page.focus('#range-entry');
    await paste();
    await expectRefused('1-5', 'a paste of 100000 characters');
    assert.equal(await drawWith(page, '1-1'), 1n);
  });

// Chromium's undo history does not know of a paste that the page puts in itself, and its redo
// once made the entry 1,004 code units long from these very steps.
test('undo and redo after a paste keep the entry within 1000 characters', async () => {
  const entryValue = () => page.$eval('#range-entry', (entry) => entry.value);
  const typed = 'abc';
  const pasted = typed + '4'.repeat(995);
  await page.focus('#range-entry');
  await page.keyboard.type(typed);
  await copyThroughClipboard(page, '4'.repeat(995));
  await page.focus('#range-entry');
  await page.$eval('#range-entry', (entry) => entry.setSelectionRange(3, 3));
  await pressWithControl(page, 'KeyV');
  assert.equal(await entryValue(), pasted);
  const held = ['', 'a', 'ab', typed, pasted];
  for (const [key, what] of [['KeyZ', 'undo'], ['KeyY', 'redo'], ['KeyZ', 'undo'],
    ['KeyY', 'redo']]) {
    await pressWithControl(page, key);
    const value = await entryValue();
    assert.ok(held.includes(value), `after ${what}, the entry holds ${value.length} code units`);
  }
  assert.equal(await drawWith(page, '2-2'), 2n);
});
