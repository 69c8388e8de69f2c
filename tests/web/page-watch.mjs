// What the page does under random input, and whether each of it is right. An in-page watch notes,
// in the order they happen, every press of the button (with what the core's range check says of
// the entry's text at that moment), every step of the result label (when the page sets its text
// or colour), every text given to the live region, every insert that the entry is offered and
// whether the page refused it, script errors, and how long the page kept its main thread busy
// after each event and timer. A judge in the test reads that log and fails on the first fault.
// How long the main thread stayed busy is the machine's load as much as the page's work: the
// judge notes it, and bench/web-random-input.sh judges it against the page's goal.

import { drawSequence, roundingMs, texts, watchLabel, winnerOf } from './browsers.mjs';

export const maxEntryLength = 1000;
// The page's goal for how long it keeps its main thread after an event or a timer...
export const longTaskMs = 250;
// ...but for inserts bigger than this, which the browser itself takes its time to read.
export const bigInsertLength = 10000;
const { numberStepMs, colorStepMs, rainbow } = drawSequence;

// Runs in the page (page.evaluate) once it has its core: starts the watch, window.lotteryWatch.
function watchInPage(bigInsert, winnerPrefix) {
  const entry = document.getElementById('range-entry');
  const button = document.getElementById('draw-button');
  const result = document.getElementById('result');
  const announcer = document.getElementById('announcer');
  const log = [];
  const spans = [];
  const watch = {
    // Set by the test while it does work of its own in the page, such as filling the clipboard,
    // and counted each time it starts, for the spans that it overlaps.
    testAtWork: false,
    testWorks: 0,
    // The test's number of the action going on.
    action: 0,
    winners: 0,
    take() {
      return { log: log.splice(0), spans: spans.splice(0), entryLength: entry.value.length,
        label: result.textContent };
    },
  };
  window.lotteryWatch = watch;

  window.addEventListener('error', (event) => {
    log.push({ kind: 'error', message: `${event.message} at ${event.filename}:${event.lineno}` });
  });
  window.addEventListener('unhandledrejection', (event) => {
    log.push({ kind: 'error', message: `unhandled rejection: ${event.reason}` });
  });

  // How long the main thread stays busy from an event or a timer until it can run the next task:
  // the page's handlers, the browser's default action, and any task queued meanwhile.
  const channel = new MessageChannel();
  let span = null;
  // A span that the test's own work overlaps, as when the browser runs the test's request to
  // fill the clipboard before the message, is the test's.
  channel.port1.onmessage = () => {
    const ms = performance.now() - span.start;
    if (watch.testAtWork || watch.testWorks !== span.testWorks) span.test = true;
    if (ms > 50) spans.push({ ...span, ms });
    span = null;
  };
  const begin = (what) => {
    if (span) return;
    span = { start: performance.now(), what, action: watch.action, test: watch.testAtWork,
      testWorks: watch.testWorks, bigInsert: false };
    channel.port2.postMessage(null);
  };
  for (const type of ['keydown', 'keyup', 'beforeinput', 'input', 'paste', 'copy', 'cut',
    'pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click', 'touchstart', 'touchend',
    'focusin', 'focusout', 'resize']) {
    window.addEventListener(type, () => begin(type), true);
  }
  const setTimeoutOfPage = window.setTimeout;
  window.setTimeout = (callback, delay, ...rest) => setTimeoutOfPage((...args) => {
    begin('timer');
    callback(...args);
  }, delay, ...rest);
  const requestAnimationFrameOfPage = window.requestAnimationFrame;
  window.requestAnimationFrame = (callback) => requestAnimationFrameOfPage((time) => {
    begin('animation frame');
    callback(time);
  });

  // The label's steps (watchLabel), each noted once, as it begins.
  const noted = new WeakSet();
  window.lotteryLabelSteps.push((step, change) => {
    if (!noted.has(step)) {
      noted.add(step);
      log.push(Object.assign(step, { kind: 'step', action: watch.action }));
    }
    if (change.text?.startsWith(winnerPrefix)) watch.winners += 1;
  });
  // Each text put in the live region, also one equal to the last (which the page marks with a
  // zero-width space, unspoken, for screen readers that drop repeats).
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        const text = node.textContent.replace(/\u200b$/, '');
        if (text.trim() !== '') log.push({ kind: 'announced', text });
      }
    }
  }).observe(announcer, { childList: true, characterData: true, subtree: true });

  // A press is noted before the page hears of it and closed after: what the label does in
  // between is the press's.
  window.addEventListener('click', (event) => {
    if (event.target !== button) return;
    const bounds = window.lotteryCore.parseRange(entry.value);
    log.push({ kind: 'press', text: entry.value,
      bounds: bounds && bounds.map((bound) => bound.toString()) });
  }, true);
  window.addEventListener('click', (event) => {
    if (event.target === button) log.push({ kind: 'pressed' });
  });

  // Inserts offered to the entry, how long each would make it, and whether the page refused
  // them. Edits that come with no event that can be cancelled are no inserts that it can refuse.
  for (const type of ['paste', 'beforeinput']) {
    window.addEventListener(type, (event) => {
      if (event.target !== entry) return;
      const data = event.clipboardData ?? event.dataTransfer;
      // A line break pair arrives as one character at most.
      const length = (event.data ?? data?.getData('text/plain') ?? '').replace(/\r\n/g, '\n')
        .length;
      if (length > bigInsert && span) span.bigInsert = true;
      const refusable = type === 'paste' ||
        (event.cancelable && event.inputType.startsWith('insert'));
      // WebKit cuts a typed text down to the room that the entry's maxlength leaves before it
      // tells of it: typed text that arrives empty was too long.
      const cut = event.inputType === 'insertText' && length === 0;
      log.push({ kind: 'insert', type, inputType: event.inputType, length, refusable, cut,
        wouldBe: entry.value.length - (entry.selectionEnd - entry.selectionStart) + length });
    }, true);
    // Refused: stopped, and not put in by the page itself, which it does with some pastes and
    // tells with an input event while it handles the paste.
    let putInByThePage = false;
    window.addEventListener(type, (event) => {
      if (event.target === entry) putInByThePage = false;
    }, true);
    window.addEventListener('input', (event) => {
      if (event.target === entry) putInByThePage = true;
    }, true);
    window.addEventListener(type, (event) => {
      if (event.target === entry) {
        log.push({ kind: 'inserted', refused: event.defaultPrevented && !putInByThePage });
      }
    });
  }
  window.addEventListener('input', (event) => {
    if (event.target === entry) log.push({ kind: 'input', length: entry.value.length });
  });
}

export async function watchPage(page) {
  await watchLabel(page);
  await page.evaluate(watchInPage, bigInsertLength, texts.winner_prefix);
}

// Waits until the page has shown `count` winners since its watch began.
export function waitForWinners(page, count, timeout) {
  return page.waitForFunction((count) => window.lotteryWatch.winners >= count, { timeout },
    count);
}

export class Fault extends Error {}

// Judges the page's log, entry by entry, as the rules of a press and of a draw say it must go.
export class PageJudge {
  constructor() {
    this.draw = null;
    this.lastDraw = null;
    this.press = null;
    this.insert = null;
    this.unannounced = null;
    this.lastCycleStep = null;
    // The colours go round the rainbow from red, each winner's going on where the last stopped.
    this.nextColor = 0;
    this.figures = { message: 0, draw: 0, ignored: 0, winners: 0, inserts: 0, refused: 0,
      latestStepMs: 0, latestStep: 'none', latestStepAction: undefined };
    this.spans = [];
  }

  // Judges what the page's watch took (`taken`), in order.
  judge(taken) {
    for (const entry of taken.log) this.judgeEntry(entry);
    this.spans.push(...taken.spans.filter((span) => !span.test));
    if (taken.entryLength > maxEntryLength) {
      throw new Fault(`the entry holds ${taken.entryLength} UTF-16 units`);
    }
    if (this.press === null && this.insert === null && taken.label !== '' &&
      !this.isProgramText(taken.label)) {
      throw new Fault(`the label shows ${JSON.stringify(taken.label.slice(0, 200))}`);
    }
  }

  isProgramText(text) {
    return [texts.invalid_range_message, texts.busy_text].includes(text) ||
      /^(0|[1-9][0-9]*)$/.test(text) || winnerOf(text) !== undefined;
  }

  judgeEntry(entry) {
    switch (entry.kind) {
      case 'error':
        throw new Fault(`a script error: ${entry.message}`);
      case 'press':
        this.press = { ...entry, steps: [], announced: [], drawing: this.draw !== null };
        return;
      case 'pressed':
        this.judgePress();
        return;
      case 'insert':
        this.insert = { ...entry, steps: [] };
        return;
      case 'inserted':
        this.judgeInsert(entry.refused);
        return;
      case 'input':
        if (entry.length > maxEntryLength) {
          throw new Fault(`an input made the entry ${entry.length} UTF-16 units long`);
        }
        return;
      case 'announced':
        if (this.unannounced !== entry.text) {
          throw new Fault(`the live region was given ${JSON.stringify(entry.text)}, the label ` +
            `${JSON.stringify(this.unannounced)}`);
        }
        this.unannounced = null;
        return;
      case 'step':
        this.judgeStep(entry);
        return;
      default:
        throw new Fault(`an unknown entry ${JSON.stringify(entry)}`);
    }
  }

  judgeStep(step) {
    if (step.text !== undefined && this.unannounced !== null) {
      throw new Fault(`${JSON.stringify(this.unannounced)} was not given to the live region`);
    }
    if (step.color !== undefined && ![drawSequence.initialColor, drawSequence.numberColor, ...rainbow].includes(step.color)) {
      throw new Fault(`the label turned ${step.color}`);
    }
    const within = this.press ?? this.insert;
    if (within) {
      within.steps.push(step);
      if ([texts.invalid_range_message, texts.busy_text].includes(step.text)) {
        this.unannounced = step.text;
      }
      return;
    }
    if (step.text === undefined) {
      this.judgeColorStep(step);
    } else if (/^(0|[1-9][0-9]*)$/.test(step.text)) {
      this.judgeNumber(step);
    } else if (winnerOf(step.text) !== undefined) {
      this.judgeWinner(step);
    } else {
      throw new Fault(`the label shows ${JSON.stringify(step.text.slice(0, 200))} ` +
        (this.isProgramText(step.text) ? 'with no press or insert' : 'text not of the program'));
    }
  }

  // A step that comes `minimum` ms or more after the one at `t`, as the page arms it; later is
  // noted, never judged.
  notEarly(step, t, minimum, what) {
    const gap = step.t - t;
    if (gap < minimum - roundingMs) throw new Fault(`${what} after ${gap.toFixed(1)} ms`);
    if (gap - minimum > this.figures.latestStepMs) {
      this.figures.latestStepMs = gap - minimum;
      this.figures.latestStep = what;
      this.figures.latestStepAction = step.action;
    }
  }

  judgeColorStep(step) {
    if (this.draw) throw new Fault(`the colour turned ${step.color} during a draw`);
    if (this.lastCycleStep === null) throw new Fault(`the colour turned ${step.color} unasked`);
    this.notEarly(step, this.lastCycleStep, colorStepMs, 'a colour step');
    this.inRainbowOrder(step.color, 'a colour step');
    this.lastCycleStep = step.t;
  }

  inRainbowOrder(color, what) {
    const expected = rainbow[this.nextColor];
    if (color !== expected) throw new Fault(`${what} in ${color}, not ${expected}`);
    this.nextColor = (this.nextColor + 1) % rainbow.length;
  }

  inBounds(value, what) {
    const [start, end] = this.draw.bounds.map(BigInt);
    if (value < start || value > end) {
      throw new Fault(`${what} ${value} drawn from ${JSON.stringify(this.draw.text)} (${start} ` +
        `to ${end})`);
    }
  }

  judgeNumber(step) {
    if (!this.draw) throw new Fault(`the number ${step.text} shown with no draw`);
    if (this.draw.numbers === drawSequence.numbers) throw new Fault('one number too many in a draw');
    if (step.color !== 'red') throw new Fault(`a number shown in ${step.color}`);
    this.inBounds(BigInt(step.text), 'the number');
    if (this.draw.lastNumber !== null) {
      this.notEarly(step, this.draw.lastNumber, numberStepMs, 'a number');
    }
    this.draw.numbers += 1;
    this.draw.lastNumber = step.t;
  }

  judgeWinner(step) {
    if (!this.draw) throw new Fault(`the winner ${step.text} with no draw`);
    if (this.draw.numbers !== drawSequence.numbers) {
      throw new Fault(`the winner after ${this.draw.numbers} numbers`);
    }
    this.notEarly(step, this.draw.lastNumber, numberStepMs, 'the winner');
    this.inBounds(winnerOf(step.text), 'the winner');
    this.inRainbowOrder(step.color, 'the winner');
    this.unannounced = step.text;
    this.lastCycleStep = step.t;
    this.draw = null;
    this.figures.winners += 1;
  }

  // A press gives the message when the range check refuses the entry's text, starts a draw when
  // it takes it and none runs, and does nothing during a draw.
  judgePress() {
    const { text, bounds, drawing, steps } = this.press;
    const shown = JSON.stringify(steps);
    const what = `a press on ${JSON.stringify(text.slice(0, 100))}` +
      (drawing ? ' during a draw' : '');
    this.press = null;
    if (bounds === null) {
      if (steps.length !== 1 || steps[0].text !== texts.invalid_range_message ||
        steps[0].color !== undefined) {
        throw new Fault(`${what}, which the range check refuses, showed ${shown}`);
      }
      this.figures.message += 1;
    } else if (drawing) {
      if (steps.length !== 0) throw new Fault(`${what} showed ${shown}`);
      this.figures.ignored += 1;
    } else {
      if (steps.length !== 1 || steps[0].text !== texts.busy_text) {
        throw new Fault(`${what}, a range from ${bounds[0]} to ${bounds[1]}, showed ${shown}`);
      }
      this.draw = { text, bounds, numbers: 0, lastNumber: null };
      this.lastDraw = this.draw;
      this.lastCycleStep = null;
      this.figures.draw += 1;
    }
  }

  // An insert that would make the entry longer than it takes is refused, whole, with the
  // message; any other goes in and shows nothing.
  judgeInsert(refused) {
    const { steps, refusable, cut, wouldBe, type, inputType } = this.insert;
    this.insert = null;
    this.figures.inserts += 1;
    const what = `${type === 'paste' ? 'a paste' : `an ${inputType}`} that would make the ` +
      (cut ? 'entry too long, cut to nothing' : `entry ${wouldBe} long`);
    if (refused !== (refusable && (cut || wouldBe > maxEntryLength))) {
      throw new Fault(`${what} was ${refused ? '' : 'not '}refused`);
    }
    if (refused) {
      this.figures.refused += 1;
      if (steps.length !== 1 || steps[0].text !== texts.invalid_range_message) {
        throw new Fault(`${what}, refused, showed ${JSON.stringify(steps)}`);
      }
    } else if (steps.length !== 0) {
      throw new Fault(`${what} showed ${JSON.stringify(steps)}`);
    }
  }

  get drawing() {
    return this.draw !== null;
  }
}
