// Catalog rows grown to many distinct items, opened as a reader opens them:
// the page loads, and a click at the middle of its plot is answered. Shared
// by the load sweep and its bench.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { moduleDir, pythonJsonIn, pythonKitDir } from './harness.mjs';
import { tabs } from './tabs.mjs';

// What a browser draws in a few seconds: past this a page draws on a canvas
// or cuts what it holds and says so (the engine's page budget, with the
// tenth of slack its estimate takes).
export const PAGE_MOST = Math.floor((8 << 20) * 1.1);

// How long after its navigation a page may answer a click at its plot: a
// few seconds, and more on a machine whose small pages are slow to answer
// (`lag`, ms, as lagOf measures it).
export const answerBound = (lag) => 5000 + 20 * lag;

// A small page, the yardstick a grown page's answer is measured against, and
// the catalog's rows, from a build's module.
export const SMALL_PAGE_PY = `
import json, sys, catalog_kit, korvanth
call, payload = catalog_kit.demo_call("bar", "basic")
print(json.dumps(korvanth._korv_call(call, json.dumps(payload))))
`;
export const CATALOG_ROWS_PY = `
import json, catalog_kit
print(json.dumps(["%s/%s" % r for r in catalog_kit.rows()]))
`;

// {"family/variant": {file, bytes, canvas, payload, err} or {error}} of the
// rows named (every catalog row where null), written into `dir` by the
// module of `pyDir`; with `spread`, grown as the far growth sweeps grow
// them; with `canvasOnly`, only pages that hold a canvas are written (the
// others' file is null).
export function writeGrown(dir, { rows = null, items = 10000, extra = null, pyDir = moduleDir, spread = false,
  canvasOnly = false } = {}) {
  const out = execFileSync('/usr/bin/python3', [`${pythonKitDir}/grown_page_kit.py`], {
    input: JSON.stringify({ dir, items, rows, extra, spread, canvas_only: canvasOnly }), encoding: 'utf8', maxBuffer: 64 << 20,
    env: { ...process.env, PYTHONPATH: [pyDir, pythonKitDir].join(':') },
  });
  return JSON.parse(out);
}

// The middle of what the page draws its plot in (its largest svg, canvas,
// frame or 3D view), inside the viewport.
function plotPoint() {
  let best = null, area = 0;
  for (const el of document.querySelectorAll('svg, canvas, iframe, .c3w')) {
    if (el.ownerSVGElement) continue;
    const r = el.getBoundingClientRect();
    const w = Math.min(r.right, innerWidth) - Math.max(r.left, 0), h = Math.min(r.bottom, innerHeight) - Math.max(r.top, 0);
    if (w > 0 && h > 0 && w * h > area) {
      area = w * h;
      best = { x: Math.round(Math.max(r.left, 0) + w / 2), y: Math.round(Math.max(r.top, 0) + h / 2) };
    }
  }
  return best;
}

// A sweep's pages: for each [build, pyDir, rows] the grown pages of its rows
// written into a folder of its own under a new temporary folder, the small
// page beside them, and a browser whose pages wait `timeout` ms each.
// Gives {pages: [{build, row, file, ...}], small, browser, close}; close()
// ends the browser and removes the folder.
export async function setUpGrown(prefix, builds, { items, timeout }) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  const pages = [];
  let browser = null;
  const close = async () => {
    if (browser) await browser.close();
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    for (const [build, pyDir, rows] of builds) {
      const out = join(dir, build);
      mkdirSync(out);
      const made = writeGrown(out, { rows, items, pyDir });
      for (const [row, p] of Object.entries(made)) pages.push({ build, row, ...p });
    }
    const small = join(dir, 'small.html');
    writeFileSync(small, pythonJsonIn(moduleDir, SMALL_PAGE_PY));
    browser = await tabs(timeout);
    return { pages, small, browser, close };
  } catch (e) {
    await close();
    throw e;
  }
}

// Opens a page file in a tab of tabs() and clicks the middle of its plot: on
// the page's own clock from its navigation, when its load event ended, when
// it first answered after that and when it had answered the click (a frame
// drawn after the click's handlers ran); the script errors it raised.
// With `also`, also(page, step) runs in the same tab after the click and
// its answer is given as `also`.
export function openAndClick(browser, file, also = null) {
  return browser.once(async (page, step) => {
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await step(page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 0 }), 'load');
    const load = await step(page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd), 'load time');
    const answer = await step(page.evaluate(() => performance.now()), 'first answer');
    const at = await step(page.evaluate(plotPoint), 'plot box');
    if (!at) throw new Error('no plot on the page');
    await step(page.mouse.move(at.x, at.y), 'pointer move');
    await step(page.mouse.down(), 'click');
    await step(page.mouse.up(), 'click');
    const click = await step(page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now()), 0)))),
      'answer to the click');
    return { load, answer, click, errors, also: also ? await also(page, step) : undefined };
  });
}

// The machine's lag: the slowest click answer of three opens of a small page
// file, in ms from its navigation.
export async function lagOf(browser, file) {
  let lag = 0;
  for (let k = 0; k < 3; ++k) {
    const got = await openAndClick(browser, file);
    if (got.failed) throw new Error(`the small page did not answer: ${got.failed}`);
    lag = Math.max(lag, got.click);
  }
  return lag;
}

// Runs in a frame: its data marks, those of them whose box passes their
// svg's by more than 2 px, and a viewport point (in the frame) of one mark
// drawn where it is the topmost element, with its label.
function marksOfFrame() {
  let marks = 0, outside = 0, pick = null;
  for (const svg of document.querySelectorAll('svg')) {
    if (svg.ownerSVGElement) continue;
    const b = svg.getBoundingClientRect();
    for (const el of svg.querySelectorAll('[data-idx]')) {
      const r = el.getBoundingClientRect();
      if (!(r.width > 0 || r.height > 0)) continue;
      marks += 1;
      if (r.left < b.left - 2 || r.top < b.top - 2 || r.right > b.right + 2 || r.bottom > b.bottom + 2) outside += 1;
      if (pick || r.right < 0 || r.bottom < 0 || r.left > innerWidth || r.top > innerHeight) continue;
      // points of its box, and along its outline (a line's box holds little of it)
      const at = [[0.5, 0.5], [0.3, 0.5], [0.7, 0.5], [0.5, 0.3], [0.5, 0.7]].map(([fx, fy]) => [r.left + r.width * fx, r.top + r.height * fy]);
      const m = el.getScreenCTM && el.getScreenCTM();
      let len = 0;
      try { len = el.getTotalLength(); } catch { /* no outline */ }
      for (let k = 0; m && len > 0 && k < 16; ++k) {
        const q = el.getPointAtLength((len * (k + 0.5)) / 16);
        at.push([m.a * q.x + m.c * q.y + m.e, m.b * q.x + m.d * q.y + m.f]);
      }
      for (const [px, py] of at) {
        const x = Math.round(px), y = Math.round(py);
        const top = document.elementFromPoint(x, y);
        if (top && top.closest('[data-idx]') === el) {
          pick = { x, y, label: el.getAttribute('data-lbl') };
          break;
        }
      }
    }
  }
  return { marks, outside, pick };
}

// What a page that drew less still shows right: in each of its frames, its
// marks inside their svg, and a card for a mark under the pointer. Gives
// { marks, outside, card } (card: the title the hovered mark's card shows,
// or null; no card is looked for on a page of no marks).
export async function shownRight(page, step) {
  let marks = 0, outside = 0, hover = null;
  for (const frame of page.frames()) {
    const got = await step(frame.evaluate(marksOfFrame), 'marks');
    marks += got.marks;
    outside += got.outside;
    if (!hover && got.pick) hover = { frame, ...got.pick };
  }
  if (!hover) return { marks, outside, card: null };
  let dx = 0, dy = 0;
  if (hover.frame !== page.mainFrame()) {
    const box = await step((await hover.frame.frameElement()).boundingBox(), 'frame box');
    dx = box.x;
    dy = box.y;
  }
  // (the click may have pinned a card)
  await step(page.keyboard.press('Escape'), 'unpin');
  await step(page.mouse.move(hover.x + dx - 6, hover.y + dy - 6), 'pointer move');
  await step(page.mouse.move(hover.x + dx, hover.y + dy, { steps: 3 }), 'pointer move');
  const card = await step(hover.frame.evaluate(() => new Promise((r) => requestAnimationFrame(() => {
    const t = document.getElementById('zk-tip');
    const head = t && t.classList.contains('zk-vis') && t.querySelector('.zk-head');
    r(head ? head.textContent : null);
  }))), 'the card');
  return { marks, outside, card, label: hover.label };
}
