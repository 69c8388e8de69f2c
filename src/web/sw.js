'use strict';
// Keeps the page's folder in the browser so that it works without a network, and keeps nothing
// else. Each build has a cache of its own, named after the contents of its files: a new build is
// fetched whole, checked file by file against the build it belongs to, and only then takes over
// and removes the cache of the build before, so that an update never leaves the page half old.

const build = '@BUILD@';
// Every file of the folder with its SHA-256, but this worker, which the browser keeps itself.
const files = @FILES@;
const types = @TYPES@;

const folder = new URL('./', self.location.href);
// Caches belong to the whole origin, which other folders on the server may share.
const cacheName = `lottery-${build} ${folder.href}`;
const ofThisFolder = (name) => name.startsWith('lottery-') && name.endsWith(` ${folder.href}`);

function hex(digest) {
    return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0'))
        .join('');
}

// The file as this build has it, fetched from the server past every cache: a server that dates
// files to the second may call a file just replaced "not modified".
async function fetchOfThisBuild(name) {
    const response = await fetch(new URL(name, folder), { cache: 'no-store' });
    if (!response.ok)
        throw new Error(`${name}: ${response.status}`);
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== files[name])
        throw new Error(`${name} on the server is not of build ${build}`);
    const type = types[name.slice(name.lastIndexOf('.') + 1)];
    return new Response(body, { headers: { 'Content-Type': type } });
}

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const names = Object.keys(files);
        const responses = await Promise.all(names.map(fetchOfThisBuild));
        const cache = await caches.open(cacheName);
        await Promise.all(names.map((name, i) => cache.put(new URL(name, folder), responses[i])));
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        const old = (await caches.keys())
            .filter((name) => ofThisFolder(name) && name !== cacheName);
        await Promise.all(old.map((name) => caches.delete(name)));
        await self.clients.claim();
    })());
});

// The folder's files come from this build's cache, with or without a network; the folder's own
// address is its index.html.
self.addEventListener('fetch', (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== 'GET' || url.origin !== folder.origin
        || !url.pathname.startsWith(folder.pathname))
        return;
    const name = url.pathname.slice(folder.pathname.length) || 'index.html';
    if (!Object.prototype.hasOwnProperty.call(files, name))
        return;
    event.respondWith((async () => {
        const cache = await caches.open(cacheName);
        return (await cache.match(new URL(name, folder))) || fetch(event.request);
    })());
});
