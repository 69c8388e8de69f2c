// The page's folder on a web server, as an app that installs and works without a network: its
// manifest and icons, the worker that keeps the folder, the page offline, and a new build put on
// the server.
//
// Environment, beside that of browsers.mjs: LOTTERY_WEB_APP (the folder that the build makes) and
// LOTTERY_WEB_APP_CHANGED (the same made from a page that differs in its generator's version).

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { browserName, drawWith, launch, openPage, texts } from './browsers.mjs';
import { serveFolder } from './static-server.mjs';

const folder = process.env.LOTTERY_WEB_APP;
const changedFolder = process.env.LOTTERY_WEB_APP_CHANGED;
if (!folder || !changedFolder) throw new Error('LOTTERY_WEB_APP or LOTTERY_WEB_APP_CHANGED unset');

// The build a folder's worker keeps, and the generator its page names.
const buildOf = (dir) => readFileSync(join(dir, 'sw.js'), 'utf8').match(/const build = '(\w+)'/)[1];
const generatorOf = (dir) => readFileSync(join(dir, 'index.html'), 'utf8')
  .match(/<meta name="generator" content="([^"]*)">/)[1];

// What the page shows of itself and of what the browser keeps for its origin.
function pageState(page) {
  return page.evaluate(async () => {
    const cacheNames = await caches.keys();
    const kept = await Promise.all(cacheNames.map(async (name) => {
      const requests = await (await caches.open(name)).keys();
      return requests.map((request) => new URL(request.url).pathname).sort();
    }));
    return {
      generator: document.querySelector('meta[name="generator"]').content,
      worker: navigator.serviceWorker.controller?.scriptURL ?? null,
      cacheNames,
      kept,
      cookie: document.cookie,
      localStorage: localStorage.length,
      sessionStorage: sessionStorage.length,
      databases: indexedDB.databases ? (await indexedDB.databases()).map((d) => d.name) : [],
    };
  });
}

// Reloads the page and waits for its core.
async function reload(page) {
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.lotteryCore !== undefined);
}

// A whole draw, from the press to the winner.
async function drawsWithin(page, start, end) {
  const winner = await drawWith(page, `${start}-${end}`);
  assert.ok(winner >= start && winner <= end, `${winner} drawn from ${start}-${end}`);
}

describe('the page on a web server', () => {
  let browser;
  let server;
  let page;
  before(async () => {
    browser = await launch();
    server = await serveFolder(folder);
  });
  after(async () => {
    await browser?.close();
    await server?.stop();
  });

  test('names its manifest, whose icons decode at their stated sizes', async () => {
    page = await openPage(browser, { url: server.url });
    const found = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const manifest = await (await fetch(link.href)).json();
      const touchIcon = document.querySelector('link[rel="apple-touch-icon"]');
      const icons = [...manifest.icons,
        { src: touchIcon.getAttribute('href'), sizes: touchIcon.sizes.value, purpose: 'apple' }];
      const decoded = await Promise.all(icons.map(async ({ src, sizes, purpose }) => {
        const image = new Image();
        image.src = new URL(src, link.href).href;
        await image.decode();
        return { purpose, sizes, decoded: `${image.naturalWidth}x${image.naturalHeight}` };
      }));
      return {
        manifest,
        base: new URL('./', link.href).href,
        description: document.querySelector('meta[name="description"]').content,
        decoded,
      };
    });
    const { manifest } = found;
    assert.deepEqual({ name: manifest.name, short_name: manifest.short_name, lang: manifest.lang,
      display: manifest.display, start_url: manifest.start_url, scope: manifest.scope },
    { name: texts.window_title, short_name: texts.window_title, lang: 'zh-Hant',
      display: 'standalone', start_url: './', scope: './' });
    assert.equal(found.base, server.url);
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
    assert.match(manifest.description, /^\p{Script=Han}+$/u);
    assert.equal(found.description, manifest.description);
    for (const { purpose, sizes, decoded } of found.decoded) {
      assert.equal(decoded, sizes, `the ${purpose} icon of ${sizes}`);
    }
    assert.deepEqual(found.decoded.map(({ purpose, sizes }) => `${purpose} ${sizes}`).sort(),
      ['any 192x192', 'any 512x512', 'apple 180x180', 'maskable 512x512']);
    assert.deepEqual(page.foreignRequests, []);
  });

  test('after one visit a worker controls it, keeping its files and nothing else', async () => {
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await drawsWithin(page, 1n, 6n);
    const files = readdirSync(folder).filter((name) => name !== 'sw.js').sort();
    const state = await pageState(page);
    assert.deepEqual(state, {
      generator: generatorOf(folder),
      worker: `${server.url}sw.js?${buildOf(folder)}`,
      cacheNames: [`lottery-${buildOf(folder)} ${server.url}`],
      kept: [files.map((name) => new URL(name, server.url).pathname)],
      cookie: '',
      localStorage: 0,
      sessionStorage: 0,
      databases: [],
    });
  });

  test('is installable by Chromium\'s own check', { skip: browserName !== 'chromium' },
    async () => {
      const session = await page.createCDPSession();
      const { url, errors, parsed } = await session.send('Page.getAppManifest');
      assert.equal(url, `${server.url}manifest.webmanifest`);
      assert.deepEqual(errors, []);
      assert.ok(parsed, 'Chromium parsed no manifest');
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      await session.detach();
    });

  test('with the server stopped, a reload shows the page, which draws', async () => {
    await server.stop();
    await reload(page);
    const state = await pageState(page);
    assert.deepEqual({ generator: state.generator, worker: state.worker },
      { generator: generatorOf(folder), worker: `${server.url}sw.js?${buildOf(folder)}` });
    await drawsWithin(page, 10n, 20n);
  });

  test('a new build put on the server shows within two reloads, then offline too', async () => {
    const build = buildOf(changedFolder);
    assert.notEqual(build, buildOf(folder));
    await server.start(changedFolder);
    await reload(page);
    // The first reload finds the new build, which takes over once it is all in the browser and
    // leaves the cache of the build before behind it.
    await page.waitForFunction(async (cacheName) => {
      const names = await caches.keys();
      return navigator.serviceWorker.controller !== null && names.length === 1
        && names[0] === cacheName;
    }, { polling: 200 }, `lottery-${build} ${server.url}`);
    await reload(page);
    const state = await pageState(page);
    assert.equal(state.generator, generatorOf(changedFolder));
    assert.deepEqual(state.cacheNames, [`lottery-${build} ${server.url}`]);
    await drawsWithin(page, 1n, 3n);

    await server.stop();
    await reload(page);
    assert.equal((await pageState(page)).generator, generatorOf(changedFolder));
    await drawsWithin(page, 5n, 8n);
  });
});
