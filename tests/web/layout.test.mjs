// The block at the desktop window's size, on a phone and on a projector: centred, its widgets
// stacked in order, its fonts scaled as the desktop program scales them (28, 24, 24 and 36 pt at
// 1080x720, times min(width / 1080, height / 720)) but never under 16 px on a phone, and the
// widest winner shown whole.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { drawWith, launch, openPage, viewports, winnerText } from './browsers.mjs';

const widgets = ['prompt', 'range-entry', 'draw-button', 'result'];
const points = { prompt: 28, 'range-entry': 24, 'draw-button': 24, result: 36 };
const widest = 18446744073709551615n;

let browser;
before(async () => {
  browser = await launch();
});
after(() => browser?.close());

function measure(page) {
  return page.evaluate((ids) => {
    const range = document.createRange();
    const result = document.getElementById('result');
    range.selectNodeContents(result);
    return {
      width: window.innerWidth,
      height: window.innerHeight,
      pageWidth: document.documentElement.scrollWidth,
      resultOverflows: result.scrollWidth > result.clientWidth,
      resultLines: [...range.getClientRects()].map(({ left, right, top, bottom }) =>
        ({ left, right, top, bottom })),
      widgets: Object.fromEntries(ids.map((id) => {
        const element = document.getElementById(id);
        const { left, right, top, bottom } = element.getBoundingClientRect();
        return [id, { left, right, top, bottom,
          fontPx: parseFloat(getComputedStyle(element).fontSize) }];
      })),
    };
  }, widgets);
}

for (const [name, viewport] of Object.entries(viewports)) {
  describe(`at ${viewport.width}x${viewport.height} (${name})`, () => {
    let page;
    before(async () => {
      page = await openPage(browser, { viewport });
    });
    after(() => page?.close());

    test('the block is centred, its widgets stacked in order, its fonts to scale', async () => {
      const shown = await measure(page);
      assert.equal(shown.width, viewport.width);
      const boxes = widgets.map((id) => shown.widgets[id]);
      for (const [i, box] of boxes.entries()) {
        const id = widgets[i];
        assert.ok(box.left >= 0 && box.right <= shown.width, `${id} within the width`);
        assert.ok(Math.abs((box.left + box.right) / 2 - shown.width / 2) <= 1.5,
          `${id} centred: ${box.left}..${box.right}`);
        if (i > 0) assert.ok(box.top >= boxes[i - 1].bottom, `${id} below ${widgets[i - 1]}`);
      }
      assert.ok(shown.pageWidth <= shown.width, `the page is ${shown.pageWidth} px wide`);
      const top = boxes[0].top;
      const bottom = boxes.at(-1).bottom;
      assert.ok(top >= 0 && bottom <= shown.height, `the block spans ${top}..${bottom}`);
      assert.ok(Math.abs((top + bottom) / 2 - shown.height / 2) <= Math.max(4, shown.height / 100),
        `the block spans ${top}..${bottom} of ${shown.height}`);

      const fonts = Object.fromEntries(widgets.map((id) => [id, shown.widgets[id].fontPx]));
      console.log(`${name}: font sizes in px ${JSON.stringify(fonts)}`);
      if (viewport.height > viewport.width) {
        for (const id of widgets) assert.ok(fonts[id] >= 16, `${id} at ${fonts[id]} px`);
      } else {
        const scale = Math.min(viewport.width / 1080, viewport.height / 720);
        for (const id of widgets) {
          assert.ok(Math.abs(fonts[id] - points[id] * 4 / 3 * scale) <= 0.5,
            `${id} at ${fonts[id]} px at scale ${scale}`);
        }
      }
    });

    test('the widest winner shows whole within the page', async () => {
      assert.equal(await drawWith(page, `${widest}-${widest}`), widest);
      const shown = await measure(page);
      assert.equal(await page.$eval('#result', (result) => result.textContent),
        winnerText(widest));
      assert.ok(!shown.resultOverflows, 'the result overflows its label');
      assert.ok(shown.pageWidth <= shown.width, `the page is ${shown.pageWidth} px wide`);
      for (const line of shown.resultLines) {
        assert.ok(line.left >= 0 && line.right <= shown.width && line.top >= 0 &&
          line.bottom <= shown.height, `a line of the winner at ${JSON.stringify(line)}`);
      }
    });

    if (name === 'phone') {
      test('a tap on the button draws', async () => {
        assert.equal(await drawWith(page, '2-2', () => page.tap('#draw-button')), 2n);
        assert.equal(await page.$eval('#announcer', (a) => a.textContent), winnerText(2n));
      });
    }
  });
}

test('the block stays where it was when the first result arrives', async () => {
  const page = await openPage(browser);
  const before = await measure(page);
  await drawWith(page, '1-100');
  const afterDraw = await measure(page);
  for (const id of widgets.slice(0, 3)) assert.deepEqual(afterDraw.widgets[id], before.widgets[id]);
  await page.close();
});
