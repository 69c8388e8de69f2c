// The page's Content-Security-Policy as the browser enforces it: the page and its folder's page
// load, draw and register their worker without breaking it, and a script put into the page,
// into its HTML or through the DOM, does not run.
//
// Environment, beside that of browsers.mjs: LOTTERY_WEB_APP (the folder that the build makes).

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { browserName, drawWith, launch, openPage, pagePath } from './browsers.mjs';
import { serveFolder } from './static-server.mjs';

const folder = process.env.LOTTERY_WEB_APP;
if (!folder) throw new Error('LOTTERY_WEB_APP unset');

// Has the page list every breach of its policy that the browser reports, from its first byte.
function recordViolations(page) {
  return page.evaluateOnNewDocument(() => {
    window.lotteryViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.lotteryViolations.push({ directive: event.effectiveDirective,
        blocked: event.blockedURI, sample: event.sample });
    });
  });
}

const violations = (page) => page.evaluate(() => window.lotteryViolations);

// Waits for the browser to report `count` breaches: it reports them in a task of their own.
function reported(page, count) {
  return page.waitForFunction((n) => window.lotteryViolations.length >= n, {}, count)
    .then(() => violations(page));
}

describe('the policy', () => {
  let browser;
  let scratch;
  before(async () => {
    browser = await launch();
    scratch = mkdtempSync(join(tmpdir(), 'lottery-policy-'));
  });
  after(async () => {
    await browser?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('lets the page load and draw, as a file and from its folder on a server', async () => {
    const server = await serveFolder(folder);
    try {
      // WebKit's pages run scripts on a new document by writing the page into a blank one
      // (webkit.mjs), which leaves a served page without its origin and so without its worker.
      const urls = [pathToFileURL(pagePath).href, ...browserName === 'webkit' ? [] : [server.url]];
      for (const url of urls) {
        const page = await browser.newPage();
        await recordViolations(page);
        const opened = await openPage(browser, { url, tab: page });
        assert.equal(await drawWith(opened, '7-7'), 7n);
        if (url.startsWith('http')) {
          // The script that registers the worker runs at load.
          await opened.waitForFunction(async () =>
            (await navigator.serviceWorker.getRegistrations()).length > 0);
        }
        assert.deepEqual(await violations(opened), [], url);
        await opened.close();
      }
    } finally {
      await server.stop();
    }
  });

  test('runs no script put into the page, and the page still draws', async () => {
    // As a text that the page failed to escape would put it there: an inline script, and an
    // event handler, ahead of the page's own scripts.
    const injected = '<script>window.lotteryInjected = "inline script";</script>'
      + '<img src="data:," alt="" onerror="window.lotteryInjected = \'event handler\'">';
    const html = readFileSync(pagePath, 'utf8').replace('<main id="block">',
      (main) => injected + main);
    assert.notEqual(html, readFileSync(pagePath, 'utf8'));
    const injectedPath = join(scratch, 'injected.html');
    writeFileSync(injectedPath, html);

    const page = await browser.newPage();
    await recordViolations(page);
    const opened = await openPage(browser, { url: pathToFileURL(injectedPath).href, tab: page });
    const atLoad = await reported(opened, 2);
    assert.deepEqual(atLoad.map((v) => v.directive.replace(/-(elem|attr)$/, '')).sort(),
      ['script-src', 'script-src']);
    // And through the DOM, once the page has loaded.
    await opened.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.lotteryInjected = "script added later";';
      document.body.append(script);
    });
    await reported(opened, 3);
    assert.equal(await opened.evaluate(() => window.lotteryInjected), undefined);
    assert.equal(await drawWith(opened, '7-7'), 7n);
    await opened.close();
  });
});
