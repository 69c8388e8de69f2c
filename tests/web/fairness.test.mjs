// The page's own compiled draw, 100,000 times a range: every value, or every group of high or low
// bits, is drawn about equally often. Each chi-square limit is the one a fair draw passes with
// probability 1 - 1e-6, so the test does not fail by bad luck.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launch, openPage } from './browsers.mjs';

const draws = 100000;
const twoTo53 = 2n ** 53n;
const top = 2n ** 64n - 1n;

// [name, start, end, what is counted of a drawn value (a JS function's text, for the page),
//  number of categories, the chi-square limit at 1e-6 for that many less one degrees of freedom]
const cases = [
  ['a die, 1-6', 1n, 6n, '(v, start) => Number(v - start)', 6, 35.888],
  ['ten values around 2^53', twoTo53 - 5n, twoTo53 + 4n, '(v, start) => Number(v - start)', 10,
    44.811],
  ['the top four bits of the whole 64-bit width', 0n, top, '(v) => Number(v >> 60n)', 16,
    56.493],
  ['the low four bits of the whole 64-bit width', 0n, top, '(v) => Number(v & 15n)', 16, 56.493],
  // A quarter of the 64-bit words fall outside: a draw that folded them back in, rather than
  // drawing again, would make the lower third of the values twice as likely.
  ['the top bits of 0 to 3 * 2^62 - 1', 0n, 3n * 2n ** 62n - 1n, '(v) => Number(v >> 55n)', 384,
    529.233],
];

let browser;
let page;
before(async () => {
  browser = await launch();
  page = await openPage(browser);
});
after(() => browser?.close());

for (const [name, start, end, category, categories, limit] of cases) {
  test(`drawUniform is fair: ${name}`, async () => {
    const counts = await page.evaluate((startText, endText, categoryText, n, draws) => {
      const [start, end] = [BigInt(startText), BigInt(endText)];
      const categoryOf = (0, eval)(categoryText);
      const counts = new Array(n).fill(0);
      for (let i = 0; i < draws; i++) {
        const value = window.lotteryCore.drawUniform(start, end);
        if (typeof value !== 'bigint' || value < start || value > end) {
          throw new Error(`drew ${value} from ${start}-${end}`);
        }
        counts[categoryOf(value, start)] += 1;
      }
      return counts;
    }, start.toString(), end.toString(), category, categories, draws);
    const expected = draws / categories;
    const chiSquare = counts.reduce((sum, count) => sum + (count - expected) ** 2 / expected, 0);
    console.log(`${name}: chi-square ${chiSquare.toFixed(2)} with ${categories - 1} degrees ` +
      `of freedom (limit ${limit})`);
    assert.ok(chiSquare < limit, `counts ${counts}`);
  });
}
