// Shared helpers for the page script tests: start Chromium, open a page from
// HTML text or a file, collect script errors, and act on marks and tooltips
// the way a person would.
import { chromium } from 'playwright-core';
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, existsSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import assert from 'node:assert/strict';

const here = dirname(fileURLToPath(import.meta.url));
export const fixturesDir = resolve(here, '..', 'fixtures');

// The built module, for tests that make their pages with it.
const repoRoot = resolve(here, '..', '..', '..');
const buildDir = process.env.KORV_BUILD_DIR || join(repoRoot, 'build');
const moduleFile = 'korvanth.cpython-311-x86_64-linux-gnu.so';
export const moduleDir = join(buildDir, 'python');
export const haveModule = existsSync(join(moduleDir, moduleFile));
// The earlier build's files ('earlier', 'earlier2'), each its own korvanth.
export const earlierModuleDir = (which = 'earlier') => join(buildDir, which, 'python');
export const haveEarlierModule = (which = 'earlier') => existsSync(join(earlierModuleDir(which), moduleFile));
export const pythonKitDir = resolve(here, '..', '..', 'python');

// Runs Python code with the module of `dir` importable (and the Python test
// kits beside it) and parses the JSON it prints.
export function pythonJsonIn(dir, code, input) {
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', code], {
    input, encoding: 'utf8', maxBuffer: 256 << 20,
    env: { ...process.env, PYTHONPATH: [dir, pythonKitDir].join(':') },
  }));
}

// Runs Python code with the built module importable and parses the JSON it prints.
export function pythonJson(code, input) {
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', code], {
    input, encoding: 'utf8', maxBuffer: 256 << 20, env: { ...process.env, PYTHONPATH: moduleDir },
  }));
}

// Generated pages and script texts written by run.sh.
export const generatedDir = process.env.KORV_FIXTURE_DIR || '';

export function chromiumPath() {
  if (process.env.KORV_CHROMIUM) return process.env.KORV_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      const p = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
      if (p) return p;
    } catch { /* try the next name */ }
  }
  throw new Error('no chromium on PATH; set KORV_CHROMIUM');
}

export async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  // A loaded machine can take long to start a browser, and to load and lay
  // out a large page: every context waits up to two minutes for a navigation
  // or an element (a test's own shorter limit still holds where it sets one).
  return patient(await chromium.launch({ executablePath: chromiumPath(), headless: true, args, timeout: 120000 }));
}

// Gives every context of a browser the two-minute waits of launch(), for
// tests that launch their own with other flags.
export function patient(browser) {
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (...a) => {
    const context = await newContext(...a);
    context.setDefaultTimeout(120000);
    context.setDefaultNavigationTimeout(120000);
    return context;
  };
  browser.newPage = async (...a) => {
    const context = await browser.newContext(...a);
    const page = await context.newPage();
    // Closing the page closes its own context, as the browser's newPage does.
    page.on('close', () => { context.close().catch(() => {}); });
    return page;
  };
  return browser;
}

// Text of a generated file (script texts, fixture pages), or null.
export function generated(name) {
  if (!generatedDir) return null;
  const p = join(generatedDir, name);
  return existsSync(p) ? readFileSync(p, 'utf8') : null;
}

export function pageScriptBody() {
  const s = generated('page_script.js');
  if (s === null) throw new Error('page_script.js missing: run tests/browser/run.sh');
  return s;
}

export function legendScript() {
  const s = generated('legend_placement.js');
  if (s === null) throw new Error('legend_placement.js missing: run tests/browser/run.sh');
  return s;
}

// The tooltip and panel rules the script's visible states depend on.
const PAGE_CSS = '#zk-tip{position:absolute;z-index:999999;pointer-events:none;opacity:0;' +
  'background:#0b0e18;color:#f1f5f9;font-size:13px;min-width:160px;max-width:340px;overflow:hidden}' +
  '#zk-tip.zk-vis{opacity:1}' +
  '#zk-tip.zk-pin .zk-nav-btn:not(.zk-nav-dis),#zk-tip.zk-pin video,#zk-tip.zk-pin a,#zk-tip.zk-pin button{pointer-events:auto}' +
  '.zk-nav{display:flex;justify-content:space-between}.zk-nav-dis{opacity:.25;pointer-events:none}' +
  '.zk-cpanel{position:absolute;bottom:10px;left:50%;display:none}' +
  'body{margin:0;display:flex;justify-content:center;padding:0}';

// One chart as the page tail writes it: wrapper, svg, overlay, panel and the
// script opened with the wrapper id and the hover data.
export function chartMarkup({ id = 1, svg, hover = [] }) {
  const json = typeof hover === 'string' ? hover : JSON.stringify(hover)
    .replace(/</g, '\\u003c').replace(/>/g, '\\u003e').replace(/&/g, '\\u0026');
  return `<div id="zkp${id}" style="position:relative;display:inline-block;border-radius:12px;overflow:hidden;box-shadow:0 2px 8px rgba(0,0,0,.07),0 0 0 1px rgba(0,0,0,.04)">` +
    svg +
    '<div class="zk-sel-ov" style="display:none"></div><div class="zk-cpanel"></div>' +
    "<script>(function(){\nvar wrap=document.getElementById('zkp" + id +
    "');if(!wrap)return;wrap.removeAttribute('id');\nvar svg=wrap.querySelector('svg');if(!svg)return;var data=" +
    json + pageScriptBody() + '</div>';
}

// A whole page around one or more charts; `legend` adds the legend placement
// script with that position word the way the option decorations do (null:
// the script without a position).
export function chartPage({ title = 'Fixture', charts, legend, extraHead = '', extraBody = '' }) {
  let body = charts.map(chartMarkup).join('');
  let tail = extraBody;
  if (legend !== undefined) {
    const pos = legend === null ? '' : 'window.__zk_legend_pos__=' + JSON.stringify(legend) + ';';
    tail += '<script>' + pos + legendScript() + ';</script>';
  }
  return '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>' + title +
    '</title><style>' + PAGE_CSS + '</style>' + extraHead + '</head><body><div role="main">' +
    body + '</div>' + tail + '</body></html>';
}

// Opens a page from { html } or { file }; collects page errors and console
// errors into `errors`.
export async function openPage(browser, { html, file, viewport = { width: 1000, height: 700 } }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  if (file) await page.goto(pathToFileURL(resolve(file)).href);
  else await page.setContent(html, { waitUntil: 'load' });
  await settle(page);
  return { page, errors, close: () => context.close() };
}

// Waits until entry animations and transitions have run out.
export async function settle(page) {
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
}

// Loads each page of { name: html } in one tab; gives { name: [errors] } for
// the pages that raised script errors.
export async function pageErrors(browser, pages, viewport = { width: 1000, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  let errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  const failed = {};
  for (const [name, html] of Object.entries(pages)) {
    errors = [];
    await page.setContent(html, { waitUntil: 'load' });
    await settle(page);
    // and what the load handlers put off to the next frames
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    if (errors.length) failed[name] = errors;
  }
  await context.close();
  return failed;
}

export function assertNoErrors(errors) {
  assert.deepEqual(errors, [], 'the page raised script errors');
}

// A viewport point that lands on the mark: the box centre when the mark is
// the topmost hover mark there, else (a ring sector's centre lies outside
// it, another mark may cover it) the nearest point of the box or of the
// mark's outline where it is, else one where it is at least under the
// pointer.
// `wait`: how long a mark still in its entrance (a loaded machine draws it
// late) is asked again for a point.
export async function pointOnMark(page, selector, { wait = 15000 } = {}) {
  const started = Date.now();
  let p = null;
  while (!(p = await findPointOnMark(page, selector)) && Date.now() - started < wait) await page.waitForTimeout(100);
  assert.ok(p, `no point of ${selector} takes the pointer`);
  return p;
}

// A point where the page's ordinal-th data mark is the topmost data mark
// under the pointer, or null where it is drawn under others everywhere.
export async function topmostPointOnMark(page, ordinal) {
  const at = await pointOnMark(page, `[data-idx] >> nth=${ordinal}`, { wait: 0 }).catch(() => null);
  const topmost = at && await page.evaluate(({ x, y, k }) => {
    const el = document.querySelectorAll('[data-idx]')[k];
    for (const h of document.elementsFromPoint(x, y)) {
      const m = h.closest('[data-idx]');
      if (m) return m === el;
    }
    return false;
  }, { ...at, k: ordinal });
  return topmost ? at : null;
}

function findPointOnMark(page, selector) {
  return page.locator(selector).first().evaluate((el) => {
    const tip = document.getElementById('zk-tip');
    const own = el.closest('[data-idx]');
    const r = el.getBoundingClientRect();
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    // 0: not under the pointer, 1: under another mark, 2: the topmost mark.
    const rank = (x, y) => {
      let first = true;
      for (const h of document.elementsFromPoint(x, y)) {
        if (tip && tip.contains(h)) continue;
        const m = h.closest('[data-idx]');
        if (!m) continue;
        if (m === own || el.contains(m)) return first ? 2 : 1;
        first = false;
      }
      return 0;
    };
    // Whole pixels, as the pointer lands; a point counts as the mark's when
    // its neighbours are too, so an edge or rounding cannot tip it off.
    const solid = (q) => [[0, 0], [-2, 0], [2, 0], [0, -2], [0, 2]]
      .reduce((k, [dx, dy]) => Math.min(k, rank(q.x + dx, q.y + dy)), 2);
    const centre = { x: Math.round(cx), y: Math.round(cy) };
    const atCentre = solid(centre);
    if (atCentre === 2) return centre;
    const n = 24, pts = [];
    for (let i = 0; i <= n; ++i)
      for (let j = 0; j <= n; ++j) pts.push({ x: r.left + (r.width * i) / n, y: r.top + (r.height * j) / n });
    pts.sort((a, b) => Math.hypot(a.x - cx, a.y - cy) - Math.hypot(b.x - cx, b.y - cy));
    // Thin strokes fall between grid points: walk the outlines too.
    const shapes = [el, ...el.querySelectorAll('*')].filter((g) => g instanceof SVGGeometryElement).slice(0, 32);
    for (const g of shapes) {
      const m = g.getScreenCTM();
      let len = 0;
      try { len = g.getTotalLength(); } catch { continue; }
      if (!m || !(len > 0)) continue;
      for (let k = 0; k < 64; ++k) {
        const q = g.getPointAtLength((len * (k + 0.5)) / 64);
        pts.push({ x: m.a * q.x + m.c * q.y + m.e, y: m.b * q.x + m.d * q.y + m.f });
      }
    }
    let under = atCentre ? centre : null, loose = null;
    for (const p of pts) {
      const q = { x: Math.round(p.x), y: Math.round(p.y) };
      const k = solid(q);
      if (k === 2) return q;
      if (k === 1 && !under) under = q;
      if (!loose && rank(q.x, q.y) > 0) loose = q;
    }
    return under || loose;
  });
}

// Moves like a hand does, in small steps, so every mark on the way is
// passed over (tooltip_reach.test.mjs makes the quick jumps).
async function glide(page, p) {
  const from = page.__korvMouse || { x: 0, y: 0 };
  const steps = Math.max(1, Math.ceil(Math.hypot(p.x - from.x, p.y - from.y) / 8));
  await page.mouse.move(p.x, p.y, { steps });
  page.__korvMouse = p;
}

// The card's place once it has slid in (.15 s): measured mid-slide, a loaded
// machine sees it up to 6 px off.
export function tipBox(page) {
  return page.evaluate(async () => {
    const t = document.getElementById('zk-tip');
    await Promise.all(t.getAnimations().map((a) => a.finished));
    const r = t.getBoundingClientRect();
    return { events: getComputedStyle(t).pointerEvents, left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });
}

// The pointer's place on vertex k of the page's line, in viewport pixels.
export function onVertex(page, k) {
  return page.evaluate((k) => {
    const pl = document.querySelector('polyline[data-pts]');
    const q = new DOMPoint(pl.points.getItem(k).x, pl.points.getItem(k).y).matrixTransform(pl.getScreenCTM());
    return { x: Math.round(q.x), y: Math.round(q.y) };
  }, k);
}

export async function hoverMark(page, selector) {
  const p = await pointOnMark(page, selector);
  await glide(page, p);
  return p;
}

// A point inside the mark (its bounding-box centre may lie outside a curved
// shape) where the mark is the topmost data mark; then the pointer glides there.
export async function hoverInside(page, selector) {
  const p = await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const svg = el.ownerSVGElement;
    const m = svg.getScreenCTM();
    const shapes = [el, ...el.querySelectorAll('path,polyline,rect,line')];
    const b = el.getBBox();
    const cand = [];
    for (let i = 0; i <= 20; i++) for (let j = 0; j <= 20; j++) cand.push([i / 20, j / 20]);
    cand.sort((u, v) => Math.hypot(u[0] - 0.5, u[1] - 0.5) - Math.hypot(v[0] - 0.5, v[1] - 0.5));
    for (const [fx, fy] of cand) {
      const pt = svg.createSVGPoint();
      pt.x = b.x + fx * b.width;
      pt.y = b.y + fy * b.height;
      const inside = shapes.some((s) => s.isPointInFill && (s.getAttribute('fill') && s.getAttribute('fill') !== 'none' ? s.isPointInFill(pt) : s.isPointInStroke(pt)));
      if (!inside) continue;
      const q = pt.matrixTransform(m);
      q.x = Math.round(q.x);  // pointer events land on whole pixels
      q.y = Math.round(q.y);
      const hit = document.elementsFromPoint(q.x, q.y).find((e) => e.closest && e.closest('[data-idx]'));
      if (hit && hit.closest('[data-idx]') === el) return { x: q.x, y: q.y };
    }
    return null;
  }, selector);
  if (!p) throw new Error(`no point inside ${selector}`);
  await page.mouse.move(p.x - 25, p.y - 25);
  await page.mouse.move(p.x, p.y, { steps: 5 });
}

// Hovers the first mark of every data-idx in the page's svg, in document
// order, from a pointer rested outside the marks; gives [idx, titles] for
// each: the titles the card offers there, the topmost mark's first and the
// marks under it through the card's navigator; [] when no card shows.
export async function hoverEachMark(page) {
  const ids = await page.evaluate(() => [...new Set([...document.querySelectorAll('svg [data-idx]')]
    .map((e) => e.getAttribute('data-idx')))]);
  const seen = [];
  for (const i of ids) {
    // With the card hidden at rest there is no card to land on: plain jumps.
    await page.mouse.move(1, 1);
    const p = await pointOnMark(page, `svg [data-idx="${i}"]`);
    await page.mouse.move(p.x, p.y);
    page.__korvMouse = p;
    seen.push([i, (await offeredCards(page)).map((c) => c.title)]);
  }
  return seen;
}

// The cards the shown card offers (its own and those its navigator steps
// to), topmost mark's first.
export async function offeredCards(page) {
  const out = [];
  let card = await tooltipCard(page);
  const n = card && card.counter ? parseInt(card.counter.split('/')[1], 10) : 1;
  for (let k = 0; card && k < n; ++k) {
    out.push(card);
    if (k + 1 < n) {
      await page.evaluate(() => document.querySelector('#zk-tip .zk-nav-btn[data-d="1"]').click());
      card = await tooltipCard(page);
    }
  }
  return out;
}

// Hovers every mark (hoverEachMark): there are `count` data-idx values and
// each card shows first the slot titled titleOf(idx).
export async function assertOwnTooltips(page, label, count, titleOf) {
  const seen = await hoverEachMark(page);
  assert.equal(seen.length, count, label);
  for (const [i, titles] of seen) assert.equal(titles[0], titleOf(+i), `${label} ${i}`);
}

export async function clickMark(page, selector) {
  const p = await pointOnMark(page, selector);
  await glide(page, p);
  await page.mouse.down();
  await page.mouse.up();
  return p;
}

// Visible tooltip text (rows joined by new lines), or null when hidden.
export async function tooltipText(page) {
  return page.evaluate(() => {
    const t = document.getElementById('zk-tip');
    return t && t.classList.contains('zk-vis') ? t.innerText : null;
  });
}

// The visible tooltip card as data: title, rows and navigator counter.
export async function tooltipCard(page) {
  return page.evaluate(() => {
    const t = document.getElementById('zk-tip');
    if (!t || !t.classList.contains('zk-vis')) return null;
    const head = t.querySelector('.zk-head');
    const ctr = t.querySelector('.zk-nav-ctr');
    return {
      title: head ? head.textContent : null,
      rows: [...t.querySelectorAll('.zk-row')].map((r) => [
        r.querySelector('.zk-key').textContent, r.querySelector('.zk-val').textContent]),
      counter: ctr ? ctr.textContent : null,
    };
  });
}

// Drags a rubber band between two page points.
export async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 3 });
  await page.mouse.move(to.x, to.y, { steps: 3 });
  await page.mouse.up();
}

// Viewport coordinates (what the mouse takes) of an svg user-space point.
export async function svgPoint(page, x, y, svgSelector = 'svg') {
  return page.evaluate(({ x, y, sel }) => {
    const svg = document.querySelector(sel);
    const p = svg.createSVGPoint(); p.x = x; p.y = y;
    const q = p.matrixTransform(svg.getScreenCTM());
    return { x: q.x, y: q.y };
  }, { x, y, sel: svgSelector });
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Serves an App: runs Python code that prints its port and serves, opens its
// page in a browser and calls fn(page, { child, errors, browser, url }), then
// ends both.
// Script errors and failed loads (but the browser's own favicon request,
// answered 404 like any unregistered path) are collected in errors.
export async function withServedApp(code, wait, fn) {
  const child = spawn('/usr/bin/python3', ['-c', code], { env: { ...process.env, PYTHONPATH: moduleDir } });
  try {
    const port = await new Promise((res, rej) => {
      child.stdout.once('data', (d) => res(Number(String(d).trim())));
      child.once('exit', (c) => rej(new Error('app exited ' + c)));
    });
    const browser = await launch();
    try {
      const page = await browser.newPage();
      page.setDefaultTimeout(wait);
      const errors = [];
      page.on('pageerror', (e) => errors.push(String(e)));
      page.on('console', (m) => {
        if (m.type() === 'error' && !m.location().url.endsWith('/favicon.ico')) errors.push(m.text());
      });
      const url = `http://127.0.0.1:${port}/`;
      await page.goto(url);
      await fn(page, { child, errors, browser, url });
    } finally {
      await browser.close();
    }
  } finally {
    child.kill('SIGKILL');
  }
}

// The frame that shows the page (a chart's) in an App output's region.
export async function regionFrame(page, id) {
  const el = await page.waitForSelector(`#${id}-wrap > iframe.zk-frame`);
  return el.contentFrame();
}

// A frame seen as a page by the pointer and tooltip helpers above: marks are
// looked up in the frame, and the pointer, moved in the page, is shifted by
// the frame's place in the viewport.
export function framedView(page, frame) {
  const shift = async () => {
    const box = await (await frame.frameElement()).boundingBox();
    return { x: box.x, y: box.y };
  };
  return {
    locator: (s) => frame.locator(s),
    evaluate: (f, a) => frame.evaluate(f, a),
    mouse: {
      move: async (x, y, o) => { const d = await shift(); await page.mouse.move(x + d.x, y + d.y, o); },
      down: (o) => page.mouse.down(o),
      up: (o) => page.mouse.up(o),
    },
  };
}
