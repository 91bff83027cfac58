// The page's script, run after the module's: it reads the files chosen, runs
// one batch at a time through the module and offers what it made. Every text
// it shows but the window's own labels comes from the module.
(function () {
  const element = (id) => document.getElementById(id);
  const create = element('create');
  const statusLine = element('status');
  const notes = element('notes');
  const progress = element('progress');
  const links = element('links');
  // How long the script works before it lets the page draw and take input.
  const sliceMs = 50;
  let busy = false;
  let addresses = [];

  const show = (message) => { statusLine.textContent = 'Trạng thái: ' + message; };
  const showStatus = (status) => {
    if (status.messages.length) show(status.messages[status.messages.length - 1]);
    for (const text of status.notes) {
      const item = document.createElement('li');
      item.textContent = text;
      notes.append(item);
    }
  };
  const clearOutput = () => {
    for (const address of addresses) URL.revokeObjectURL(address);
    addresses = [];
    links.replaceChildren();
    notes.replaceChildren();
    progress.hidden = true;
  };
  const link = (blob, name, className) => {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    addresses.push(a.href);
    a.download = name;
    a.textContent = name;
    if (className) a.className = className;
    return a;
  };
  const nextFrame = () => new Promise((resolve) => setTimeout(resolve, 0));

  async function runBatch(batch, jarFile, jadFile) {
    const source = new Uint8Array(await jarFile.arrayBuffer());
    if (jadFile) {
      Module.FS.writeFile(Module.jadPathOf(jarFile.name), new Uint8Array(await jadFile.arrayBuffer()));
    }
    let status = batch.start(jarFile.name, source, Boolean(jadFile), element('count').value,
                             element('name').value, element('label').checked);
    showStatus(status);
    if (!status.running) return;
    const count = status.count;
    const bundleName = status.bundleName;
    // The bundle is the headers the module gives and the copies' own blobs,
    // which the browser keeps once: no copy is held twice.
    const parts = [];
    const made = [];
    progress.max = count;
    progress.value = 0;
    progress.hidden = false;
    let sliceStart = performance.now();
    for (let k = 1; k <= count; ++k) {
      status = batch.nextCopy();
      showStatus(status);
      if (status.failed) {
        progress.hidden = true;
        return;
      }
      const jar = new Blob([status.jar], { type: 'application/java-archive' });
      parts.push(status.jarHeader.slice(), jar);
      const copy = { jarName: status.jarName, jar };
      if (status.jadName) {
        copy.jadName = status.jadName;
        copy.jad = new Blob([status.jad], { type: 'text/vnd.sun.j2me.app-descriptor' });
        parts.push(status.jadHeader.slice(), copy.jad);
      }
      made.push(copy);
      progress.value = k;
      if (performance.now() - sliceStart > sliceMs) {
        await nextFrame();
        sliceStart = performance.now();
      }
    }
    status = batch.finish();
    parts.push(status.directory.slice());
    const all = link(new Blob(parts, { type: 'application/zip' }), bundleName);
    all.id = 'download';
    const list = [all];
    for (const copy of made) {
      list.push(link(copy.jar, copy.jarName, 'copy'));
      if (copy.jad) list.push(link(copy.jad, copy.jadName, 'jad'));
    }
    links.replaceChildren(...list);
    showStatus(status);
  }

  create.addEventListener('click', async () => {
    const files = Array.from(element('jar').files);
    const isJad = (file) => /\.jad$/i.test(file.name);
    const jarFile = files.find((file) => !isJad(file));
    const jadFile = files.find(isJad);
    // As the window does: no file or no count, nothing happens.
    if (busy || !jarFile || element('count').value === '') return;
    busy = true;
    create.disabled = true;
    clearOutput();
    show(Module.checkingText());
    const batch = new Module.Batch();
    try {
      await runBatch(batch, jarFile, jadFile);
    } catch (error) {
      show(Module.failedText(String(error && error.message ? error.message : error)));
    } finally {
      batch.delete();
      if (jadFile) {
        try { Module.FS.unlink(Module.jadPathOf(jarFile.name)); } catch (error) { /* never written */ }
      }
      busy = false;
      create.disabled = false;
    }
  });

  // Served over HTTP(S), the page installs as an app: its manifest is made
  // here, with the window's icon, and the worker beside it on the server
  // (jarclone-worker.js) keeps it offline. Opened from a file it asks for
  // neither, and without the worker it works as before, online.
  if (location.protocol === 'http:' || location.protocol === 'https:') {
    const start = location.origin + location.pathname;
    const manifest = {
      name: document.title,
      lang: document.documentElement.lang,
      id: start,
      start_url: start,
      scope: new URL('.', start).href,
      display: 'standalone',
      icons: [{ src: Module.pageIcon, sizes: '736x736', type: 'image/png' }],
    };
    const link = document.createElement('link');
    link.rel = 'manifest';
    link.href = URL.createObjectURL(new Blob([JSON.stringify(manifest)], { type: 'application/manifest+json' }));
    document.head.append(link);
    if ('serviceWorker' in navigator) {
      navigator.serviceWorker.register('jarclone-worker.js?page=' + encodeURIComponent(location.pathname))
        .catch(() => { /* no worker on the server: the page stays online only */ });
    }
  }

  Module.onRuntimeInitialized = () => {
    show(Module.readyText());
    create.disabled = false;
  };
})();
