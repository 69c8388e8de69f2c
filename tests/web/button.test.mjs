// The draw button under a finger and under a mouse: on a touch screen it is at least 44x44 CSS
// pixels, a fingertip's target, and under a mouse it keeps the size that its text and padding
// give it. Chromium is a touch screen where the viewport has touch, Firefox where its profile says
// so; WebKitGTK's virtual X server has a mouse alone.

import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { browserName, firefoxPointer, launch, openPage, viewports } from './browsers.mjs';

const fingertip = 44;
const phoneSized = viewports.phone ?? viewports['narrow window'];

const cases = [
  { name: 'a phone\'s touch screen', viewport: phoneSized, pointer: 'coarse' },
  { name: 'a tablet\'s touch screen', pointer: 'coarse',
    viewport: { ...viewports.desktop, hasTouch: true } },
  { name: 'a mouse in a phone-sized window', pointer: 'fine',
    viewport: { width: phoneSized.width, height: phoneSized.height } },
  { name: 'a mouse in a computer\'s window', viewport: viewports.desktop, pointer: 'fine' },
];

// One browser for each pointer where the pointer is the browser's, one for all elsewhere.
const browsers = new Map();
function browserFor(pointer) {
  const key = browserName === 'firefox' ? pointer : 'any';
  if (!browsers.has(key)) {
    browsers.set(key, launch(browserName,
      { firefoxPrefs: pointer === 'coarse' ? firefoxPointer.touchScreen : {} }));
  }
  return browsers.get(key);
}
after(() => Promise.all([...browsers.values()].map(async (browser) => (await browser).close())));

function buttonSizes(page, pointer) {
  return page.$eval('#draw-button', (button, pointer) => {
    const size = () => {
      const { width, height } = button.getBoundingClientRect();
      return { width, height };
    };
    const shown = size();
    // What its text and padding alone make of it.
    button.style.minWidth = '0';
    button.style.minHeight = '0';
    const natural = size();
    button.style.minWidth = '';
    button.style.minHeight = '';
    return { pointer: matchMedia(`(pointer: ${pointer})`).matches, shown, natural };
  }, pointer);
}

for (const { name, viewport, pointer } of cases) {
  const skip = browserName === 'webkit' && pointer === 'coarse' &&
    'WebKitGTK on a virtual X server has no touch screen';
  test(`the draw button under ${name}, ${viewport.width}x${viewport.height}`, { skip },
    async () => {
      const page = await openPage(await browserFor(pointer), { viewport });
      const { pointer: matches, shown, natural } = await buttonSizes(page, pointer);
      await page.close();
      console.log(`${name}: ${shown.width}x${shown.height}, ` +
        `${natural.width}x${natural.height} by its text`);
      assert.ok(matches, `the page finds no (pointer: ${pointer})`);
      if (pointer === 'coarse') {
        assert.ok(shown.width >= fingertip && shown.height >= fingertip,
          `${shown.width}x${shown.height}`);
      } else {
        assert.deepEqual(shown, natural);
      }
    });
}
