// The page as axe-core judges it, by the rules of WCAG 2.2 A and AA and axe's best practices, in
// the browser: at the start, with the message, and with a winner in each colour of its cycle, on
// a computer's screen and upright on a phone.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { browserName, drawSequence, drawWith, launch, openPage, texts,
  viewports } from './browsers.mjs';

const axeSource = readFileSync(createRequire(join(process.env.LOTTERY_WEB_MODULES,
  'package.json')).resolve('axe-core/axe.min.js'), 'utf8');

const tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa', 'best-practice'];

// What axe finds in the page less `exclude`, by the rules of the tags less `skip`, or by `only`,
// as { violations, passes }: the rules broken and kept, each with the elements it judged.
async function judged(page, { only, skip = [], exclude = [] } = {}) {
  if (!await page.evaluate(() => typeof window.axe === 'object')) {
    // WebKit's pages run a function's text, the others a script's.
    await (browserName === 'webkit' ? page.run(`() => {\n${axeSource}\n}`, [])
      : page.evaluate(axeSource));
  }
  return page.evaluate(async (options, excluded) => {
    const results = await window.axe.run({ include: [document], exclude: excluded }, options);
    const summary = (found) => found.map((rule) => ({ rule: rule.id, impact: rule.impact,
      elements: rule.nodes.map((node) => node.target.join(' ')) }));
    return { violations: summary(results.violations), passes: summary(results.passes) };
  }, {
    runOnly: only ? { type: 'rule', values: only } : { type: 'tag', values: tags },
    rules: Object.fromEntries(skip.map((rule) => [rule, { enabled: false }])),
  }, exclude);
}

async function assertNoViolation(page, what, options) {
  const { violations } = await judged(page, options);
  assert.deepEqual(violations, [], what);
}

// axe takes a thin text-shadow for a halo, the text's own background, and so judges the result's
// fill against its black edge (the blue message at 2.35:1), where a reader sees the edged glyphs
// against the page. The pixel tests of the result judge that, in each of its colours; every other
// rule judges the result, and the colour rule every other text.
async function assertNoViolationBesidesEdgedResult(page, what) {
  await assertNoViolation(page, what, { skip: ['color-contrast'] });
  const { violations, passes } = await judged(page,
    { only: ['color-contrast'], exclude: ['#result'] });
  assert.deepEqual(violations, [], `${what}, but the result's colour`);
  assert.ok(passes.some((rule) => rule.rule === 'color-contrast'
    && rule.elements.includes('#prompt')), JSON.stringify(passes));
}

describe('axe-core', () => {
  let browser;
  before(async () => {
    browser = await launch();
  });
  after(() => browser?.close());

  for (const [size, viewport] of Object.entries(viewports)) {
    if (size === 'projector') continue;
    test(`finds nothing at the start, with the message and with a winner, ${size}`,
      async () => {
        const page = await openPage(browser, { viewport });
        await assertNoViolation(page, 'at the start');

        await page.focus('#range-entry');
        await page.keyboard.type('9-7');
        await page.click('#draw-button');
        await page.waitForFunction((message) =>
          document.getElementById('result').textContent === message, {},
        texts.invalid_range_message);
        await assertNoViolationBesidesEdgedResult(page, 'with the message');

        await drawWith(page, '7-7');
        for (const color of drawSequence.rainbow) {
          await page.waitForFunction((wanted) =>
            document.getElementById('result').style.color === wanted, {}, color);
          await assertNoViolationBesidesEdgedResult(page, `with the winner in ${color}`);
        }
        await page.close();
      });
  }
});
