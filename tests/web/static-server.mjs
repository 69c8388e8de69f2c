// A static web server on 127.0.0.1 (a secure context to browsers, as HTTPS is), as plain as a
// school's may be: it serves a folder's files under a path of its own and dates each file by
// Last-Modified alone, to the second, with no ETag and no Cache-Control. Every file is dated by
// the second the server started in, so that a build put on it later is the trap of a build put on
// a server within the same second as the one before: a browser that asks whether it changed is
// told "not modified". It stops and starts again on the same port, the same origin, which the
// page's worker belongs to.

import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

export async function serveFolder(folder, { path = '/classroom/lottery/' } = {}) {
  const lastModified = new Date(Math.floor(Date.now() / 1000) * 1000);
  let current = folder;
  let server;
  let port = 0;

  async function answer(request, response) {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = url.pathname.startsWith(path) ? url.pathname.slice(path.length) || 'index.html'
      : '';
    let body;
    try {
      if (!/^[\w.-]+$/.test(name)) throw new Error('outside the folder');
      body = await readFile(join(current, name));
    } catch {
      response.writeHead(404);
      response.end();
      return;
    }
    const since = Date.parse(request.headers['if-modified-since'] ?? '');
    if (since >= lastModified.getTime()) {
      response.writeHead(304);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(name)] ?? 'application/octet-stream',
      'last-modified': lastModified.toUTCString() });
    response.end(body);
  }

  const control = {
    // Serves `another` folder from now on, on the same port.
    async start(another = current) {
      current = another;
      server = createServer((request, response) => {
        answer(request, response).catch(() => response.destroy());
      });
      await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', resolve);
      });
      port = server.address().port;
      control.url = `http://127.0.0.1:${port}${path}`;
    },
    stop() {
      return new Promise((resolve) => {
        server.close(resolve);
        // The browser keeps its connection open for the next request.
        server.closeAllConnections();
      });
    },
  };
  await control.start();
  return control;
}
