#!/usr/bin/env node
// Takes the README's pictures of the page in Chromium: a draw of 1-100 with its winner in yellow,
// the lightest of its colours, at 1080x720 and on a phone's touch screen, 390x844, each at one
// device pixel to a CSS pixel.
//
//     tools/web-screenshots.mjs [BUILD_DIR]
//
// writes docs/screenshot-web.png and docs/screenshot-web-phone.png from the page built in
// BUILD_DIR (build/ by default, configured with -DLOTTERY_WEB=ON), with the puppeteer-core that
// the page's tests install there (ctest -R web_test_modules).

import { readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
const build = resolve(process.argv[2] ?? join(root, 'build'));
const page = readdirSync(join(build, 'web')).find((name) => /^lottery-.*\.html$/.test(name));
if (!page) throw new Error(`no page in ${build}/web: build it with -DLOTTERY_WEB=ON first`);
process.env.LOTTERY_PAGE = join(build, 'web', page);
process.env.LOTTERY_WEB_MODULES = join(build, 'tests', 'web');
process.env.LOTTERY_BROWSER = 'chromium';
const { drawWith, launch, openPage, viewports } = await import('../tests/web/browsers.mjs');

const shots = [
  { file: 'screenshot-web.png', viewport: viewports.desktop },
  { file: 'screenshot-web-phone.png', viewport: { ...viewports.phone, deviceScaleFactor: 1 } },
];
const color = 'yellow';

const browser = await launch();
try {
  for (const { file, viewport } of shots) {
    const tab = await openPage(browser, { viewport });
    await drawWith(tab, '1-100');
    const shownIn = () => tab.$eval('#result', (result) => result.style.color);
    // The colour steps on every 500 ms; a picture taken as it stepped is taken again.
    let picture;
    do {
      await tab.waitForFunction((color) => document.getElementById('result').style.color ===
        color, { timeout: 10000 }, color);
      picture = await tab.screenshot();
    } while ((await shownIn()) !== color);
    const out = join(root, 'docs', file);
    writeFileSync(out, picture);
    console.log(`wrote ${out} (${picture.length} bytes)`);
    await tab.close();
  }
} finally {
  await browser.close();
}
