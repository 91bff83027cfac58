// The page's service worker, for a page served over HTTP(S): it keeps the
// page that registered it (named by ?page= in the worker's address), so that
// the page opens again with no network. The page is asked of the network
// first, so that a newer page on the server replaces the one kept.
'use strict';
const cacheName = 'jarclone-page';
// Only a page of the worker's own origin: the path is all it takes of it.
const named = new URL(new URL(self.location.href).searchParams.get('page') || '', self.location.href);
const page = new URL(named.pathname, self.location.href);

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.add(page.href)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== page.origin || url.pathname !== page.pathname) return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const kept = response.clone();
      event.waitUntil(caches.open(cacheName).then((cache) => cache.put(page.href, kept)));
    }
    return response;
  }).catch(() => caches.match(page.href).then((kept) => kept || Response.error())));
});
