// Has the folder's worker keep the page in the browser, so that it opens and draws without a
// network. The browser's own look for a new worker may ask the server whether sw.js changed, and
// a server that dates files to the second answers "not modified" for a build put on it within the
// same second as the one before. So the page fetches the worker past every cache and registers it
// under an address that names its build: a new build is a new address, which the browser installs.
window.addEventListener('load', () => {
    if (!('serviceWorker' in navigator) || !window.isSecureContext)
        return;
    fetch('sw.js', { cache: 'no-store' })
        .then((response) => {
            if (!response.ok)
                throw new Error(`sw.js: ${response.status}`);
            return response.text();
        })
        .then((worker) => {
            const build = /const build = '(\w+)'/.exec(worker);
            if (!build)
                throw new Error('sw.js names no build');
            return navigator.serviceWorker.register(`sw.js?${build[1]}`,
                { updateViaCache: 'none' });
        })
        // Without a network, or where the browser keeps no workers (a private window), the page
        // is as it was: the worker already there, if any, goes on serving it.
        .catch(() => {});
});
