// Start-up of the page in headless Chromium: from the start of navigation to the first paint of
// its texts and to a page that can draw (its button present and its compiled core ready), the
// median [min - max] over fresh tabs, as the page itself times it.
//
//   node bench/web-start.mjs RUNS
//
// with LOTTERY_PAGE and LOTTERY_WEB_MODULES set (bench/web-start.sh sets them).

import { launch, pageUrl } from '../tests/web/browsers.mjs';

const runs = Number(process.argv[2] || 15);

// Notes the moment the page hands its core to the window, then leaves the property as it was.
function noteCoreReady() {
  Object.defineProperty(window, 'lotteryCore', {
    configurable: true,
    set(value) {
      Object.defineProperty(window, 'lotteryCore', { value, writable: true, configurable: true,
        enumerable: true });
      window.lotteryBenchCoreReady = performance.now();
    },
  });
}

async function once(browser) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(noteCoreReady);
  await page.goto(pageUrl, { waitUntil: 'load' });
  await page.waitForFunction(() => window.lotteryCore !== undefined);
  const times = await page.evaluate(() => {
    const [navigation] = performance.getEntriesByType('navigation');
    const paint = performance.getEntriesByName('first-contentful-paint')[0];
    return {
      'first paint of the texts': paint?.startTime,
      'DOMContentLoaded': navigation.domContentLoadedEventEnd,
      'ready to draw (button and core)': document.getElementById('draw-button')
        ? window.lotteryBenchCoreReady : undefined,
      'load event': navigation.loadEventEnd,
    };
  });
  await page.close();
  return times;
}

const browser = await launch('chromium');
try {
  await once(browser);
  const all = [];
  for (let run = 0; run < runs; run++) all.push(await once(browser));
  console.log(`# the page in headless Chromium: ${runs} runs, navigation start -> event, ms`);
  for (const name of Object.keys(all[0])) {
    const values = all.map((times) => times[name]).filter((v) => v !== undefined)
      .sort((a, b) => a - b);
    if (values.length === 0) {
      console.log(`${name.padEnd(42)}  not seen`);
      continue;
    }
    const middle = values.length >> 1;
    const median = values.length % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    console.log(`${name.padEnd(42)} ${median.toFixed(1).padStart(8)}  ` +
      `[${values[0].toFixed(1)} - ${values.at(-1).toFixed(1)}]`);
  }
} finally {
  await browser.close();
}
