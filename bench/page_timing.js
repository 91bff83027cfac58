// Times the page's batch in headless Chromium: 1 copy and N copies of one
// JAR, each from a press of the button to the final message, R runs each in
// turns, medians. What a copy after the first costs is (N copies - 1 copy) /
// (N - 1), set against the first.
//   PAGE=build/web/jarclone.html JAR=../shared/corpus/midlets/opentty.jar [COUNT=200] [RUNS=5] \
//     NODE_PATH=<puppeteer-core's node_modules> node bench/page_timing.js
'use strict';
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const pagePath = path.resolve(process.env.PAGE);
const jar = path.resolve(process.env.JAR);
const count = Number(process.env.COUNT || 200);
const runs = Number(process.env.RUNS || 5);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// One batch of `copies` on a fresh page; its time in milliseconds.
async function timeBatch(browser, copies) {
  const page = await browser.newPage();
  await page.setOfflineMode(true);
  await page.goto('file://' + pagePath);
  await page.waitForFunction(() => !document.getElementById('create').disabled);
  await (await page.$('#jar')).uploadFile(jar);
  await page.type('#count', String(copies));
  const started = await page.evaluate(() => performance.now());
  await page.click('#create');
  await page.waitForFunction(() => {
    const status = document.getElementById('status').textContent;
    return !document.getElementById('create').disabled && !status.startsWith('Trạng thái: Đang');
  }, { polling: 'mutation', timeout: 600000 });
  const ended = await page.evaluate(() => performance.now());
  const status = await page.$eval('#status', (s) => s.textContent);
  await page.close();
  if (!status.includes('Đã tạo xong')) throw new Error('the batch ended with: ' + status);
  return ended - started;
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless=new', '--no-sandbox'],
  });
  const one = [];
  const many = [];
  try {
    for (let run = 0; run < runs; ++run) {
      one.push(await timeBatch(browser, 1));
      many.push(await timeBatch(browser, count));
    }
  } finally {
    await browser.close();
  }
  const first = median(one);
  const all = median(many);
  const later = (all - first) / (count - 1);
  console.log(`${path.basename(jar)}: 1 copy ${first.toFixed(1)} ms, ${count} copies ${all.toFixed(1)} ms ` +
              `(runs: ${one.map((t) => t.toFixed(0)).join(' ')} | ${many.map((t) => t.toFixed(0)).join(' ')})`);
  console.log(`each copy after the first: ${later.toFixed(2)} ms, ${(later / first).toFixed(3)} of the first`);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
