// Every family and variant drawn from its catalog example as it is and with
// the numbers negated, shifted to cross zero, made tiny (1e-6), huge (1e9)
// and scaled to 1e308, and long point sets drawn on a canvas: in Chromium
// every data mark lies on the svg, no filled mark that has area in the
// example is drawn without it, a value axis's ticks reach the data, every
// value tick label lies inside its svg or canvas, no two value ticks of one
// axis read the same (but for the two halves of a mirrored axis), and no text or coordinate reads NaN or Infinity. A number
// that cannot be negative (a slice, a flow, a radius, a duration) is named
// on stderr.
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

// Tick labels as numbers, with the suffixes the axes write; null for a text
// that is no number (a category).
function tickReader() {
  const UNIT = { k: 1e3, K: 1e3, M: 1e6, B: 1e9, G: 1e9, T: 1e12, m: 1e-3, 'µ': 1e-6, u: 1e-6, n: 1e-9 };
  return (t) => {
    const s = t.replace(/[\u2212\u2013]/g, '-').replace(/[,$€£%\s]/g, '');
    const m = /^(-?\d*\.?\d+(?:e[-+]?\d+)?)([kKMBGTmµun]?)$/i.exec(s);
    return m ? Number(m[1]) * (m[2] ? UNIT[m[2]] : 1) : null;
  };
}

// Records every text a canvas draws (where, how aligned, how wide) so the
// walk can check the canvas tick labels; a redraw of the same text at the
// same place is one label.
function recordCanvasTexts() {
  const fill = CanvasRenderingContext2D.prototype.fillText;
  const seen = new Map();
  window.__zkCanvasTexts = [];
  CanvasRenderingContext2D.prototype.fillText = function (t, x, y) {
    const m = this.getTransform();
    const key = `${t}|${x}|${y}|${m.e}|${m.f}`;
    if (!seen.has(key) && m.a === 1 && m.b === 0 && m.c === 0 && m.d === 1) {
      seen.set(key, 1);
      const w = this.measureText(String(t)).width;
      const a = this.textAlign;
      const left = x + m.e - (a === 'center' ? w / 2 : a === 'right' || a === 'end' ? w : 0);
      window.__zkCanvasTexts.push({ canvas: this.canvas, text: String(t), left, right: left + w,
        top: y + m.f - 9, bottom: y + m.f + 2, x: x + m.e, y: y + m.f, align: a });
    }
    return fill.apply(this, arguments);
  };
}

// Runs in each frame: what is wrong with the marks, axes and texts there.
function inspect({ selector, groups, refuse, edge, atRest, flatOk, reader, mirrored }) {
  const faults = [];
  const read = new Function(`return (${reader})()`)();
  // Value ticks as [[value, ...] per axis]: texts that read as numbers,
  // grouped by the line they stand on (one axis: a column of right-aligned
  // labels, a row of centred ones); two of one axis must not read the same.
  const axesOf = (labels, where) => {
    const byLine = new Map();
    for (const l of labels) {
      const v = read(l.text);
      if (v === null || !Number.isFinite(v)) continue;
      const key = `${l.axis}|${Math.round(l.line)}`;
      if (!byLine.has(key)) byLine.set(key, []);
      byLine.get(key).push([l.text, v]);
    }
    const out = [];
    for (const [key, ticks] of byLine) {
      const texts = ticks.map((t) => t[0]);
      const count = (t) => texts.filter((u) => u === t).length;
      const twice = texts.filter((t) => count(t) > (mirrored ? 2 : 1));
      if (twice.length && ticks.length >= 2) faults.push(`${where} ticks of one axis read the same: ${texts.join(' ')}`);
      out.push(ticks.map((t) => t[1]));
    }
    return out;
  };
  const coverage = (named, where) => {
    for (const [lo, hi] of groups) {
      const covers = named.some((a) => {
        const ts = [...new Set(a)].sort((p, q) => p - q);
        if (ts.length < 2) return false;
        const step = (ts[ts.length - 1] - ts[0]) / (ts.length - 1);
        const slack = step + 1e-9 * Math.max(Math.abs(lo), Math.abs(hi));
        return ts[0] - slack <= lo && ts[ts.length - 1] + slack >= hi;
      });
      if (!covers) {
        faults.push(`no ${where} axis covers ${lo}..${hi}: ticks ${named.map((a) => `[${a.join(' ')}]`).join(' ')}`);
      }
    }
  };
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
    // Value tick labels: inside the svg, and those of one axis distinct.
    const labels = [];
    let outside = 0, firstOutside = '';
    for (const el of svg.querySelectorAll('.zk-xt, .zk-yt')) {
      if (!el.getClientRects().length) continue;
      const cs = getComputedStyle(el);
      if (cs.display === 'none' || cs.visibility === 'hidden') continue;
      const r = el.getBoundingClientRect();
      if (!(r.width > 0)) continue;
      const text = el.textContent.trim();
      // (value ticks: a category label is the data's own text)
      if (read(text) !== null && (r.left < box.left - edge || r.top < box.top - edge || r.right > box.right + edge || r.bottom > box.bottom + edge)) {
        if (!outside++) firstOutside = `"${text.slice(0, 30)}" at ${Math.round(r.left - box.left)}..${Math.round(r.right - box.left)},` +
          `${Math.round(r.top - box.top)}..${Math.round(r.bottom - box.top)} of ${Math.round(box.width)}x${Math.round(box.height)}`;
      }
      const y = el.classList.contains('zk-yt');
      const anchor = el.getAttribute('text-anchor') || 'start';
      const line = y ? (anchor === 'end' ? r.right : anchor === 'middle' ? (r.left + r.right) / 2 : r.left) : r.top;
      labels.push({ text, axis: y ? 'y' : 'x', line });
    }
    if (outside) faults.push(`${outside} value tick label(s) past the svg's edge, first ${firstOutside}`);
    const named = axesOf(labels, 'svg').filter((a) => a.length >= 2);
    if (refuse || !groups.length || !named.length) continue;
    coverage(named, 'svg');
  }
  // Canvas tick labels, as the drawer scripts wrote them at load.
  const drawn = window.__zkCanvasTexts || [];
  for (const cv of document.querySelectorAll('canvas')) {
    const mine = drawn.filter((t) => t.canvas === cv && read(t.text) !== null);
    if (!mine.length) continue;
    const W = cv.width, H = cv.height;
    const past = mine.filter((t) => t.left < -edge || t.right > W + edge || t.top < -edge || t.bottom > H + edge);
    if (past.length) {
      const t = past[0];
      faults.push(`${past.length} canvas tick label(s) past the canvas's edge, first "${t.text}" at ` +
        `${Math.round(t.left)}..${Math.round(t.right)},${Math.round(t.top)} of ${W}x${H}`);
    }
    const named = axesOf(mine.map((t) => ({ text: t.text, axis: t.align === 'center' ? 'x' : 'y',
      line: t.align === 'center' ? t.y : t.right })), 'canvas').filter((a) => a.length >= 2);
    if (!refuse && groups.length && named.length) coverage(named, 'canvas');
  }
  // as many as the example has are counts of 0 (in whatever order the transform puts them)
  if (flatCount > atRest && !flatOk) faults.push(`${flatCount} filled mark(s) without area, first ${firstFlat}`);
  return { faults, flatCount };
}

test('every family draws negated, zero-crossing, tiny, huge and near-1e308 numbers as they are', { skip: !haveModule, timeout: 3600000 }, async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  await context.addInitScript(recordCanvasTexts);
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
            reader: tickReader.toString(), mirrored: c.mirrored,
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
