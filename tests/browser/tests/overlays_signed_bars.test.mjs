// Overlays on bars below 0 sit at their values on the page's own axis, which
// runs below 0; bars of positive values keep the zero-based scale. The axis
// is read back from the bars themselves: the zero line and the longest bar.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, openPage, haveModule, pythonJson } from '../lib/harness.mjs';

const MIXED = [-3.2, 1.5, 0, -0.4, 2.2, -1.1];
const NEGATIVE = [-3, -1, -2, -0.5, -2.5, -1.5];
const POSITIVE = [3.2, 1.5, 0.7, 2.4, 1.1, 2.9];
const HUGE = [3.2e9, 1.5e9, 0.7e9, 2.4e9, 1.1e9, 2.9e9];

// [name, call on the chart]; a and b are two values on the set's axis, and
// each overlay draws in its own colour.
const AT = { mixed: [-1, 1], negative: [-2, -1], positive: [1, 2], huge: [1e9, 2e9] };
const OVERLAYS = [
  ['hline', 'hline({a}, color="#e00001")'],
  ['grid_at', 'grid_at({a}, color="#e00002")'],
  ['trendline', 'trendline(color="#e00003")'],
  ['iqr_band', 'iqr_band(color="#e00004", opacity=0.5)'],
  ['percentile_band', 'percentile_band(10, 90, color="#e00005", opacity=0.5)'],
  ['ref_band', 'ref_band({a}, {b}, color="#e00006", opacity=0.5)'],
  ['moving_average', 'moving_average(2, color="#e00007")'],
  ['rolling_median', 'rolling_median(3, color="#e00008")'],
  ['rolling_std_band', 'rolling_std_band(3, color="#e00009", opacity=0.5)'],
  ['forecast', 'forecast(3, color="#e0000a")'],
  ['error_bars', 'error_bars(0.3, color="#e0000b")'],
  ['box_annotate', 'box_annotate(color="#e0000c")'],
  ['mean_line', 'mean_line(color="#e0000d")'],
  ['bar_gap', 'bar_gap(0.6)'],
];

function makePages() {
  const code = `
import json, korvanth
sets = ${JSON.stringify({ mixed: MIXED, negative: NEGATIVE, positive: POSITIVE, huge: HUGE })}
at = ${JSON.stringify(AT)}
calls = ${JSON.stringify(OVERLAYS)}
out = {}
for call in ("bar", "build_bar_chart"):
    for name, vals in sets.items():
        chart = korvanth.Chart(korvanth._korv_call(call, json.dumps({"labels": list("abcdef"), "values": vals})))
        out[f"{call}/{name}/plain"] = chart.html
        for key, expr in calls:
            out[f"{call}/{name}/{key}"] = eval("chart." + expr.format(a=at[name][0], b=at[name][1])).html
print(json.dumps(out))
`;
  return pythonJson(code);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

const mean = (a) => a.reduce((s, v) => s + v, 0) / a.length;
const quantile = (a, p) => {
  const s = a.slice().sort((x, y) => x - y), r = p * (s.length - 1), lo = Math.floor(r), hi = Math.ceil(r);
  return s[lo] + (s[hi] - s[lo]) * (r - lo);
};
const median = (a) => quantile(a, 0.5);
const sd = (a) => { const m = mean(a); return Math.sqrt(mean(a.map((v) => (v - m) ** 2))); };
const window = (a, i, w) => a.slice(Math.max(0, i - w + 1), i + 1);
function leastSquares(v) {
  const n = v.length, mx = (n - 1) / 2, my = mean(v);
  let sn = 0, sd2 = 0;
  v.forEach((y, i) => { sn += (i - mx) * (y - my); sd2 += (i - mx) ** 2; });
  const slope = sn / sd2;
  return { slope, at: (i) => my + slope * (i - mx) };
}

// The page's value-to-y map from its bars: 0 at the zero line (or the foot of
// the bars), and the longest bar's pixels per unit.
async function readPage(page, colour) {
  return page.evaluate((colour) => {
    const svg = document.querySelector('svg');
    const bars = [...svg.querySelectorAll('rect[data-idx][data-v]')].map((e) => ({
      v: parseFloat(e.getAttribute('data-v')), y: +e.getAttribute('y'), h: +e.getAttribute('height'),
      w: +e.getAttribute('width'), x: +e.getAttribute('x'),
    }));
    const zero = svg.querySelector('.zk-zero');
    const longest = bars.reduce((a, b) => (Math.abs(b.v) > Math.abs(a.v) ? b : a));
    const y0 = zero ? +zero.getAttribute('y1') : longest.y + longest.h;
    const k = longest.h / Math.abs(longest.v);
    const box = svg.getBoundingClientRect();
    const drawn = [...svg.querySelectorAll('*')].filter((e) => {
      const s = (e.getAttribute('stroke') || '') + (e.getAttribute('fill') || '');
      return colour && s.includes(colour);
    }).map((e) => {
      const r = e.getBoundingClientRect();
      const a = {};
      for (const n of ['x', 'y', 'width', 'height', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'points']) {
        if (e.hasAttribute(n)) a[n] = e.getAttribute(n);
      }
      return { tag: e.tagName, a, inside: r.top >= box.top - 2 && r.bottom <= box.bottom + 2 && r.left >= box.left - 2 && r.right <= box.right + 2 };
    });
    const [, T, , H] = (svg.getAttribute('data-zk') || '').split(',').map(Number);
    return { bars, y0, k, drawn, T, H };
  }, colour);
}

const near = (got, want, label) => assert.ok(Math.abs(got - want) <= 1.5, `${label}: ${got} is not ${want}`);
const ys = (points) => points.trim().split(/\s+/).map((p) => +p.split(',')[1]);

// What each overlay must show, in the page's own value-to-y map Y.
const CHECKS = {
  hline: (d, v, Y, l, [a]) => near(+d.find((e) => e.tag === 'line').a.y1, Y(a), l),
  grid_at: (d, v, Y, l, [a]) => near(+d.find((e) => e.tag === 'line').a.y1, Y(a), l),
  trendline: (d, v, Y, l) => {
    const line = d.find((e) => e.tag === 'line'), f = leastSquares(v);
    near(+line.a.y1, Y(f.at(0)), l);
    near(+line.a.y2, Y(f.at(v.length - 1)), l);
  },
  iqr_band: (d, v, Y, l) => {
    const r = d.find((e) => e.tag === 'rect');
    near(+r.a.y, Y(quantile(v, 0.75)), l);
    near(+r.a.y + +r.a.height, Y(quantile(v, 0.25)), l);
  },
  percentile_band: (d, v, Y, l) => {
    const r = d.find((e) => e.tag === 'rect');
    near(+r.a.y, Y(quantile(v, 0.9)), l);
    near(+r.a.y + +r.a.height, Y(quantile(v, 0.1)), l);
  },
  ref_band: (d, v, Y, l, [a, b]) => {
    const r = d.find((e) => e.tag === 'rect');
    near(+r.a.y, Y(b), l);
    near(+r.a.y + +r.a.height, Y(a), l);
  },
  moving_average: (d, v, Y, l) => {
    const p = d.find((e) => e.tag === 'polyline');
    ys(p.a.points).forEach((y, i) => near(y, Y(mean(window(v, i, 2))), `${l} point ${i}`));
  },
  rolling_median: (d, v, Y, l) => {
    const p = d.find((e) => e.tag === 'polyline');
    ys(p.a.points).forEach((y, i) => near(y, Y(median(window(v, i, 3))), `${l} point ${i}`));
  },
  rolling_std_band: (d, v, Y, l) => {
    const y = ys(d.find((e) => e.tag === 'polygon').a.points), n = v.length;
    v.forEach((_, i) => {
      const w = window(v, i, 3);
      near(y[i], Y(mean(w) + sd(w)), `${l} upper ${i}`);
      near(y[2 * n - 1 - i], Y(mean(w) - sd(w)), `${l} lower ${i}`);
    });
  },
  forecast: (d, v, Y, l) => {
    const f = leastSquares(v), dots = d.filter((e) => e.tag === 'circle');
    assert.equal(dots.length, 3, l);
    dots.forEach((c, j) => near(+c.a.cy, Y(f.at(v.length + j)), `${l} period ${j + 1}`));
  },
  error_bars: (d, v, Y, l, at, got) => {
    // Each whisker spans 2 × 0.3 on the value axis off the bar's own end,
    // shortened only by the plot's edge.
    const stems = d.filter((e) => e.tag === 'line' && e.a.x1 === e.a.x2), bars = got.bars;
    assert.equal(stems.length, v.length, l);
    stems.forEach((s, i) => {
      const b = bars[i], y1 = +s.a.y1, y2 = +s.a.y2;
      if (Math.min(y1, y2) > got.T + 0.5 && Math.max(y1, y2) < got.T + got.H - 0.5)
        near(Math.abs(y2 - y1), Math.abs(Y(0.6) - Y(0)), `${l} whisker ${i}`);
      if (b.v < 0) assert.ok(Math.min(y1, y2) >= b.y + b.h - 0.5, `${l} whisker ${i} under its bar`);
      else assert.ok(Math.max(y1, y2) <= b.y + 0.5, `${l} whisker ${i} over its bar`);
    });
  },
  box_annotate: (d, v, Y, l) => {
    const r = d.find((e) => e.tag === 'rect');
    near(+r.a.y, Y(quantile(v, 0.75)), l);
    near(+r.a.y + +r.a.height, Y(quantile(v, 0.25)), l);
  },
  mean_line: (d, v, Y, l) => near(+d.find((e) => e.tag === 'line').a.y1, Y(mean(v)), l),
};

test('overlays on bars sit at their values, below 0 as above it', { skip: !haveModule }, async () => {
  const sets = { mixed: MIXED, negative: NEGATIVE, positive: POSITIVE, huge: HUGE };
  for (const call of ['bar', 'build_bar_chart']) {
    for (const [set, values] of Object.entries(sets)) {
      const before = await (async () => {
        const { page, close } = await openPage(browser, { html: pages[`${call}/${set}/plain`] });
        const r = await readPage(page, '');
        await close();
        return r;
      })();
      for (const [key, expr] of OVERLAYS) {
        if (set === 'huge' && key === 'error_bars') continue;  // a margin of 0.3 in billions has no length
        const label = `${call} ${set}: ${expr.replace('{a}', AT[set][0]).replace('{b}', AT[set][1])}`;
        const colour = (expr.match(/#e0000[0-9a-f]/) || [''])[0];
        const { page, errors, close } = await openPage(browser, { html: pages[`${call}/${set}/${key}`] });
        const got = await readPage(page, colour);
        const Y = (v) => got.y0 - got.k * v;
        assertNoErrors(errors);
        if (key === 'bar_gap') {
          // The value extent of every bar is kept; only the slots change.
          got.bars.forEach((b, i) => {
            near(b.y, before.bars[i].y, `${label} bar ${i} y`);
            near(b.h, before.bars[i].h, `${label} bar ${i} height`);
          });
          assert.ok(got.bars[0].w < before.bars[0].w, `${label}: the gap widens`);
        } else {
          assert.ok(got.drawn.length > 0, `${label}: nothing drawn`);
          for (const e of got.drawn) assert.ok(e.inside, `${label}: ${e.tag} ${JSON.stringify(e.a)} off the svg`);
          CHECKS[key](got.drawn, values, Y, label, AT[set], got);
        }
        await close();
      }
    }
  }
});
