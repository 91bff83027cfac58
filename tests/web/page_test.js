// The page end to end: opened from file:// in headless Chromium with the
// network off, driven through its element ids, and compared with
// jarclone-cli run on the same file, count and options. Copies must agree
// byte for byte but for the archive's time fields.
//   PAGE=build/web/jarclone.html CLI=build/jarclone-cli CORPUS=../shared/corpus/midlets \
//     NODE_PATH=<puppeteer-core's node_modules> node tests/web/page_test.js
'use strict';
const assert = require('node:assert/strict');
const { test, before, after } = require('node:test');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const pagePath = path.resolve(process.env.PAGE);
const workerPath = path.join(path.dirname(pagePath), 'jarclone-worker.js');
const iconPath = path.join(__dirname, '..', '..', 'assets', 'icon.png');
const cli = path.resolve(process.env.CLI);
const corpus = path.resolve(process.env.CORPUS || 'missing');
const midlet = path.join(corpus, 'opentty.jar');
const haveMidlet = fs.existsSync(midlet);
const noMidlet = haveMidlet ? false : `no ${midlet}`;

let browser;
let scratch;
before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'jarclone-page-'));
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--no-sandbox'],
  });
});
after(async () => {
  await browser?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A fresh page from file://, offline, that records every request for
// anything but itself and its own blobs.
async function openPage(width = 360) {
  const page = await browser.newPage();
  await page.setViewport({ width, height: 740 });
  await page.setOfflineMode(true);
  const outside = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith('file:') || url.startsWith('blob:') || url.startsWith('data:')) {
      request.continue();
    } else {
      outside.push(url);
      request.abort();
    }
  });
  await page.goto('file://' + pagePath);
  await page.waitForFunction(() => !document.getElementById('create').disabled);
  assert.equal(await page.$eval('#status', (status) => status.textContent), 'Trạng thái: Sẵn sàng');
  return { page, outside };
}

// Runs one batch on the page; gives its status line, notes and what each link
// offers (name, class, bytes).
async function runOnPage(page, { files, count, template = '', label = false }) {
  await (await page.$('#jar')).uploadFile(...files);
  await page.type('#count', count);
  if (template) await page.type('#name', template);
  if (label) await page.click('#label');
  await page.click('#create');
  await page.waitForFunction(() => {
    const status = document.getElementById('status').textContent;
    return !document.getElementById('create').disabled && !status.startsWith('Trạng thái: Đang');
  });
  return page.evaluate(async () => {
    const read = async (a) => {
      const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
      let binary = '';
      for (const byte of bytes) binary += String.fromCharCode(byte);
      return { id: a.id, className: a.className, download: a.download, href: a.href, base64: btoa(binary) };
    };
    return {
      status: document.getElementById('status').textContent,
      notes: Array.from(document.querySelectorAll('#notes li'), (li) => li.textContent),
      links: await Promise.all(Array.from(document.querySelectorAll('#links a'), read)),
    };
  });
}

// jarclone-cli in a folder of its own with the same files: its exit status,
// its last line on standard error and the copies it wrote.
function runCli(files, count, options) {
  const folder = fs.mkdtempSync(path.join(scratch, 'cli-'));
  for (const file of files) fs.copyFileSync(file, path.join(folder, path.basename(file)));
  const run = spawnSync(cli, ['--plain', ...options, path.basename(files[0]), 'out', count], { cwd: folder });
  const out = path.join(folder, 'out');
  const written = fs.existsSync(out) ? fs.readdirSync(out).sort() : [];
  const stderr = run.stderr.toString().trim().split('\n');
  return {
    status: run.status,
    stdout: run.stdout.toString(),
    stderr,
    files: Object.fromEntries(written.map((name) => [name, fs.readFileSync(path.join(out, name))])),
  };
}

// The archive with the time and date of every local and central header set
// to zero: what two copies made at different moments must agree on.
function withoutTimes(archive) {
  const bytes = Buffer.from(archive);
  const eocd = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  assert.ok(eocd >= 0, 'no end record');
  let at = bytes.readUInt32LE(eocd + 16);
  for (let i = 0; i < bytes.readUInt16LE(eocd + 10); ++i) {
    assert.equal(bytes.readUInt32LE(at), 0x02014b50);
    bytes.fill(0, at + 12, at + 16);
    const local = bytes.readUInt32LE(at + 42);
    assert.equal(bytes.readUInt32LE(local), 0x04034b50);
    bytes.fill(0, local + 10, local + 14);
    at += 46 + bytes.readUInt16LE(at + 28) + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
  }
  return bytes;
}

// Python's zipfile as the independent reader of the bundle: its names and
// each member's bytes, base64.
function readBundle(bytes) {
  const file = path.join(scratch, `bundle-${Date.now()}.zip`);
  fs.writeFileSync(file, bytes);
  const script = 'import base64, json, sys, zipfile\n' +
    'z = zipfile.ZipFile(sys.argv[1])\n' +
    'assert z.testzip() is None\n' +
    'print(json.dumps([[i.filename, i.compress_type, base64.b64encode(z.read(i)).decode()] for i in z.infolist()]))\n';
  return JSON.parse(execFileSync('python3', ['-c', script, file]).toString());
}

// A copy of a JAR in a folder of the test's own, where a JAD may go beside it:
// the corpus is read, never written.
function ownCopy(jar) {
  const own = path.join(fs.mkdtempSync(path.join(scratch, 'own-')), path.basename(jar));
  fs.copyFileSync(jar, own);
  return own;
}

// A JAD beside the JAR that describes the suite `name`, with any other lines
// after.
function jadFor(jar, name, more = '') {
  const stem = path.basename(jar, '.jar');
  const jad = path.join(path.dirname(jar), `${stem}.jad`);
  const size = fs.statSync(jar).size;
  fs.writeFileSync(jad, `MIDlet-Name: ${name}\r\nMIDlet-Vendor: ${stem}\r\nMIDlet-Version: 1.0\r\n` +
    `MIDlet-1: ${name}, /icon.png, ${name}\r\nMIDlet-Jar-URL: ${stem}.jar\r\nMIDlet-Jar-Size: ${size}\r\n` + more);
  return jad;
}

// A small suite made with Python's zipfile in a folder of its own: each entry
// a name and its text, the manifest first.
function suite(stem, entries) {
  const jar = path.join(fs.mkdtempSync(path.join(scratch, 'suite-')), `${stem}.jar`);
  const script = 'import json, sys, zipfile\n' +
    'with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:\n' +
    '    for name, text in json.loads(sys.argv[2]):\n' +
    '        z.writestr(name, text)\n';
  execFileSync('python3', ['-c', script, jar, JSON.stringify(entries)]);
  return jar;
}

const manifest = (...lines) => ['META-INF/MANIFEST.MF', ['Manifest-Version: 1.0', ...lines, '', ''].join('\r\n')];
const classFile = ['Game.class', 'not really a class'];
const signature = [['META-INF/GAME.SF', 'Signature-Version: 1.0\r\n\r\n'], ['META-INF/GAME.RSA', 'made up']];
const named = ['MIDlet-Name: Game', 'MIDlet-Vendor: V', 'MIDlet-Version: 1.0', 'MIDlet-1: Game, /icon.png, Game'];
const claims = ['MIDlet-Push-1: socket://:5000, Game, *', 'Nokia-MIDlet-UID-1: 0xE0001234'];

// The notes under the status, as the command line words them; its last one
// names what the copies leave out of the manifest and then of the JAD.
const unsignedNote = /^Các bản sao không có chữ ký: /;
const namelessNote = /^Các bản sao không có tên riêng: /;
const claimsNote = /^Các bản sao bỏ MIDlet-Push-1, Nokia-MIDlet-UID-1, MicroEdition-Handler-1-ID của file gốc: /;

const batches = [
  { title: 'copies as the command line makes them', skip: noMidlet, files: () => [midlet], count: '3',
    options: [], notes: [] },
  { title: 'with a template, labels and the JAD', skip: noMidlet, files: () => {
      const jar = ownCopy(midlet);
      return [jar, jadFor(jar, 'OpenTTY')];
    },
    count: '+2', template: '{name} {k}', label: true, options: ['--name', '{name} {k}', '--label', '--jad'],
    notes: [] },
  { title: 'a signed suite: the copies are unsigned',
    files: () => [suite('signed', [manifest(...named), classFile, ...signature])], count: '2', options: [],
    notes: [unsignedNote] },
  { title: 'a suite without MIDlet-Name: the copies have no name of their own',
    files: () => [suite('nameless', [manifest('MIDlet-Vendor: V'), classFile])], count: '2', options: [],
    notes: [namelessNote] },
  { title: 'claims only one installed suite can hold, in the manifest and the JAD',
    files: () => {
      const jar = suite('claims', [manifest(...named, ...claims), classFile]);
      return [jar, jadFor(jar, 'Game', 'MicroEdition-Handler-1-ID: com.example.game\r\n')];
    },
    count: '2', options: ['--jad'], notes: [claimsNote] },
  { title: 'every note at once, in the command line\'s order',
    files: () => [suite('all', [manifest('MIDlet-Vendor: V', ...claims), classFile, ...signature])],
    count: '2', options: [], notes: [namelessNote, unsignedNote, /^Các bản sao bỏ MIDlet-Push-1, Nokia-MIDlet-UID-1 /] },
];

for (const batch of batches) {
  test(batch.title, { skip: batch.skip }, async () => {
    const files = batch.files();
    const stem = path.basename(files[0], '.jar');
    const { page, outside } = await openPage();
    const shown = await runOnPage(page, { ...batch, files });
    await page.close();
    const made = runCli(files, batch.count, batch.options);
    assert.equal(made.status, 0, made.stderr.join('\n'));
    const n = Number(batch.count);
    assert.equal(shown.status, `Trạng thái: Đã tạo xong ${n} file!`);
    assert.equal(made.stdout.trim().split('\n').at(-1), `Đã tạo xong ${n} file!`);
    assert.deepEqual(outside, []);
    // The notes are the command line's, each once, in its order.
    const cliNotes = made.stderr.filter((line) => line.startsWith('jarclone-cli: '))
      .map((line) => line.slice('jarclone-cli: '.length));
    assert.deepEqual(shown.notes, cliNotes);
    assert.equal(shown.notes.length, batch.notes.length, shown.notes.join('\n'));
    batch.notes.forEach((note, i) => assert.match(shown.notes[i], note));

    const copies = shown.links.filter((a) => a.className === 'copy');
    const jads = shown.links.filter((a) => a.className === 'jad');
    const withJad = files.length > 1;
    assert.deepEqual(copies.map((a) => a.download), Array.from({ length: n }, (_, i) => `${stem}-${i + 1}.jar`));
    assert.deepEqual(jads.map((a) => a.download),
                     withJad ? Array.from({ length: n }, (_, i) => `${stem}-${i + 1}.jad`) : []);
    for (const a of [...copies, ...jads]) assert.match(a.href, /^blob:/);
    assert.deepEqual(Object.keys(made.files), [...copies, ...jads].map((a) => a.download).sort());
    for (const a of copies) {
      const ours = Buffer.from(a.base64, 'base64');
      assert.ok(withoutTimes(ours).equals(withoutTimes(made.files[a.download])), `${a.download} differs`);
    }
    for (const a of jads) {
      const ours = Buffer.from(a.base64, 'base64');
      assert.ok(ours.equals(made.files[a.download]), `${a.download} differs`);
      const jar = copies.find((c) => c.download === a.download.replace(/\.jad$/, '.jar'));
      const size = Buffer.from(jar.base64, 'base64').length;
      assert.match(ours.toString(), new RegExp(`MIDlet-Jar-Size: ${size}\\r\\n`));
    }

    const bundle = shown.links.find((a) => a.id === 'download');
    assert.equal(bundle.download, `${stem}.zip`);
    const members = readBundle(Buffer.from(bundle.base64, 'base64'));
    const expected = copies.flatMap((c) => [c, ...jads.filter((j) => j.download === c.download.replace(/jar$/, 'jad'))]);
    assert.deepEqual(members.map(([name]) => name), expected.map((a) => a.download));
    for (const [i, [, method, base64]] of members.entries()) {
      assert.equal(method, 0, 'stored');
      assert.equal(base64, expected[i].base64);
    }
  });
}

// What the page refuses, it refuses with the command line's own words, and
// then offers nothing.
const refusals = [
  { title: 'a count that is not a number', count: 'abc' },
  { title: 'a count with a space', count: ' 5' },
  { title: 'a count of 0', count: '0' },
  { title: 'a template without {k}', count: '2', template: '{name}' },
  { title: 'a file that is not a ZIP archive', count: '2', notZip: true },
];
for (const refusal of refusals) {
  test(refusal.title, { skip: refusal.notZip ? false : noMidlet }, async () => {
    let file = midlet;
    if (refusal.notZip) {
      file = path.join(scratch, 'notes.jar');
      fs.writeFileSync(file, 'These are notes, not an archive.\n');
    }
    const { page } = await openPage();
    const shown = await runOnPage(page, { files: [file], count: refusal.count, template: refusal.template });
    await page.close();
    const made = runCli([file], refusal.count, refusal.template ? ['--name', refusal.template] : []);
    assert.notEqual(made.status, 0);
    assert.deepEqual(made.files, {});
    assert.deepEqual(shown.links, []);
    // The command line's last line on standard error is the page's status.
    assert.equal(shown.status, 'Trạng thái: ' + made.stderr[made.stderr.length - 1]);
  });
}

// The page on a web server at 127.0.0.1 as a phone's browser finds it there:
// with the worker beside it, or alone. The server notes every path asked for.
async function serve(withWorker) {
  const files = { '/jarclone.html': [pagePath, 'text/html'] };
  if (withWorker) files['/jarclone-worker.js'] = [workerPath, 'text/javascript'];
  const asked = [];
  const server = http.createServer((request, response) => {
    const { pathname } = new URL(request.url, 'http://127.0.0.1');
    asked.push(pathname);
    const file = files[pathname];
    if (file) {
      response.writeHead(200, { 'content-type': file[1] }).end(fs.readFileSync(file[0]));
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const stop = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return { origin: `http://127.0.0.1:${server.address().port}`, asked, stop };
}

const served = [
  { title: 'served over HTTP with its worker: it installs as an app and opens again offline', worker: true },
  { title: 'served over HTTP without its worker: it installs as an app and works as from a file', worker: false },
];
for (const how of served) {
  test(how.title, async () => {
    const server = await serve(how.worker);
    const page = await browser.newPage();
    try {
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      const outside = [];
      page.on('request', (request) => {
        const url = request.url();
        if (!url.startsWith(server.origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) outside.push(url);
      });
      const address = `${server.origin}/jarclone.html`;
      const ready = async () => {
        await page.waitForFunction(() => !document.getElementById('create').disabled);
        assert.equal(await page.$eval('#status', (status) => status.textContent), 'Trạng thái: Sẵn sàng');
      };
      await page.goto(address);
      await ready();

      // The manifest is the page's own blob, with the page's title and the
      // window's icon, and the browser finds nothing that stops an install.
      const cdp = await page.target().createCDPSession();
      const { url, errors: manifestErrors, manifest: app } = await cdp.send('Page.getAppManifest');
      assert.match(url, /^blob:/);
      assert.deepEqual(manifestErrors, []);
      assert.equal(app.name, 'Tool tạo JAR - velkaro');
      assert.equal(app.startUrl, address);
      assert.equal(app.display, 'kStandalone');
      assert.equal(app.icons.length, 1);
      const icon = app.icons[0].url.match(/^data:image\/png;base64,(.*)$/);
      assert.ok(icon, app.icons[0].url.slice(0, 40));
      assert.ok(Buffer.from(icon[1], 'base64').equals(fs.readFileSync(iconPath)), 'the icon is not the window\'s');
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

      if (how.worker) {
        const worker = await page.evaluate(async () => (await navigator.serviceWorker.ready).active.scriptURL);
        assert.equal(worker, `${server.origin}/jarclone-worker.js?page=%2Fjarclone.html`);
        // With the server gone the page comes from what the worker kept.
        await server.stop();
        await page.reload();
        await ready();
        assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
      } else {
        assert.ok(server.asked.includes('/jarclone-worker.js'), server.asked.join(' '));
        assert.deepEqual(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length), 0);
      }
      const shown = await runOnPage(page, { files: [suite('served', [manifest(...named), classFile])], count: '1' });
      assert.equal(shown.status, 'Trạng thái: Đã tạo xong 1 file!');
      assert.deepEqual(shown.links.map((a) => a.download), ['served.zip', 'served-1.jar']);
      assert.deepEqual(errors, []);
      assert.deepEqual(outside, []);
    } finally {
      await page.close();
      await server.stop();
    }
  });
}

test('the page at 360 px', { skip: !process.env.SCREENSHOT && 'no SCREENSHOT path' }, async () => {
  const { page } = await openPage(360);
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 360, `the page is ${width} px wide`);
  await page.screenshot({ path: process.env.SCREENSHOT, fullPage: true });
  await page.close();
});
