// Value axes of candlesticks, multi-series lines, event rows, violins,
// density maps, parallel axes and bands drawn with their example data times
// 1e-9 and stretched to +-1.7e308: in Chromium every data mark's box lies
// inside the svg, and the marks reach across as much of the plot as the
// example's own do. The same rows, and those whose series passed the largest
// double one at a time, with each series stretched on its own: every box
// inside the svg.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, pythonJsonIn, moduleDir } from '../lib/harness.mjs';

const ROWS = ['candlestick/basic', 'candlestick/volume', 'candlestick/heikin', 'multiline/basic', 'eventplot/density',
  'violin/mean', 'boxplot/violin', 'kde/contour', 'parallel/basic', 'line/band', 'area/stacked'];

const PER_SERIES = [...ROWS, 'boxplot/grouped', 'boxplot/notched', 'candlestick/ohlc', 'stackplot/radial',
  'scatter/regression', 'slope/highlighted'];

const MAKE = `
import json, os, sys, number_sweep_kit as kit, test_value_spans as t
from pagekit import call_chart
os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
rows, per_series = (set(r) for r in json.loads(sys.stdin.read()))
out = {}
for what, call, ref, p, room, share in t.cases():
    row, scale = what.split(" x")
    if row in rows and scale in ("1e-09", "stretched"):
        out[what] = [call_chart(call, ref), call_chart(call, p), True]
    if row in per_series and scale == "1e-09":
        # (ref is the example itself)
        for name, q in kit.one_stretched(ref, row.split("/")[0]).items():
            out[f"{row} {name} stretched"] = [call_chart(call, ref), call_chart(call, q), False]
print(json.dumps(out))
`;

// The boxes of the data marks and the height of the svg.
function markBoxes(page) {
  return page.evaluate(() => {
    const svg = document.querySelector('svg');
    const marks = [...svg.querySelectorAll('[data-idx]')].filter(
      (e) => e instanceof SVGGraphicsElement && !e.closest('[data-legend]') && e.tagName !== 'text');
    return {
      W: svg.width.baseVal.value, H: svg.height.baseVal.value,
      marks: marks.map((e) => { const b = e.getBBox(); return { tag: e.tagName, x: b.x, y: b.y, w: b.width, h: b.height }; }),
    };
  });
}

function reach(marks) {
  const lo = (k) => Math.min(...marks.map((m) => m[k]));
  const hi = (k, d) => Math.max(...marks.map((m) => m[k] + m[d]));
  return { x: hi('x', 'w') - lo('x'), y: hi('y', 'h') - lo('y') };
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = pythonJsonIn(moduleDir, MAKE, JSON.stringify([ROWS, PER_SERIES]));
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('marks of tiny and stretched spans stay inside the svg and fill their plot', { skip: !haveModule }, async () => {
  const whole = Object.values(pages).filter(([, , wholePayload]) => wholePayload);
  assert.equal(whole.length, 2 * ROWS.length);
  assert.ok(Object.keys(pages).length > whole.length + PER_SERIES.length);
  const faults = [];
  const { page, errors, close } = await openPage(browser, { html: '<html></html>' });
  try {
    for (const [name, [refHtml, html, wholePayload]] of Object.entries(pages)) {
      await page.setContent(refHtml, { waitUntil: 'load' });
      const ref = await markBoxes(page);
      await page.setContent(html, { waitUntil: 'load' });
      const { W, H, marks } = await markBoxes(page);
      if (!marks.length) { faults.push(`${name}: no data marks`); continue; }
      for (const m of marks) {
        if (![m.x, m.y, m.w, m.h].every(Number.isFinite)) { faults.push(`${name} ${m.tag}: no finite box`); continue; }
        // a point marker stands for its centre
        const [x0, y0, x1, y1] = m.tag === 'circle' ? [m.x + m.w / 2, m.y + m.h / 2, m.x + m.w / 2, m.y + m.h / 2]
          : [m.x, m.y, m.x + m.w, m.y + m.h];
        if (x0 < -1 || y0 < -1 || x1 > W + 1 || y1 > H + 1)
          faults.push(`${name} ${m.tag}: box ${m.x},${m.y} ${m.w}x${m.h} outside ${W}x${H}`);
      }
      const a = reach(ref.marks), b = reach(marks);
      // (one series stretched squeezes the others: only the whole payload keeps the example's reach)
      if (wholePayload && (b.x < a.x - 0.08 * W || b.y < a.y - 0.08 * H))
        faults.push(`${name}: marks reach ${b.x.toFixed(0)}x${b.y.toFixed(0)}, the example ${a.x.toFixed(0)}x${a.y.toFixed(0)}`);
    }
  } finally {
    await close();
  }
  assertNoErrors(errors);
  assert.deepEqual(faults, []);
});
