// Seeded random input to the page, as the desktop program has its own: typing in many scripts,
// editing keys with select-all and deletes, pastes of up to 100,000 characters, presses by mouse,
// Space and Enter, more presses during draws, resizes and focus moves, for LOTTERY_SECONDS
// (60) seconds, then a last draw that must still give its winner.
//
// The page's watch (page-watch.mjs) judges every press by what the core's range check says of
// the entry's text at that moment: the message, a whole draw of twenty numbers and a winner
// within the bounds, or nothing during a draw. It also fails on a script error, an entry over
// 1,000 UTF-16 units or an insert not refused whole, a label text that is none of the
// program's, and a step that comes early. Lateness, and how long the page kept its main thread
// after an event or a timer, which a busy machine stretches, are printed, never judged here:
// bench/web-random-input.sh judges the page's tasks against its goal of 250 ms.
//
// The seed is printed first; LOTTERY_SEED=N replays the same actions, though not to the
// millisecond, and the digest printed last tells whether two runs did the same.
// bench/web-random-input.sh runs it for longer.

import { createHash, randomInt } from 'node:crypto';
import { test } from 'node:test';

import { browserName, launch, openPage, viewports } from './browsers.mjs';
import { Fault, PageJudge, bigInsertLength, longTaskMs, maxEntryLength, waitForWinners,
  watchPage } from './page-watch.mjs';
import { RandomTexts, seededRandom } from './random-texts.mjs';

const seconds = Number(process.env.LOTTERY_SECONDS || 60);
// With LOTTERY_ACTIONS=N, exactly N actions whatever the time they take, to replay a fault
// to the action.
const actionCount = Number(process.env.LOTTERY_ACTIONS || 0);
const seed = Number(process.env.LOTTERY_SEED || 0) || randomInt(1, 2 ** 32);
const biggestInsert = 100000;
// MiniBrowser's window takes no width under the narrow window's nor a height under its toolbar's.
const narrowestWebKit = { width: viewports['narrow window']?.width, height: 100 };
const characters = new Intl.Segmenter('zh-Hant', { granularity: 'grapheme' });
// However busy the machine, a draw of two seconds has ended by then.
const drawEndsWithinMs = 60000;

const editKeys = ['Backspace', 'Delete', 'Home', 'End', 'ArrowLeft', 'ArrowRight',
  ['Shift', 'ArrowLeft'], ['Shift', 'ArrowRight'], ['Shift', 'Home'], ['Shift', 'End'],
  ['Control', 'KeyA'], ['Control', 'KeyZ'], ['Control', 'KeyY'], ['Control', 'KeyX'],
  ['Control', 'KeyC'], ['Control', 'KeyV'], ['Control', 'ArrowLeft'], ['Control', 'Backspace'],
  ['Control', 'Delete'], 'Tab', ['Shift', 'Tab'], 'Enter', ' ', 'Escape'];

function waitMs(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

class RandomInput {
  constructor(page, seed) {
    this.page = page;
    this.random = seededRandom(seed);
    this.texts = new RandomTexts(this.random);
    this.judge = new PageJudge();
    this.log = [];
    this.counts = {};
    this.pastes = { tried: 0, delivered: 0 };
    this.actions = [
      [20, this.typeText], [18, this.pressKeys], [10, this.click], [7, this.paste],
      [6, this.drawAndPressAgain], [6, this.pressButton], [5, this.resize], [4, this.moveFocus],
    ];
  }

  // What people do

  async typeText() {
    const text = this.texts.typed();
    this.note(`type ${JSON.stringify(text)}`);
    await this.page.keyboard.type(text);
  }

  async pressKeys() {
    const keys = Array.from({ length: this.texts.int(1, 6) }, () => this.texts.choice(editKeys));
    this.note(`keys ${keys.map((key) => [key].flat().join('+')).join(' ')}`);
    for (const key of keys) await this.pressKey(key);
  }

  async pressKey(key) {
    if (typeof key === 'string') return this.page.keyboard.press(key);
    const [modifier, pressed] = key;
    await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(pressed);
    await this.page.keyboard.up(modifier);
  }

  async click() {
    const { x, y, where } = await this.randomPoint();
    const clicks = this.texts.choice([1, 1, 1, 2, 3]);
    this.note(`click x${clicks} ${where}`);
    for (let i = 0; i < clicks; i++) await this.page.mouse.click(x, y);
  }

  // Copies a text of up to 100,000 characters from a field of the test's own, then pastes it
  // by Ctrl+V into the entry, in place of all of it, of a part, or at the caret; one in ten
  // brings the entry to one short of its limit, to the limit, or one over.
  async paste() {
    const where = this.texts.choice(['in place of all', 'in place of a part', 'at the caret']);
    const now = await this.entryState();
    const length = now.value.length;
    // A part as a person selects it, from one character to another: a selection that splits a
    // character (a surrogate pair, a letter and its combining mark) is one the browser widens
    // or narrows before it pastes.
    const boundaries = [...characters.segment(now.value)].map((part) => part.index);
    boundaries.push(length);
    const [a, b] = [this.texts.choice(boundaries), this.texts.choice(boundaries)]
      .sort((x, y) => x - y);
    const [start, end] = { 'in place of all': [0, length], 'in place of a part': [a, b],
      'at the caret': [now.start, now.end] }[where];
    const size = this.random() < 0.1
      ? Math.max(1, maxEntryLength - (length - (end - start)) + this.texts.int(-1, 1))
      : this.random() < 0.1 ? biggestInsert
        : Math.floor(10 ** (this.random() * Math.log10(biggestInsert)));
    const text = this.texts.pasted(size);
    this.note(`paste ${text.length} characters ${where}`);
    await this.copy(text);
    await this.page.focus('#range-entry');
    if (where === 'in place of all') {
      await this.pressKey(['Control', 'KeyA']);
    } else {
      await this.page.$eval('#range-entry', (entry, start, end) =>
        entry.setSelectionRange(start, end), start, end);
    }
    const before = await this.entryState();
    await this.pressKey(['Control', 'KeyV']);
    const after = await this.entryState();
    const taken = await this.settle();
    this.judgePaste(text, before, after, taken.log);
  }

  async copy(text) {
    await this.page.evaluate((value) => {
      window.lotteryWatch.testAtWork = true;
      window.lotteryWatch.testWorks += 1;
      const source = document.createElement('textarea');
      source.id = 'clipboard-source';
      source.style.cssText = 'position: fixed; left: -10000px; top: 0';
      source.value = value;
      document.body.append(source);
      source.focus();
      source.select();
    }, text);
    await this.pressKey(['Control', 'KeyC']);
    await this.page.evaluate(() => {
      document.getElementById('clipboard-source').remove();
      // The copy's own work is over once the browser has run what it queued.
      setTimeout(() => { window.lotteryWatch.testAtWork = false; }, 0);
    });
  }

  entryState() {
    return this.page.$eval('#range-entry', (entry) => ({ value: entry.value,
      start: entry.selectionStart, end: entry.selectionEnd }));
  }

  // A paste that would make the entry longer than it takes leaves it as it was; one that fits
  // goes in whole.
  judgePaste(text, before, after, log) {
    this.pastes.tried += 1;
    const offered = log.filter((entry) => entry.kind === 'insert');
    if (!offered.some((entry) => entry.type === 'paste')) return;
    this.pastes.delivered += 1;
    const refused = log.some((entry) => entry.kind === 'inserted' && entry.refused);
    const length = before.value.length - (before.end - before.start) + text.length;
    if (length > maxEntryLength) {
      if (!refused || after.value !== before.value) {
        throw new Fault(`a paste that would make the entry ${length} long left ` +
          `${after.value.length} units${refused ? '' : ', unrefused'}`);
      }
    } else {
      if (refused) throw new Fault(`a paste that makes the entry ${length} long was refused`);
      const expected = before.value.slice(0, before.start) + text + before.value.slice(before.end);
      // A single-line entry drops line breaks or turns them into spaces, as each browser does.
      if (!text.includes('\n') && after.value !== expected) {
        // Where the two part, and a little before, of texts that may run to the entry's limit.
        let from = 0;
        while (after.value[from] === expected[from]) from++;
        const around = (value) => JSON.stringify(value.slice(Math.max(0, from - 20), from + 80));
        const offeredLengths = offered.filter((entry) => entry.type === 'paste')
          .map((entry) => entry.length).join(', ');
        throw new Fault(`a paste of ${text.length} units (offered to the entry: ` +
          `${offeredLengths}) into ${before.value.length} ` +
          `(selected ${before.start} to ${before.end}) left ${after.value.length} units, not ` +
          `${expected.length}; from unit ${from}: ${around(after.value)}, not ${around(expected)}`);
      }
    }
  }

  // A range that the program takes (most often), typed in place of the entry's text, a press,
  // and more presses while the numbers flash, some after typing more.
  async drawAndPressAgain() {
    const range = this.texts.validRange();
    const presses = this.texts.int(1, 4);
    this.note(`draw ${JSON.stringify(range)}, pressing ${presses} more times during it`);
    await this.page.focus('#range-entry');
    await this.pressKey(['Control', 'KeyA']);
    await this.page.keyboard.type(range);
    await this.pressButton();
    for (let i = 0; i < presses; i++) {
      await waitMs(this.random() * 700);
      if (this.random() < 0.3) {
        await this.page.focus('#range-entry');
        await this.page.keyboard.type(this.texts.typed());
      }
      await this.pressButton();
    }
  }

  async pressButton() {
    const how = this.texts.choice(['mouse', 'mouse', 'Space', 'Enter']);
    this.note(`press by ${how}`);
    if (how === 'mouse') {
      const { button, width, height } = await this.layout();
      const x = Math.round(button.left + this.random() * button.width);
      const y = Math.round(button.top + button.height / 2);
      if (x >= 0 && y >= 0 && x < width && y < height) {
        await this.page.mouse.click(x, y);
      } else {
        await this.page.click('#draw-button');
      }
    } else {
      await this.page.focus('#draw-button');
      await this.page.keyboard.press(how === 'Space' ? ' ' : 'Enter');
    }
  }

  async resize() {
    const kind = this.texts.choice(['any', 'any', 'any', 'tiny', 'desktop', 'projector']);
    const size = kind === 'tiny' ? { width: this.texts.int(10, 80), height: this.texts.int(10, 60) }
      : kind === 'any' ? { width: this.texts.int(100, 1920), height: this.texts.int(60, 1100) }
        : { width: viewports[kind].width, height: viewports[kind].height };
    if (browserName === 'webkit') {
      size.width = Math.max(size.width, narrowestWebKit.width);
      size.height = Math.max(size.height, narrowestWebKit.height);
    }
    this.note(`resize to ${size.width}x${size.height}`);
    await this.page.setViewport(size);
  }

  async moveFocus() {
    const to = this.texts.choice(['the entry', 'the button', 'nowhere', 'Tab', 'Shift+Tab']);
    this.note(`focus to ${to}`);
    if (to === 'the entry') await this.page.focus('#range-entry');
    else if (to === 'the button') await this.page.focus('#draw-button');
    else if (to === 'nowhere') await this.page.evaluate(() => document.activeElement?.blur());
    else await this.pressKey(to === 'Tab' ? 'Tab' : ['Shift', 'Tab']);
  }

  // Where things are

  layout() {
    return this.page.evaluate(() => {
      const box = (id) => {
        const { left, top, width, height } = document.getElementById(id).getBoundingClientRect();
        return { left, top, width, height };
      };
      return { entry: box('range-entry'), button: box('draw-button'),
        width: window.innerWidth, height: window.innerHeight };
    });
  }

  // A point in the viewport, most often on the entry or the button. `where` names it by the
  // box and the fractions of its size, which a replay repeats even where the layout differs by
  // a pixel, as the label's text of the moment moves things in a small viewport.
  async randomPoint() {
    const layout = await this.layout();
    const choice = this.random();
    const [name, box] = choice < 0.4 ? ['the entry', layout.entry]
      : choice < 0.6 ? ['the button', layout.button]
        : ['the page', { left: 0, top: 0, width: layout.width, height: layout.height }];
    const [fx, fy] = [this.random(), this.random()];
    const x = Math.round(box.left + fx * box.width);
    const y = Math.round(box.top + fy * box.height);
    return { x: Math.min(Math.max(x, 0), layout.width - 1),
      y: Math.min(Math.max(y, 0), layout.height - 1),
      where: `on ${name} at ${fx.toFixed(2)},${fy.toFixed(2)}` };
  }

  // Running and judging

  note(action) {
    this.log.push({ at: performance.now(), action });
  }

  // Judges what the page did up to now, and tells its watch which action comes next.
  async settle() {
    const taken = await this.page.evaluate((next) => {
      const taken = window.lotteryWatch.take();
      window.lotteryWatch.action = next;
      return taken;
    }, this.log.length);
    this.judge.judge(taken);
    return taken;
  }

  async run(seconds) {
    this.began = performance.now();
    await this.settle();
    const total = this.actions.reduce((sum, [weight]) => sum + weight, 0);
    const more = () => (actionCount ? this.actionsDone < actionCount
      : performance.now() - this.began < seconds * 1000);
    for (this.actionsDone = 0; more(); this.actionsDone++) {
      let pick = this.random() * total;
      const [, action] = this.actions.find(([weight]) => (pick -= weight) < 0) ??
        this.actions.at(-1);
      this.counts[action.name] = (this.counts[action.name] ?? 0) + 1;
      await action.call(this);
      await this.settle();
    }
    if (this.pastes.tried >= 3 && this.pastes.delivered === 0) {
      throw new Fault(`none of ${this.pastes.tried} pastes reached the entry`);
    }
  }

  // Once the input has stopped and any draw has ended, 1-100 typed in the entry still draws.
  async lastDraw() {
    this.note('the last draw');
    if (this.judge.drawing) await this.waitForWinner();
    await this.page.setViewport(viewports.desktop);
    await this.page.focus('#range-entry');
    await this.page.$eval('#range-entry', (entry) => entry.select());
    await this.page.keyboard.press('Backspace');
    await this.page.keyboard.type('1-100');
    await this.settle();
    const { value } = await this.entryState();
    if (value !== '1-100') throw new Fault(`the entry took no text: it shows ${value}`);
    await this.page.click('#draw-button');
    await this.waitForWinner();
    if (this.judge.lastDraw?.text !== '1-100') throw new Fault('the last press drew nothing');
  }

  async waitForWinner() {
    const winners = this.judge.figures.winners;
    try {
      await waitForWinners(this.page, winners + 1, drawEndsWithinMs);
    } catch {
      throw new Fault(`no winner within ${drawEndsWithinMs / 1000} s`);
    }
    await this.settle();
  }

  recent(count = 25) {
    return this.log.slice(-count).map(({ at, action }, i) =>
      `${this.log.length - Math.min(count, this.log.length) + i}`.padStart(6) +
      `${((at - this.began) / 1000).toFixed(2).padStart(9)} s  ${action}`);
  }

  figures() {
    const { figures, spans } = this.judge;
    const describe = (span) => `${span.ms.toFixed(0)} ms after a ${span.what} in ` +
      `"${this.log[span.action]?.action}"`;
    const slowest = (list, count = 1) => (list.length === 0 ? ['none over 50 ms']
      : [...list].sort((a, b) => b.ms - a.ms).slice(0, count).map(describe));
    const outside = spans.filter((span) => !span.bigInsert);
    const long = outside.filter((span) => span.ms > longTaskMs);
    const digest = createHash('sha256');
    for (const { action } of this.log) digest.update(action + '\n');
    return [
      `${Object.values(this.counts).reduce((a, b) => a + b, 0)} actions in ` +
        `${((performance.now() - this.began) / 1000).toFixed(0)} s: ` +
        Object.entries(this.counts).map(([name, count]) => `${name} ${count}`).join(', '),
      `presses: ${figures.message} gave the message, ${figures.draw} drew, ${figures.ignored} ` +
        `came during a draw; ${figures.winners} winners`,
      `inserts offered to the entry: ${figures.inserts}, ${figures.refused} refused; pastes ` +
        `${this.pastes.delivered} of ${this.pastes.tried} reached it`,
      `page tasks over 50 ms: ${outside.length}, over ${longTaskMs} ms: ${long.length}, but ` +
        `for inserts over ${bigInsertLength} characters, the slowest of which: ` +
        slowest(spans.filter((span) => span.bigInsert)),
      'the slowest others:', ...slowest(outside, 5).map((line) => `  ${line}`),
      `the latest step (${figures.latestStep}) came ${figures.latestStepMs.toFixed(1)} ms after ` +
        `its time, in "${this.log[figures.latestStepAction]?.action}"`,
      `the actions' digest: ${digest.digest('hex').slice(0, 16)}`,
    ];
  }
}

test(`random input in ${browserName} for ${seconds} s, then a last draw`,
  { timeout: (seconds + 240) * 1000 }, async () => {
    console.log(`seed ${seed} (replay with LOTTERY_SEED=${seed}, to the action with ` +
      'LOTTERY_ACTIONS as well)');
    const browser = await launch();
    let input;
    try {
      const page = await openPage(browser);
      await watchPage(page);
      input = new RandomInput(page, seed);
      await input.run(seconds);
      await input.lastDraw();
    } catch (error) {
      const what = error instanceof Fault ? error.message : error.stack;
      throw new Error(`FAULT with seed ${seed}: ${what}\nthe last actions:\n` +
        (input?.recent() ?? []).join('\n'));
    } finally {
      if (input) console.log(input.figures().join('\n'));
      await browser.close();
    }
    console.log(`no fault, seed ${seed}`);
  });
