// WebKitGTK, the engine of Safari, driven as the page's tests drive Chromium and Firefox: Debian's
// WebKitWebDriver starts WebKitGTK's MiniBrowser on a virtual X server of its own, and this file
// speaks W3C WebDriver to it over HTTP. The browser and its pages offer the part of puppeteer's
// interface that the tests use, and nothing more.
//
// WebDriver has no script that runs before a page's own. evaluateOnNewDocument makes the next
// navigation load the page's HTML into a blank document, by document.write, after those scripts:
// the page then runs as it does from its file, but at about:blank.

import { spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';

// libwebkit2gtk-4.1-0 installs MiniBrowser among its helpers in the library folder of the
// machine's architecture, which this finds rather than naming one.
function findMiniBrowser() {
  const roots = ['/usr/lib', '/usr/libexec'];
  const candidates = roots.flatMap((root) => {
    let entries = [];
    try {
      entries = readdirSync(root);
    } catch {
      // A root this system lacks holds no browser.
    }
    return [root, ...entries.map((entry) => `${root}/${entry}`)]
      .map((folder) => `${folder}/webkit2gtk-4.1/MiniBrowser`);
  });
  const found = candidates.find((path) => existsSync(path));
  if (!found) throw new Error('no MiniBrowser of WebKitGTK (Debian: libwebkit2gtk-4.1-0)');
  return found;
}

const elementKey = 'element-6066-11e4-a52e-4f735466cecf';
// How long a resize of the window may take to reach the page before it counts as lost: the
// patience of every other wait of the tests, as a busy machine may take that long.
const resizeReachesPageWithinMs = 60000;

// puppeteer's names of keys, as WebDriver codes them.
const keyCodes = {
  Backspace: '\uE003', Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009',
  Alt: '\uE00A', Escape: '\uE00C', Space: ' ', PageUp: '\uE00E', PageDown: '\uE00F',
  End: '\uE010', Home: '\uE011', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Insert: '\uE016', Delete: '\uE017', Meta: '\uE03D',
};

function keyCode(key) {
  if (keyCodes[key]) return keyCodes[key];
  const letterOrDigit = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(key);
  if (letterOrDigit) return (letterOrDigit[1] ?? letterOrDigit[2]).toLowerCase();
  if ([...key].length === 1) return key;
  throw new Error(`no WebDriver code for the key ${key}`);
}

// JSON with every character outside ASCII escaped, so that texts with lone surrogates cross the
// driver unchanged; the page's side reads it with JSON.parse and writes it back the same way.
function asciiJson(value) {
  return JSON.stringify(value).replace(/[\u007f-\uffff]/g,
    (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}

const inPageAsciiJson = `(value) => JSON.stringify(value).replace(/[\\u007f-\\uffff]/g,
  (c) => '\\\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'))`;

// What the page has loaded, as its Resource Timing lists it: the document and every resource.
const inPageRequests = `() => [...performance.getEntriesByType('navigation'),
  ...performance.getEntriesByType('resource')].map((entry) => entry.name)`;

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function waitMs(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// A virtual X server on a display it picks itself, free whatever else runs beside it.
function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2560x1600x24', '-nolisten',
    'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  xvfb.stderr.on('data', (data) => { log += data; });
  return new Promise((resolve, reject) => {
    let number = '';
    xvfb.stdio[3].on('data', (data) => {
      number += data;
      if (number.includes('\n')) resolve({ process: xvfb, display: ':' + number.trim() });
    });
    xvfb.once('error', reject);
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
  });
}

async function startDriver(env) {
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env,
      stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    driver.stderr.on('data', (data) => { log += data; });
    let ended = false;
    driver.once('exit', () => { ended = true; });
    const url = `http://127.0.0.1:${port}`;
    for (let wait = 0; wait < 100 && !ended; wait++) {
      try {
        const status = await (await fetch(`${url}/status`)).json();
        if (status.value.ready) return { process: driver, url };
      } catch {
        // Not listening yet.
      }
      await waitMs(100);
    }
    driver.kill();
    // Another program may have taken the port between its look-up and the driver's start.
    if (attempt === 3) throw new Error(`WebKitWebDriver did not start: ${log}`);
  }
}

class Keyboard {
  constructor(page) {
    this.page = page;
  }

  keys(actions) {
    return this.page.command('POST', '/actions',
      { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  type(text) {
    return this.keys([...text].flatMap((value) => [{ type: 'keyDown', value },
      { type: 'keyUp', value }]));
  }

  press(key) {
    const value = keyCode(key);
    return this.keys([{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  }

  down(key) {
    return this.keys([{ type: 'keyDown', value: keyCode(key) }]);
  }

  up(key) {
    return this.keys([{ type: 'keyUp', value: keyCode(key) }]);
  }
}

class Mouse {
  constructor(page) {
    this.page = page;
  }

  click(x, y) {
    return this.page.pointer('mouse', x, y);
  }
}

class WebKitPage {
  constructor(browser, handle) {
    this.browser = browser;
    this.handle = handle;
    this.keyboard = new Keyboard(this);
    this.mouse = new Mouse(this);
    this.newDocumentScripts = [];
    this.requests = [];
    this.url = undefined;
    this.defaultTimeout = 30000;
  }

  setDefaultTimeout(ms) {
    this.defaultTimeout = ms;
  }

  command(method, path, body) {
    return this.browser.command(this.handle, method, path, body);
  }

  // Runs `source`, a function's text, in the page with `args`, and gives what it returns (or
  // throws what it throws) once its promise, if it gives one, has settled.
  async run(source, args, timeoutMs = 600000) {
    const script = `const done = arguments[1];
      const asJson = ${inPageAsciiJson};
      const requests = ${inPageRequests};
      Promise.resolve().then(() => (${source})(...JSON.parse(arguments[0]))).then(
        (value) => done(value === undefined ? { requests: requests() }
          : { json: asJson(value), requests: requests() }),
        (error) => done({ error: error instanceof Error ? error.message + ' (' + error.stack + ')'
          : String(error) }));`;
    await this.browser.scriptTimeout(timeoutMs);
    const result = await this.command('POST', '/execute/async',
      { script: `return (function () { ${script} }).apply(null, arguments)`,
        args: [asciiJson(args)] });
    if (result === null) throw new Error('the page went away while a script ran');
    if (result.error) throw new Error(`in WebKit: ${result.error}`);
    this.requests = result.requests;
    return result.json === undefined ? undefined : JSON.parse(result.json);
  }

  evaluate(fn, ...args) {
    return this.run(fn.toString(), args);
  }

  $eval(selector, fn, ...args) {
    return this.run(`(selector, ...args) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error('no element matches ' + selector);
      return (${fn.toString()})(element, ...args);
    }`, [selector, ...args]);
  }

  // Polls the condition each 10 ms in the page, as puppeteer does on each frame.
  waitForFunction(fn, { timeout = this.defaultTimeout } = {}, ...args) {
    return this.run(`(timeout, ...args) => new Promise((resolve, reject) => {
      const condition = ${fn.toString()};
      const started = performance.now();
      const check = () => {
        Promise.resolve().then(() => condition(...args)).then((value) => {
          if (value) resolve();
          else if (performance.now() - started > timeout) {
            reject(new Error('waiting for ' + condition + ' failed: ' + timeout + ' ms exceeded'));
          } else setTimeout(check, 10);
        }, reject);
      };
      check();
    })`, [timeout, ...args], timeout + 60000);
  }

  evaluateOnNewDocument(fn, ...args) {
    this.newDocumentScripts.push(`(${fn.toString()})(...${JSON.stringify(args)});`);
    return Promise.resolve();
  }

  async goto(url, { waitUntil = 'load' } = {}) {
    if (waitUntil !== 'load') throw new Error(`WebKit pages wait for load only, not ${waitUntil}`);
    this.url = url;
    this.requests = [];
    if (this.newDocumentScripts.length === 0) {
      await this.command('POST', '/url', { url });
      return;
    }
    const html = url.startsWith('file:') ? readFileSync(fileURLToPath(url), 'utf8')
      : await (await fetch(url)).text();
    await this.command('POST', '/url', { url: 'about:blank' });
    // document.open() clears the listeners on the window too, so the scripts run after it.
    await this.run(`(scripts, html) => new Promise((resolve) => {
      document.open();
      for (const script of scripts) (0, eval)(script);
      window.addEventListener('load', () => resolve(), { once: true });
      document.write(html);
      document.close();
    })`, [this.newDocumentScripts, html]);
  }

  reload() {
    if (this.newDocumentScripts.length > 0) return this.goto(this.url);
    return this.command('POST', '/refresh', {});
  }

  async element(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector',
      value: selector });
    return found[elementKey];
  }

  async click(selector) {
    await this.command('POST', `/element/${await this.element(selector)}/click`, {});
  }

  focus(selector) {
    return this.$eval(selector, (element) => element.focus());
  }

  pointer(pointerType, x, y) {
    return this.command('POST', '/actions', { actions: [{ type: 'pointer', id: pointerType,
      parameters: { pointerType }, actions: [
        { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport',
          duration: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 }] }] });
  }

  // WebKitGTK's driver takes a touch pointer but the page gets it as a mouse (pointerType
  // "mouse"): a tap here is a click at the element's centre.
  async tap(selector) {
    const { x, y } = await this.$eval(selector, (element) => {
      element.scrollIntoView({ block: 'center', inline: 'center' });
      const box = element.getBoundingClientRect();
      return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
    });
    await this.pointer('touch', x, y);
  }

  // The window's size is the viewport's plus MiniBrowser's toolbar. A size the window does not
  // take is an error rather than a test of another size.
  // The window's frame is the driver's to tell: measured from the page's outerWidth and
  // outerHeight, which lag behind a resize, it once asked WebKit for a window of negative height.
  // The page's own size lags behind too, on a busy machine for longer than a look or two: each
  // resize is worked out from what the page shows once the one before has reached it, that is
  // once the page's size has changed and then held for a look.
  // The display's scale is the browser's (launchWebKit), so a viewport of another
  // deviceScaleFactor is refused too.
  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    const viewport = () => this.evaluate(() => ({ width: innerWidth, height: innerHeight,
      scale: devicePixelRatio }));
    const same = (a, b) => a.width === b.width && a.height === b.height;
    const wanted = (shown) => same(shown, { width, height });
    let shown = await viewport();
    for (let attempt = 0; attempt < 3 && !wanted(shown) && shown.scale === deviceScaleFactor;
      attempt++) {
      const before = shown;
      const frame = await this.command('GET', '/window/rect');
      await this.command('POST', '/window/rect', {
        width: Math.max(1, width + frame.width - shown.width),
        height: Math.max(1, height + frame.height - shown.height) });
      const lost = Date.now() + resizeReachesPageWithinMs;
      let previous = shown;
      for (;;) {
        await waitMs(50);
        [previous, shown] = [shown, await viewport()];
        if (!same(shown, before) && same(shown, previous)) break;
        if (Date.now() > lost) break;
      }
    }
    if (wanted(shown) && shown.scale === deviceScaleFactor) return;
    throw new Error(`WebKit shows ${shown.width}x${shown.height} at devicePixelRatio ` +
      `${shown.scale}, not ${width}x${height} at ${deviceScaleFactor}`);
  }

  // The viewport as the screen shows it, a PNG at the display's pixels.
  async screenshot() {
    return Buffer.from(await this.command('GET', '/screenshot'), 'base64');
  }

  async close() {
    await this.command('DELETE', '/window');
    this.browser.current = undefined;
  }
}

class WebKitBrowser {
  constructor({ xvfb, driver, session, home, version }) {
    Object.assign(this, { xvfb, driver, session, home, browserVersion: version });
    this.queue = Promise.resolve();
    this.current = home;
    this.timeout = undefined;
  }

  async request(method, path, body) {
    const response = await fetch(`${this.driver.url}/session/${this.session}${path}`,
      { method, headers: { 'content-type': 'application/json; charset=utf-8' },
        body: body === undefined ? undefined : JSON.stringify(body) });
    const { value } = await response.json();
    if (!response.ok) {
      throw new Error(`WebKitWebDriver ${method} ${path}: ${value.error}: ${value.message}`);
    }
    return value;
  }

  // One command at a time, in the window of `handle`; the session's first window, which stays
  // blank, takes those of no page, as the current window must not be one that has closed.
  command(handle = this.home, method, path, body) {
    const run = async () => {
      if (handle !== undefined && handle !== this.current) {
        await this.request('POST', '/window', { handle });
        this.current = handle;
      }
      return this.request(method, path, body);
    };
    const done = this.queue.then(run);
    this.queue = done.catch(() => {});
    return done;
  }

  async scriptTimeout(ms) {
    if (this.timeout === ms) return;
    await this.command(undefined, 'POST', '/timeouts', { script: ms });
    this.timeout = ms;
  }

  async newPage() {
    const { handle } = await this.command(undefined, 'POST', '/window/new', { type: 'window' });
    const page = new WebKitPage(this, handle);
    await page.command('POST', '/url', { url: 'about:blank' });
    return page;
  }

  version() {
    return Promise.resolve(`WebKitGTK/${this.browserVersion}`);
  }

  async close() {
    try {
      await this.command(undefined, 'DELETE', '');
    } finally {
      this.driver.process.kill();
      // MiniBrowser, should it outlive its session, ends with its X server.
      this.xvfb.process.kill();
    }
  }
}

// Starts MiniBrowser under a new virtual X server of its own, away from any accessibility bus,
// at `scale` device pixels to a CSS pixel (GTK's scale of the display, a whole number).
export async function launchWebKit({ scale = 1 } = {}) {
  const xvfb = await startXvfb();
  const browserEnv = { ...process.env, DISPLAY: xvfb.display, NO_AT_BRIDGE: '1',
    GDK_SCALE: String(scale) };
  let driver;
  try {
    driver = await startDriver(browserEnv);
    const response = await fetch(`${driver.url}/session`, { method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ capabilities: { alwaysMatch: { 'webkitgtk:browserOptions':
        { binary: findMiniBrowser(), args: ['--automation'] } } } }) });
    const { value } = await response.json();
    if (!response.ok) throw new Error(`no WebKit session: ${value.error}: ${value.message}`);
    const home = (await (await fetch(`${driver.url}/session/${value.sessionId}/window`)).json())
      .value;
    return new WebKitBrowser({ xvfb, driver, session: value.sessionId, home,
      version: value.capabilities.browserVersion });
  } catch (error) {
    driver?.process.kill();
    xvfb.process.kill();
    throw error;
  }
}
