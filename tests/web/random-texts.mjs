// Random texts such as people type and paste into the range entry, made as the desktop
// program's random input makes them (tests/program/random_texts.py) from the same tables of
// digits, words and signs, and a seeded generator, so that a seed makes the same texts again.

import { readFileSync } from 'node:fs';

const tables = JSON.parse(readFileSync(new URL('../shared/random_texts.json', import.meta.url)));
// Each run as its characters: code points, so that no surrogate pair is ever split.
const digitRuns = Object.fromEntries(Object.entries(tables.digits)
  .map(([script, run]) => [script, Array.from(run)]));
const wordRuns = Object.values(tables.words).map((run) => Array.from(run));
const signs = Array.from(tables.signs);
const widest = 2n ** 64n - 1n;

// A generator of numbers in [0, 1) from a 32-bit seed (mulberry32): small, fast and the same
// in every Node.js.
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 15), z | 1);
    z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
    return ((z ^ (z >>> 14)) >>> 0) / 4294967296;
  };
}

export class RandomTexts {
  // `random` returns numbers in [0, 1), such as a seededRandom.
  constructor(random) {
    this.random = random;
  }

  // A whole number from `low` to `high`, both included.
  int(low, high) {
    return low + Math.floor(this.random() * (high - low + 1));
  }

  choice(items) {
    return items[Math.floor(this.random() * items.length)];
  }

  // A BigInt from `low` to `high`, both included (not exactly uniform: test data only).
  bigInt(low, high) {
    const word = () => BigInt(Math.floor(this.random() * 2 ** 32));
    return low + ((word() << 32n) | word()) % (high - low + 1n);
  }

  digits(count, script = this.choice(Object.keys(digitRuns))) {
    return Array.from({ length: count }, () => this.choice(digitRuns[script])).join('');
  }

  // A range that the program mostly takes, in one script of digits, with the odd blank, leading
  // zero and fullwidth dash (which it refuses).
  validRange() {
    const script = this.choice(['ascii', 'ascii', 'ascii', 'ascii',
      ...Object.keys(digitRuns).filter((name) => name !== 'chinese-numerals')]);
    const start = this.choice([0n, 1n, this.bigInt(0n, 999n), this.bigInt(widest - 1000n, widest)]);
    let end = this.choice([start, start + this.bigInt(0n, 99n), this.bigInt(start, widest)]);
    if (end > widest) end = widest;
    const inScript = (value) => Array.from(value.toString(),
      (digit) => digitRuns[script][Number(digit)]).join('');
    const blank = this.choice(['', '', ' ', '\u3000']);
    const dash = this.choice(['-', '-', '\uff0d']);
    return blank + inScript(start) + blank + dash + blank + inScript(end) + blank;
  }

  // `length` characters, each from a run chosen anew: digits, words or signs.
  mixed(length) {
    const runs = [...Object.values(digitRuns), ...Object.values(digitRuns), ...wordRuns, signs];
    return Array.from({ length }, () => this.choice(this.choice(runs))).join('');
  }

  // What a person types at one go.
  typed() {
    const kind = this.random();
    if (kind < 0.3) return this.validRange();
    if (kind < 0.5) return this.digits(this.int(1, 25));
    return this.mixed(this.int(1, 15));
  }

  // A text of about `size` UTF-16 code units (a pair is never cut in two) to paste: a block
  // repeated to its size, as big pastes are made by copying files and pages.
  pasted(size) {
    const kind = this.random();
    let block;
    if (kind < 0.3) {
      block = this.digits(this.int(1, 40), 'ascii');
    } else if (kind < 0.5) {
      block = this.validRange();
    } else {
      block = this.mixed(this.int(1, 200));
      if (this.random() < 0.3) block += '\n';
    }
    const text = block.repeat(Math.ceil(size / block.length)).slice(0, Math.max(size, 1));
    return /[\ud800-\udbff]$/.test(text) ? text.slice(0, -1) || block.slice(0, 2) : text;
  }
}
