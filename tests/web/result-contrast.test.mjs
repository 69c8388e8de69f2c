// The result label read across a room in every colour it takes: the red numbers, the blue
// message and the winner's seven colours, some of them too light on white by themselves (yellow
// 1.07:1), each judged from a screenshot at each size the block takes. The page's timers are held
// by the test, so that each step stays on the screen while it is taken.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { browserName, drawSequence, launch, openPage, setEntry, texts, viewports, winnerText }
  from './browsers.mjs';
import { contrastShare, decodePng, largeTextContrast, textContrastRule } from './contrast.mjs';

// Of the label's pixels that differ from the page's background, the share at least 3:1 from it,
// by the rule that the desktop program's tests follow too. Edged text in the lightest colour has
// about half; plain yellow text has none, as no mix of yellow and white reaches 3:1.
const leastShare = textContrastRule.minimum_share;

const sizes = {
  '1080x720': { viewport: viewports.desktop },
  'half scale, 540x360': { viewport: { width: 540, height: 360 } },
  // WebKit's window takes no phone's width (browsers.mjs).
  [browserName === 'webkit' ? 'narrow window, 450x844' : 'phone, 390x844']:
    { viewport: viewports.phone ?? viewports['narrow window'] },
  'full screen, 1920x1080': { viewport: viewports.projector },
  '1080x720 at devicePixelRatio 2': { viewport: { ...viewports.desktop, deviceScaleFactor: 2 },
    webkitScale: 2 },
};

const drawn = 100n;
const phases = [
  { name: 'the blue message', text: texts.invalid_range_message,
    color: drawSequence.initialColor },
  { name: 'a red number', text: String(drawn), color: drawSequence.numberColor },
  ...drawSequence.rainbow.map((color) => ({ name: `the winner in ${color}`,
    text: winnerText(drawn), color })),
];

// From now on the page's timers wait for the test: each one that would run later runs only
// when `showStep` lets it, once its time has come. Timers of no delay run, as the frame after a
// press arms one; so does a timer of WebDriver's own, in time, as WebKit's driver sets them in
// the page too.
function holdTimers(page) {
  return page.evaluate(() => {
    const held = new Map();
    let nextId = -1;
    const browserSetTimeout = window.setTimeout;
    const browserClearTimeout = window.clearTimeout;
    window.setTimeout = (callback, delay, ...rest) => {
      if (!(delay > 0)) return browserSetTimeout(callback, delay, ...rest);
      const id = nextId--;
      held.set(id, { due: performance.now() + delay, run: () => callback(...rest) });
      return id;
    };
    window.clearTimeout = (id) => {
      if (!held.delete(id)) browserClearTimeout(id);
    };
    window.lotteryRunDueTimers = () => {
      const now = performance.now();
      for (const [id, timer] of [...held]) {
        if (timer.due > now) continue;
        held.delete(id);
        timer.run();
      }
    };
  });
}

// Lets the page's steps go on until the label shows `text` in `color`, then holds them there and
// waits two frames, so that the screen shows it too. It polls on frames: timers are held.
async function showStep(page, { text, color }) {
  const shown = await page.evaluate((text, color) => new Promise((resolve) => {
    const result = document.getElementById('result');
    const deadline = performance.now() + 30000;
    const poll = () => {
      window.lotteryRunDueTimers();
      if (result.textContent === text && result.style.color === color) {
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
      } else if (performance.now() > deadline) {
        resolve(`${result.textContent} in ${result.style.color}`);
      } else {
        requestAnimationFrame(poll);
      }
    };
    poll();
  }), text, color);
  assert.equal(shown, true, `the label shows ${shown}, not ${text} in ${color}`);
}

// The share of the label's pixels at 3:1 from the background, in a screenshot of the viewport.
async function labelContrast(page) {
  const { box, background, width } = await page.evaluate(() => {
    const result = document.getElementById('result');
    const { left, top, right, bottom } = result.getBoundingClientRect();
    // The edge lies outside the glyphs, and the glyphs may reach a little beyond the label.
    const room = parseFloat(getComputedStyle(result).fontSize) / 4;
    const rgb = getComputedStyle(document.body).backgroundColor.match(/[0-9]+/g).map(Number);
    return { box: { x: left - room, y: top - room, width: right - left + 2 * room,
      height: bottom - top + 2 * room }, background: rgb.slice(0, 3), width: innerWidth };
  });
  const image = decodePng(await page.screenshot());
  const scale = image.width / width;
  const inPixels = { x: box.x * scale, y: box.y * scale, width: box.width * scale,
    height: box.height * scale };
  const cornerAt = (Math.floor(inPixels.y) * image.width + Math.floor(inPixels.x)) * 4;
  const corner = [...image.pixels.subarray(cornerAt, cornerAt + 3)];
  assert.deepEqual(corner, background, 'the corner of the label\'s room is the page\'s background');
  return { ...contrastShare(image, inPixels, background), scale };
}

let browser;
before(async () => {
  browser = await launch();
});
after(() => browser?.close());

for (const [sizeName, { viewport, webkitScale = 1 }] of Object.entries(sizes)) {
  describe(`the result label at ${sizeName}`, () => {
    // WebKit's scale is its display's, and a display of its own needs a browser of its own.
    let ownBrowser;
    let page;
    const shares = [];
    before(async () => {
      if (browserName === 'webkit' && webkitScale !== 1) {
        ownBrowser = await launch(browserName, { webkitScale });
      }
      page = await openPage(ownBrowser ?? browser, { viewport });
      await holdTimers(page);
    });
    after(async () => {
      console.log(`${sizeName}: ${shares.join(', ')}`);
      await page?.close();
      await ownBrowser?.close();
    });

    test('every step stands out: its text at 3:1 or more from the background', async () => {
      const short = [];
      for (const [i, phase] of phases.entries()) {
        // The message on the untouched page, then the numbers and the winner of one draw.
        if (i === 0) {
          await setEntry(page, 'x');
          await page.click('#draw-button');
        } else if (i === 1) {
          await setEntry(page, `${drawn}-${drawn}`);
          await page.click('#draw-button');
        }
        await showStep(page, phase);
        const { differing, share, scale } = await labelContrast(page);
        shares.push(`${phase.color} ${share.toFixed(2)}`);
        assert.ok(differing > 0, `${phase.name}: no text to be seen`);
        assert.equal(scale, viewport.deviceScaleFactor ?? 1);
        if (share < leastShare) {
          short.push(`${phase.name}: ${(share * 100).toFixed(1)}% of its ${differing} pixels`);
        }
      }
      assert.deepEqual(short, [], `under ${leastShare * 100}% at ${largeTextContrast}:1`);
    });

    test('plain yellow text, without its edge, falls short of the same measure', async () => {
      await page.$eval('#result', (result) => {
        result.style.textShadow = 'none';
        result.style.color = 'yellow';
      });
      await showStep(page, { text: winnerText(drawn), color: 'yellow' });
      const { differing, share } = await labelContrast(page);
      shares.push(`plain yellow ${share.toFixed(2)}`);
      assert.ok(differing > 0, 'no text to be seen');
      assert.ok(share < leastShare / 10, `${(share * 100).toFixed(1)}% of ${differing} pixels`);
    });
  });
}
