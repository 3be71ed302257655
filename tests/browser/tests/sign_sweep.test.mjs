// Every family and variant drawn from its catalog example as it is and with
// the numbers negated, shifted to cross zero, made tiny (1e-6) and huge (1e9): in
// Chromium every data mark lies on the svg, no filled mark that has area in
// the example is drawn without it, a value axis's ticks reach the data, and
// no text or coordinate reads NaN or Infinity. A number that cannot be
// negative (a slice, a flow, a radius, a duration) is named on stderr.
// KORV_SWEEP_SKIP: comma-separated case prefixes ("bar/,pie/basic/") left out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, haveModule, pythonJsonIn, moduleDir } from '../lib/harness.mjs';

// What a data mark is, by the markup: the hover-indexed elements of each
// chart's svg, unless a family's own selector is named here.
const MARKS = { default: 'svg [data-idx]' };
// Pixels a mark may reach past the svg's edge (strokes, rounding).
const EDGE = 2;
// A page past this size is a fault by itself (the numbers grew the markup).
const PAGE_BOUND = 4 << 20;
const skip = (process.env.KORV_SWEEP_SKIP || '').split(',').map((s) => s.trim()).filter(Boolean);

let browser;
let dir;
let cases;
before(async () => {
  if (!haveModule) return;
  dir = mkdtempSync(join(tmpdir(), 'korv-sweep-'));
  cases = pythonJsonIn(moduleDir, `
import json, sign_sweep_kit
print(json.dumps(sign_sweep_kit.write_pages(${JSON.stringify(dir)})))
`);
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Runs in each frame: what is wrong with the marks, axes and texts there.
function inspect({ selector, groups, refuse, edge, atRest, flatOk }) {
  const faults = [];
  let flatCount = 0, firstFlat = '';
  const bad = /\b(NaN|nan|Infinity|inf)\b/;
  const texts = [];
  const walker = document.createTreeWalker(document.body || document.documentElement, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const p = n.parentElement;
    if (p && (p.closest('script,style'))) continue;
    texts.push(n.textContent);
  }
  const shown = texts.find((t) => bad.test(t));
  if (shown) faults.push(`text "${shown.trim().slice(0, 60)}"`);
  for (const svg of document.querySelectorAll('svg')) {
    for (const el of svg.querySelectorAll('*')) {
      for (const a of el.attributes) {
        if (/NaN|Infinity/.test(a.value) && a.name !== 'data-lbl') {
          faults.push(`<${el.tagName} ${a.name}="${a.value.slice(0, 40)}">`);
          break;
        }
      }
    }
  }
  const svgs = [...document.querySelectorAll('svg')].filter((s) => !s.parentElement.closest('svg'));
  for (const svg of svgs) {
    const box = svg.getBoundingClientRect();
    if (!(box.width > 0)) continue;
    let off = 0, firstOff = '';
    for (const el of svg.querySelectorAll(selector.replace(/^svg /, ''))) {
      if (!el.getClientRects().length || getComputedStyle(el).display === 'none') continue;
      const r = el.getBoundingClientRect();
      if (r.left < box.left - edge || r.top < box.top - edge || r.right > box.right + edge ||
          r.bottom > box.bottom + edge) {
        if (!off++) firstOff = `${el.tagName}[data-idx=${el.getAttribute('data-idx')}] at ` +
          `${Math.round(r.left - box.left)},${Math.round(r.top - box.top)} ${Math.round(r.width)}x${Math.round(r.height)}` +
          ` of ${Math.round(box.width)}x${Math.round(box.height)}`;
      }
      if (refuse) continue;
      const filled = ['rect', 'circle', 'ellipse', 'polygon', 'path'].includes(el.tagName) &&
        getComputedStyle(el).fill !== 'none';
      const v = el.getAttribute('data-v');
      if (filled && (v === null || Number(v) !== 0) && (r.width < 0.5 || r.height < 0.5)) {
        if (!flatCount++) firstFlat = `${el.tagName}[data-idx=${el.getAttribute('data-idx')}] ${r.width.toFixed(1)}x${r.height.toFixed(1)}`;
      }
    }
    if (off) faults.push(`${off} mark(s) off the svg, first ${firstOff}`);
    if (refuse || !groups.length) continue;
    // Tick labels of each axis, as numbers.
    const UNIT = { k: 1e3, K: 1e3, M: 1e6, B: 1e9, G: 1e9, T: 1e12, m: 1e-3, 'µ': 1e-6, u: 1e-6, n: 1e-9 };
    const read = (t) => {
      const s = t.replace(/[\u2212\u2013]/g, '-').replace(/[,$€£%\s]/g, '');
      const m = /^(-?\d*\.?\d+(?:e[-+]?\d+)?)([kKMBGTmµun]?)$/i.exec(s);
      return m ? Number(m[1]) * (m[2] ? UNIT[m[2]] : 1) : null;
    };
    const axes = ['.zk-xt', '.zk-yt'].map((cls) => [...svg.querySelectorAll(cls)]
      .filter((e) => getComputedStyle(e).display !== 'none').map((e) => read(e.textContent.trim()))
      .filter((x) => x !== null && Number.isFinite(x)));
    const named = axes.filter((a) => a.length >= 2);
    if (!named.length) continue;
    for (const [lo, hi] of groups) {
      const covers = named.some((a) => {
        const ts = [...new Set(a)].sort((p, q) => p - q);
        if (ts.length < 2) return false;
        const step = (ts[ts.length - 1] - ts[0]) / (ts.length - 1);
        const slack = step + 1e-9 * Math.max(Math.abs(lo), Math.abs(hi));
        return ts[0] - slack <= lo && ts[ts.length - 1] + slack >= hi;
      });
      if (!covers) {
        faults.push(`no axis covers ${lo}..${hi}: ticks ${named.map((a) => `[${a.join(' ')}]`).join(' ')}`);
      }
    }
  }
  // as many as the example has are counts of 0 (in whatever order the transform puts them)
  if (flatCount > atRest && !flatOk) faults.push(`${flatCount} filled mark(s) without area, first ${firstFlat}`);
  return { faults, flatCount };
}

test('every family draws negated, zero-crossing, tiny and huge numbers as they are', { skip: !haveModule, timeout: 3600000 }, async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  let page = await context.newPage();
  const failed = {};
  // {row: {frame: count}} of marks drawn without area in the example as it is (counts of 0)
  const flatAtRest = {};
  let walked = 0;
  try {
    for (const c of cases) {
      if (skip.some((s) => c.name.startsWith(s))) continue;
      if (process.env.KORV_SWEEP_TRACE) process.stderr.write(`${c.name}\n`);
      const faults = [];
      if (c.refuse && !/^korvanth: .*\d/m.test(c.stderr)) {
        faults.push('a value it cannot draw as it is, without a word on stderr naming it');
      }
      const html = readFileSync(c.file, 'utf8');
      if (html.length > PAGE_BOUND) {
        failed[c.name] = [...faults, `a page of ${html.length} bytes`];
        continue;
      }
      const selector = MARKS[c.family] || MARKS.default;
      const row = `${c.family}/${c.variant}`;
      const walk = async () => {
        const found = [];
        await page.setContent(html, { waitUntil: 'load' });
        for (const [fi, frame] of page.frames().entries()) {
          // entry motion run to its end: the marks as they come to rest
          await frame.evaluate(() => document.getAnimations().forEach((a) => { try { a.finish(); } catch { /* endless */ } }));
          const got = await frame.evaluate(inspect, {
            selector, groups: frame === page.mainFrame() ? c.axis : [], refuse: c.refuse, edge: EDGE,
            atRest: (flatAtRest[row] || {})[fi] || 0, flatOk: c.flat_ok || c.transform === 'as_is',
          });
          found.push(...got.faults);
          if (c.transform === 'as_is') (flatAtRest[row] ||= {})[fi] = got.flatCount;
        }
        return found;
      };
      // A tab the loaded machine takes down gets a second try in a new tab;
      // a page that takes it down twice is a fault of its own.
      for (let attempt = 0; ; ++attempt) {
        try {
          faults.push(...await walk());
          break;
        } catch (e) {
          await page.close().catch(() => {});
          page = await context.newPage();
          if (attempt === 1) {
            faults.push(`the page failed: ${e.message.split('\n')[0]}`);
            break;
          }
        }
      }
      if (faults.length) failed[c.name] = faults;
      walked++;
    }
  } finally {
    await context.close();
  }
  assert.ok(walked > 1000 || skip.length, `${walked} pages walked`);
  // One line per family and transform that failed, then each page's faults.
  const byFamily = {};
  for (const name of Object.keys(failed)) {
    const [family, variant, how] = name.split('/');
    (byFamily[`${family} ${how}`] ||= []).push(variant);
  }
  const report = [...Object.entries(byFamily).map(([k, v]) => `${k}: ${v.join(' ')}`), '',
    ...Object.entries(failed).map(([k, v]) => `${k}: ${v.join('; ')}`)].join('\n');
  assert.deepEqual(failed, {}, report);
});
