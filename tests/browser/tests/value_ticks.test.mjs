// Value tick labels stay on the page and read as their number in every
// family of the catalog: each variant's example drawn with its values in
// billions, negative, mixed, and beyond the integer range. In
// Chromium no tick label starts left of the svg's left edge, every label
// reads as a number that is not a saturated integer, and the labels reach
// the size of the data (a billion is not written as a clipped million).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, haveModule, pythonJsonIn, moduleDir, assertNoErrors, earlierModuleDir, haveEarlierModule }
  from '../lib/harness.mjs';

// Every family of the catalog is drawn (every variant of each), but those
// the check does not apply to, and why: 3D scenes (catalog_kit.SCRIPT_DRAWN)
// have no svg, and these hold other pages.
const NESTED = { facet: 'a page of framed panels, each drawn by a family swept on its own',
  joint: 'a page of framed panels, each drawn by a family swept on its own' };
// The default charts and commands that write them, with their payloads.
const CALLS = {
  build_line_chart: { labels: ['a', 'b', 'c', 'd'], values: [1.2, 3.8, 2.5, 3.1] },
  build_bar_chart: { labels: ['a', 'b', 'c', 'd'], values: [1.2, 3.8, 2.5, 3.1] },
  build_scatter_chart: { x: [1, 2, 3.5, 4], y: [1.2, 3.8, 2.5, 3.1] },
  build_multiline_chart: { x_labels: ['a', 'b', 'c'], series: [[1, 3, 2], [2.5, 1, 3.8]], series_names: ['p', 'q'] },
  build_grouped_bar: { categories: ['a', 'b', 'c'], series: [[1, 3, 2], [2.5, 1, 3.8]], series_names: ['p', 'q'] },
  build_stacked_bar: { categories: ['a', 'b', 'c'], series: [[1, 3, 2], [2.5, 1, 3.8]], series_names: ['p', 'q'] },
};
// [name, factor, shift]: every number of the data becomes v * factor + shift.
const SCALES = [['billions', 1e9, 0], ['negative', -1e9, 0], ['mixed', 1e9, -2.5e9], ['beyond', 1e13, 0]];
// Value axes that show shares, not the data's own size.
const SHARES = ['area/percent', 'area/ribbon', 'bar/marimekko', 'bar/relative', 'stackplot/normalized'];

const MAKE = `
import json, sys, korvanth, catalog_kit
NESTED, CALLS, SCALES = json.loads(sys.stdin.read())
KEYS = {"values", "series", "x", "y", "open", "high", "low", "close", "left", "right", "matrix", "start", "end",
        "lows", "highs", "starts", "ends", "positions", "x_values"}
def scale(v, f, sh):
    if isinstance(v, bool):
        return v
    if isinstance(v, (int, float)):
        return v * f + sh
    if isinstance(v, list):
        return [scale(x, f, sh) for x in v]
    return v
out = {}
skipped = set(NESTED) | set(catalog_kit.SCRIPT_DRAWN)
rows = [(f"{f}/{v}", *catalog_kit.demo_call(f, v)) for f, v in catalog_kit.rows() if f not in skipped]
rows += [(c, c, p) for c, p in CALLS.items()]
for name, call, payload in rows:
    for sname, f, sh in SCALES:
        p = {k: (scale(v, f, sh) if k in KEYS else v) for k, v in payload.items()}
        page, _ = catalog_kit.render(call, p)
        if "<svg" in page:
            out[f"{name} {sname}"] = [page, max(abs(f * 4 + sh), abs(f + sh))]
families = {f for f, _ in catalog_kit.rows()}
print(json.dumps({"pages": out, "families": sorted(families - skipped), "unknown": sorted(set(NESTED) - families)}))
`;

let browser;
let pages = {};
let drawn;
before(async () => {
  if (!haveModule) return;
  // the earlier files' pages are named "<file>:<row> <scale>"
  const builds = [['', moduleDir], ...['earlier', 'earlier2'].filter((w) => haveEarlierModule(w))
    .map((w) => [`${w}:`, earlierModuleDir(w)])];
  for (const [tag, dir] of builds) {
    const made = pythonJsonIn(dir, MAKE, JSON.stringify([NESTED, CALLS, SCALES]));
    for (const [k, v] of Object.entries(made.pages)) pages[tag + k] = v;
    if (!tag) drawn = made;
  }
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

// What a page shows of its numeric labels outside the marks: each label's
// text, its left edge against the svg's, and the number it reads as.
function numericLabels(page) {
  return page.evaluate(() => {
    const UNIT = { k: 1e3, M: 1e6, B: 1e9, T: 1e12 };
    const read = (t) => {
      let m = /^(-?\d+(?:\.\d+)?)([kMBT])$/.exec(t);
      if (m) return Number(m[1]) * UNIT[m[2]];
      m = /^-?\d+(?:\.\d+)?(?:e\d+)?$/.exec(t);
      return m ? Number(t) : null;
    };
    const svg = document.querySelector('svg');
    const edge = svg.getBoundingClientRect().left;
    const out = [];
    for (const el of svg.querySelectorAll('text')) {
      // value labels on marks and legend texts are no ticks
      if (el.closest('.zk-val,[data-idx],[data-legend],.zk-leg-grp')) continue;
      if (getComputedStyle(el).display === 'none') continue;
      const t = el.textContent.trim(), v = read(t);
      if (v === null) continue;
      out.push({ t, v, left: el.getBoundingClientRect().left - edge, cls: el.getAttribute('class') || '' });
    }
    return out;
  });
}

test('every family of the catalog but those named is drawn', { skip: !haveModule }, () => {
  assert.deepEqual(drawn.unknown, []);
  const seen = new Set(Object.keys(pages).filter((k) => !k.includes(':')).map((k) => k.split('/')[0]));
  assert.deepEqual(drawn.families.filter((f) => !seen.has(f)), []);
});

test('value tick labels stay on the page and read as their numbers', { skip: !haveModule, timeout: 900000 }, async () => {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  let errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const off = [], saturated = [], small = [];
  let checked = 0;
  try {
    for (const [name, [html, top]] of Object.entries(pages)) {
      errors = [];
      await page.setContent(html, { waitUntil: 'load' });
      const labels = await numericLabels(page);
      for (const l of labels) {
        if (l.left < -0.5) off.push(`${name}: "${l.t}" starts at ${l.left.toFixed(1)}`);
        if (/^-?214748364[78]k?$/.test(l.t)) saturated.push(`${name}: "${l.t}"`);
      }
      // the largest label of a value axis is of the data's size (where the
      // data reach above zero: an axis of negative data may start at zero)
      const ticks = labels.filter((l) => /zk-[xy]t/.test(l.cls));
      const [row, scale] = name.replace(/^\w+:/, '').split(' ');
      if (ticks.length && scale !== 'negative' && !SHARES.includes(row)) {
        const most = Math.max(...ticks.map((l) => Math.abs(l.v)));
        if (most < top / 20) small.push(`${name}: largest tick ${most} for data up to ${top}`);
        checked++;
      }
      assertNoErrors(errors);
    }
  } finally {
    await context.close();
  }
  assert.ok(checked > 100, `${checked} pages with ticks`);
  assert.deepEqual(off, []);
  assert.deepEqual(saturated, []);
  assert.deepEqual(small, []);
});
