// Overlays on the default line read the line's own points, not its markers
// (one every third point on 65 values): matplotlib's msft.csv closes, beside
// pandas' numbers for the same statistics.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, openPage, haveModule, pythonJson } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, korvanth
import matplotlib.cbook as cbook
import pandas as pd
frame = pd.read_csv(cbook.get_sample_data("msft.csv", asfileobj=False))[::-1]
closes = [float(v) for v in frame["Close"]]
labels = list(frame["Date"])
payload = json.dumps({"title": "MSFT", "labels": labels, "values": closes})
s = pd.Series(closes)
out = {"closes": closes, "pandas": {
    "mean": s.mean(), "median": s.median(), "std": s.std(ddof=0), "q10": s.quantile(0.1), "q90": s.quantile(0.9),
    "std5": [None if v != v else v for v in s.rolling(5, min_periods=1).std(ddof=0)],
    "mean5": list(s.rolling(5, min_periods=1).mean()),
    "median3": list(s.rolling(3, min_periods=1).median())}, "pages": {}}
for call in ("build_line_chart", "build_line"):
    line = korvanth.Chart(korvanth._korv_call(call, payload))
    out["pages"][call] = {
        "mean": line.mean_line(color="#ef0001").html,
        "median": line.median_line(color="#ef0002").html,
        "bollinger": line.bollinger_band(5, color="#ef0003").html,
        "rolling_std": line.rolling_std_band(5, color="#ef0004").html,
        "rolling_median": line.rolling_median(3, color="#ef0005").html,
        "sigma": line.sigma_bands(1.0, color="#ef0006").html,
        "change": line.change_points(2.0, color="#ef0007").html,
        "peaks": line.peaks_troughs(peak_color="#ef0008", trough_color="#ef0009").html,
        "badge": line.stats_badge(color="#ef000a").html,
        "percentile": line.percentile_band(10, 90, color="#ef000b").html,
    }
print(json.dumps(out))
`;
  return pythonJson(code);
}

let browser;
let data;
before(async () => {
  if (!haveModule) return;
  data = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

const CALLS = ['build_line_chart', 'build_line'];

// Opens one page and gives the line's points and the value-to-y map of the
// line (fitted over its points) to the check.
async function withPage(html, check) {
  const { page, errors, close } = await openPage(browser, { html });
  try {
    const pts = await page.evaluate(() => document.querySelector('polyline[data-pts]').getAttribute('points').trim()
      .split(/\s+/).map((p) => p.split(',').map(Number)));
    const v = data.closes;
    // through the lowest and the highest point: their pixels carry two decimals
    const lo = v.indexOf(Math.min(...v)), hi = v.indexOf(Math.max(...v));
    const y = (x) => pts[lo][1] + (x - v[lo]) * (pts[hi][1] - pts[lo][1]) / (v[hi] - v[lo]);
    await check(page, pts, y);
    assertNoErrors(errors);
  } finally {
    await close();
  }
}

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} against ${b}`);

test('the mean and median lines state the statistics of all 65 closes', { skip: !haveModule }, async () => {
  assert.equal(data.closes.length, 65);
  for (const call of CALLS) {
    for (const [name, colour, prefix, want] of [['mean', '#ef0001', 'μ ', data.pandas.mean],
      ['median', '#ef0002', 'Med ', data.pandas.median]]) {
      await withPage(data.pages[call][name], async (page, pts, y) => {
        const got = await page.evaluate((c) => {
          const l = [...document.querySelectorAll('svg line')].find((e) => e.getAttribute('stroke') === c);
          const t = [...document.querySelectorAll('svg text')].find((e) => e.getAttribute('fill') === c);
          return l && t && { y: +l.getAttribute('y1'), text: t.textContent };
        }, colour);
        assert.ok(got, `${call} ${name}: nothing drawn`);
        assert.equal(got.text, prefix + want.toFixed(2), `${call} ${name}`);
        near(got.y, y(want), 1, `${call} ${name} height`);
      });
    }
  }
});

test('the volatility bands span the line and open by the rolling deviation', { skip: !haveModule }, async () => {
  const n = data.closes.length;
  for (const call of CALLS) {
    for (const [name, colour] of [['bollinger', '#ef0003'], ['rolling_std', '#ef0004']]) {
      await withPage(data.pages[call][name], async (page, pts, y) => {
        const band = await page.evaluate((c) => {
          const p = [...document.querySelectorAll('svg polygon')].find((e) => e.getAttribute('fill') === c);
          return p && p.getAttribute('points').trim().split(/\s+/).map((q) => q.split(',').map(Number));
        }, colour);
        assert.ok(band, `${call} ${name}: no band`);
        assert.equal(band.length, 2 * n, `${call} ${name}`);
        near(band[0][0], pts[0][0], 0.5, `${call} ${name} first x`);
        near(band[n - 1][0], pts[n - 1][0], 0.5, `${call} ${name} last x`);
        // upper edge i at mean + sd, lower edge (listed backwards) at mean - sd, as pandas rolls them
        for (let i = 1; i < n; i++) {
          const m = data.pandas.mean5[i], sd = data.pandas.std5[i];
          near(band[i][1], y(m + sd), 1, `${call} ${name} upper ${i}`);
          near(band[2 * n - 1 - i][1], y(m - sd), 1, `${call} ${name} lower ${i}`);
          if (sd > 0.05) assert.ok(band[2 * n - 1 - i][1] - band[i][1] > 0.5, `${call} ${name} width ${i}`);
        }
      });
    }
  }
});

test('the rolling median follows pandas over every point', { skip: !haveModule }, async () => {
  for (const call of CALLS) {
    await withPage(data.pages[call].rolling_median, async (page, pts, y) => {
      const med = await page.evaluate(() => {
        const p = document.querySelector('svg polyline.zk-rolling-median');
        return p && p.getAttribute('points').trim().split(/\s+/).map((q) => q.split(',').map(Number));
      });
      assert.ok(med, `${call}: no rolling median`);
      assert.equal(med.length, data.closes.length, call);
      med.forEach((p, i) => {
        near(p[0], pts[i][0], 0.5, `${call} x ${i}`);
        near(p[1], y(data.pandas.median3[i]), 1, `${call} y ${i}`);
      });
    });
  }
});

test('sigma bands, change points and turning points draw on the line', { skip: !haveModule }, async () => {
  const v = data.closes, n = v.length;
  const mean = v.reduce((a, b) => a + b, 0) / n;
  const sd = Math.sqrt(v.reduce((a, b) => a + (b - mean) ** 2, 0) / n);
  const d = v.slice(1).map((x, i) => x - v[i]);
  const dm = d.reduce((a, b) => a + b, 0) / d.length;
  const dsd = Math.sqrt(d.reduce((a, b) => a + (b - dm) ** 2, 0) / d.length);
  const changes = d.filter((x) => Math.abs(x - dm) >= 2 * dsd).length;
  let peaks = 0, troughs = 0;
  for (let i = 1; i + 1 < n; i++) {
    if (v[i] > v[i - 1] && v[i] > v[i + 1]) peaks++;
    if (v[i] < v[i - 1] && v[i] < v[i + 1]) troughs++;
  }
  assert.ok(changes > 0 && peaks > 0 && troughs > 0);
  for (const call of CALLS) {
    await withPage(data.pages[call].sigma, async (page, pts, y) => {
      const got = await page.evaluate(() => {
        const r = document.querySelector('svg rect.zk-sigma-band'), l = document.querySelector('svg line.zk-sigma-mean');
        return r && l && { top: +r.getAttribute('y'), h: +r.getAttribute('height'), mean: +l.getAttribute('y1') };
      });
      assert.ok(got, `${call}: no sigma band`);
      near(got.mean, y(mean), 1, `${call} sigma mean`);
      near(got.top, y(mean + sd), 1, `${call} sigma top`);
      near(got.h, y(mean - sd) - y(mean + sd), 1, `${call} sigma height`);
    });
    await withPage(data.pages[call].change, async (page) => {
      const count = await page.evaluate(() => document.querySelectorAll('svg text.zk-change').length);
      assert.equal(count, changes, `${call} change points`);
    });
    await withPage(data.pages[call].peaks, async (page, pts) => {
      const marks = await page.evaluate(() => [...document.querySelectorAll('svg polygon.zk-peak, svg polygon.zk-trough')]
        .map((e) => ({ peak: e.classList.contains('zk-peak'), x: +e.getAttribute('points').split(' ')[2].split(',')[0] })));
      assert.equal(marks.filter((m) => m.peak).length, peaks, `${call} peaks`);
      assert.equal(marks.filter((m) => !m.peak).length, troughs, `${call} troughs`);
      const xs = new Set(pts.map((p) => p[0].toFixed(2)));
      assert.ok(marks.every((m) => xs.has(m.x.toFixed(2))), `${call}: a turning point off the line's points`);
    });
  }
});

test('the statistics badge and the percentile band read every close', { skip: !haveModule }, async () => {
  const p = data.pandas;
  for (const call of CALLS) {
    await withPage(data.pages[call].badge, async (page) => {
      const rows = await page.evaluate(() => [...document.querySelectorAll('svg g.zk-stats-badge text')]
        .map((t) => t.textContent));
      assert.deepEqual(rows.slice(0, 8), ['n', '65', 'mean', p.mean.toFixed(2), 'median', p.median.toFixed(2),
        'std', p.std.toFixed(2)], call);
    });
    await withPage(data.pages[call].percentile, async (page, pts, y) => {
      const r = await page.evaluate(() => {
        const e = [...document.querySelectorAll('svg rect')].find((q) => q.getAttribute('fill') === '#ef000b');
        return e && { x: +e.getAttribute('x'), w: +e.getAttribute('width'), y: +e.getAttribute('y'),
          h: +e.getAttribute('height') };
      });
      assert.ok(r, `${call}: no percentile band`);
      near(r.x, pts[0][0], 0.5, `${call} band left`);
      near(r.x + r.w, pts[pts.length - 1][0], 0.5, `${call} band right`);
      near(r.y, y(p.q90), 1, `${call} band top`);
      near(r.y + r.h, y(p.q10), 1, `${call} band bottom`);
    });
  }
});
