// A page of many marks answers as soon as it has loaded. Ten thousand bars
// of digits pixels (crossing 0) draw still: the tab answers a trivial call
// within a second of its load event, nothing animates, and the marks still
// take the pointer, the keyboard and focus as on a small page. The bound
// grows with the machine's own lag, measured on a small page in the same
// browser, so that a loaded machine does not fail it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, haveModule, pythonJson, assertNoErrors, hoverMark, tooltipCard } from '../lib/harness.mjs';

const N = 10000;

function makePages() {
  return pythonJson(`
import json, korvanth
from sklearn.datasets import load_digits
v = [float(x) - 8 for x in load_digits().data.ravel()[:${N}]]
big = korvanth._korv_call("bar", json.dumps({"labels": [str(i) for i in range(${N})], "values": v}))
small = korvanth._korv_call("bar", json.dumps({"labels": [str(i) for i in range(10)], "values": v[:10]}))
print(json.dumps({"big": big, "small": small}))
`);
}

let browser;
let dir;
let files;
before(async () => {
  if (!haveModule) return;
  const pages = makePages();
  dir = mkdtempSync(join(tmpdir(), 'korv-big-pages-'));
  files = {};
  for (const [name, html] of Object.entries(pages)) {
    files[name] = join(dir, `${name}.html`);
    writeFileSync(files[name], html);
  }
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Opens a file in a fresh tab; `ms` is how long after its load event the tab
// first answers a trivial call, on the page's own clock.
async function open(name) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(pathToFileURL(files[name]).href, { waitUntil: 'load' });
  const ms = await page.evaluate(() => performance.now() - performance.getEntriesByType('navigation')[0].loadEventEnd);
  return { page, errors, ms, close: () => context.close() };
}

test(`${N} bars answer within a second of their load event`, { skip: !haveModule, timeout: 600000 }, async () => {
  // The machine's lag: the slowest of three small pages.
  let lag = 0;
  for (let k = 0; k < 3; ++k) {
    const s = await open('small');
    lag = Math.max(lag, s.ms);
    await s.close();
  }
  const big = await open('big');
  try {
    const bound = 1000 + 20 * lag;
    assert.ok(big.ms <= bound, `answered ${big.ms.toFixed(0)} ms after its load event (bound ${bound.toFixed(0)} ms)`);
    const state = await big.page.evaluate(() => ({
      marks: document.querySelectorAll('svg [data-idx]').length,
      moving: document.getAnimations().filter((a) => a.effect && a.effect.target && a.effect.target.matches('[data-idx]')).length,
      faint: [...document.querySelectorAll('svg rect[data-idx]')].filter((el) => getComputedStyle(el).opacity !== '1').length,
      labels: document.querySelectorAll('svg .zk-xt').length,
    }));
    assert.equal(state.marks, N);
    assert.equal(state.moving, 0, 'no mark animates');
    assert.equal(state.faint, 0, 'every mark stands in its final state');
    assert.ok(state.labels >= 10 && state.labels <= 60, `${state.labels} category labels`);
    assertNoErrors(big.errors);
  } finally {
    await big.close();
  }
});

test(`${N} still bars take the pointer, the keyboard and focus`, { skip: !haveModule, timeout: 600000 }, async () => {
  const big = await open('big');
  const { page } = big;
  try {
    // a hover shows the card of a bar under the pointer
    await hoverMark(page, 'svg rect[data-idx="5000"]');
    const card = await tooltipCard(page);
    assert.ok(card && /^\d+$/.test(card.title), JSON.stringify(card));
    // one tab stop; a mark takes its role and label when focus reaches it
    const before = await page.evaluate(() => ({
      stops: document.querySelectorAll('svg [tabindex="0"]').length,
      labelled: document.querySelectorAll('svg [aria-label]').length,
    }));
    assert.deepEqual(before, { stops: 1, labelled: 1 });
    await page.evaluate(() => document.querySelector('svg [data-idx]').focus());
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const focused = await page.evaluate(() => {
      const el = document.activeElement;
      return { idx: el.getAttribute('data-idx'), role: el.getAttribute('role'), label: el.getAttribute('aria-label'),
        own: `${el.getAttribute('data-lbl')} ${el.getAttribute('data-v')}`,
        stops: document.querySelectorAll('svg [tabindex="0"]').length };
    });
    assert.deepEqual(focused, { idx: '2', role: 'img', label: focused.own, own: focused.own, stops: 1 });
    assert.equal((await tooltipCard(page)).title, '2', 'focus shows the card');
    await page.keyboard.press('End');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-idx')), String(N - 1));
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-idx')), '0', 'wraps round');
    await page.evaluate(() => document.activeElement.blur());
    assert.equal(await tooltipCard(page), null, 'blur hides the card');
    assertNoErrors(big.errors);
  } finally {
    await big.close();
  }
});
