// Overlay methods on real chart pages: the scripts run without errors and
// draw what they compute (lines at the computed values, labels, bands under
// the marks, markers on the right marks).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, hoverMark, tooltipCard, openPage, haveModule, pythonJson } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, re, korvanth
def page(name, **kw): return korvanth.Chart(korvanth._korv_call(name, json.dumps(kw)))
tips = lambda labels: json.dumps([{"title": "tip-" + t} for t in labels])
bar = lambda values, **kw: page("bar", labels=[chr(97 + i) for i in range(len(values))], values=values, **kw)
fams = {
  "bar": bar([10, 20, 40], hover_json=tips("abc")),
  "box": page("boxplot", labels=["x"] * 5 + ["y"] * 5, values=[1, 2, 3, 4, 9, 2, 3, 3, 5, 6]),
  "line": page("line", labels=["a", "b", "c", "d"], values=[1, 4, 2, 5]),
  "scatter": page("scatter", x=[1, 2, 3, 4], y=[2, 4, 5, 8]),
  "treemap": page("treemap", labels=["A", "B", "C"], values=[5, 3, 2]),
}
def chain(c):
  return (c.hline(2, label="L").iqr_band().percentile_band(10, 90).rolling_std_band().highlight_range(0, 1)
          .fill_between().value_labels().pct_of_total().delta_labels().diff_from_mean().rank_badges()
          .growth_badge().correlation_badge().moving_average().cumulative_line().forecast_line()
          .scatter_regression().annotate_max().annotate_min().pareto_marker().outliers().error_bars(1)
          .box_annotate().cluster(1.5))
b = bar([10, 20, 40])
out = {
  "chained": {k: chain(v).html for k, v in fams.items()},
  "recoloured": {k: v.zscore_heat().log_scale().html for k, v in fams.items()},
  "hline": b.hline(20, label="Half").hline(80).html,
  "labels": b.value_labels().pct_of_total().html,
  "iqr": bar([1, 2, 3, 4]).iqr_band().highlight_range(2, 1).html,
  # a renderer that groups its marks: the first bar inside a g
  "grouped": korvanth.Chart(re.sub(r'(<rect data-idx="0"[^>]*/>)', r'<g class="grp">\\1</g>', bar([1, 2, 3]).html, count=1))
      .iqr_band("#123456").percentile_band(5, 95, "#654321").html,
  "negative": bar([-3, -1, -2]).moving_average().hline(1).iqr_band().value_labels().html,
  "nearZero": bar([-0.344, 0.2, -2.6, -0.004]).value_labels().value_labels(2).html,
  "zeroChanges": bar([2, 4, 3.02, 3.0188]).delta_labels().diff_from_mean().html,
  "zeroShare": bar([-0.0001, 5, 5]).pct_of_total().html,
  "badges": b.growth_badge().rank_badges(2).delta_labels().html,
  "corr": page("scatter", x=[1, 2, 3, 4], y=[2, 4, 6, 8]).correlation_badge().scatter_regression().html,
  "log": bar([1, 10, 100]).log_scale().html,
  "pareto": bar([10, 50, 10, 30]).pareto_marker().annotate_max().annotate_min("low").html,
  "outliers": bar([1] * 9 + [10]).outliers().html,
  "glyphs": bar([50, 100]).error_bars(10).box_annotate().html,
  "zscore": bar([10, 20, 30]).zscore_heat().html,
  "cluster": bar([1, 2, 10, 11, 12]).cluster(1.5, 2).html,
  "forecast": bar([10, 20, 30]).forecast_line(2).moving_average(2).cumulative_line().html,
  "area": page("line", labels=["a", "b", "c"], values=[1, 3, 2]).fill_between().html,
}
# Hand-made pages with a known plot rectangle (or none, for the fallbacks).
def fake(values, zk=' data-zk="50,36,700,360"', vb="0 0 900 480", points=None):
  marks = "".join(f'<rect data-idx="{i}" data-v="{v}" x="{60 + i * 40}" y="{396 - v}" width="30" height="{v}"/>'
                  for i, v in enumerate(values))
  if points:
    marks = "".join(f'<circle data-idx="{i}" data-x="{x}" data-y="{y}" cx="{60 + x * 10}" cy="{396 - y * 10}" r="4"/>'
                    for i, (x, y) in enumerate(points))
  return korvanth.Chart(f'<html><head></head><body><svg width="900" height="480" viewBox="{vb}"{zk}>{marks}</svg></body></html>')
out["cases"] = {
  "delta": fake([80, 100, 80, 80, 0, 5]).delta_labels().html,
  "mean1": fake([8]).diff_from_mean().html,
  "mean2": fake([8, 12]).diff_from_mean().html,
  "growthFallback": fake([10, 20], zk="").growth_badge().html,
  "corrFlat": fake([], zk="", points=[(2, 1), (2, 5), (2, 9)]).correlation_badge().html,
  "rankTie": fake([5, 9, 9]).rank_badges(0).html,
  "maxTie": fake([3, 7, 7]).annotate_max().html,
  "pareto85": fake([10, 50, 10, 30]).pareto_marker(85).html,
  "cluster3": fake([1, 2, 10, 11, 12]).cluster(1.5, 3).html,
  "forecast": fake([10, 20, 30]).forecast_line(2).html,
  "noRange": fake([1, 2]).highlight_range(5, 9).html,
  "errorsTwice": fake([50, 100]).error_bars(10).error_bars(10).html,
  "boxWide": fake([1, 2, 3, 4], zk=' data-zk="50,36,820,360"').box_annotate().html,
  "logTwice": fake([1, 10, 100]).log_scale().log_scale().html,
  "stdZero": fake([10, 20, 30]).rolling_std_band(0).html,
  "nonFinite": fake([1, 2]).hline(float("nan")).hline(float("inf")).pareto_marker(float("nan")).html,
}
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

async function run(html, fn) {
  const { page, errors, close } = await openPage(browser, { html });
  try {
    const r = await page.evaluate(fn);
    assertNoErrors(errors);
    return r;
  } finally {
    await close();
  }
}

// Plot rectangle and bars as the scripts see them.
const geometry = `
  const svg = document.querySelector('svg');
  const z = (svg.getAttribute('data-zk') || '').split(',').map(Number);
  const [L, T, W, H] = [z[0] || 50, z[1] || 36, z[2] || 700, z[3] || 360];
  const bars = [...svg.querySelectorAll('rect[data-idx][data-v],rect[data-idx][data-y]')];
  const num = (e, a) => parseFloat(e.getAttribute(a)) || 0;
  const texts = () => [...svg.querySelectorAll('text')].map((t) => t.textContent);
`;
const inPage = (body) => new Function(`${geometry}\n${body}`);

test('chained overlays run on every family and the tooltips still work', { skip: !haveModule }, async () => {
  for (const [name, html] of Object.entries({ ...pages.chained, ...pages.recoloured })) {
    const { page, errors, close } = await openPage(browser, { html });
    assertNoErrors(errors.map((e) => `${name}: ${e}`));
    await close();
  }
  const { page, errors, close } = await openPage(browser, { html: pages.chained.bar });
  await hoverMark(page, 'rect[data-idx="1"]');
  assert.equal((await tooltipCard(page)).title, 'tip-b');
  assertNoErrors(errors);
  await close();
});

test('a reference line lies at its value on the bar scale, unclipped', { skip: !haveModule }, async () => {
  const r = await run(pages.hline, inPage(`
    const lines = [...svg.querySelectorAll('line[stroke-dasharray="6,4"]')];
    return { T, H, L, W, ys: lines.map((l) => +l.getAttribute('y1')), x2: lines.map((l) => +l.getAttribute('x2')),
             label: texts().includes('Half') };`));
  assert.equal(r.ys.length, 2);
  assert.ok(Math.abs(r.ys[0] - (r.T + r.H / 2)) < 1e-6);
  assert.ok(Math.abs(r.ys[1] - (r.T - r.H)) < 1e-6);
  assert.ok(r.x2.every((x) => Math.abs(x - (r.L + r.W)) < 1e-6) && r.label);
});

test('value labels and shares stack over each bar', { skip: !haveModule }, async () => {
  const r = await run(pages.labels, inPage(`
    return bars.map((b) => {
      const x = num(b, 'x') + num(b, 'width') / 2;
      const own = [...svg.querySelectorAll('text[font-weight="700"]')].filter((t) => Math.abs(+t.getAttribute('x') - x) < 1e-6);
      return { top: num(b, 'y'), labels: own.map((t) => [t.textContent, +t.getAttribute('y')]) };
    });`));
  const want = [['10', '14.3%'], ['20', '28.6%'], ['40', '57.1%']];
  r.forEach((b, i) => {
    assert.deepEqual(b.labels.map((l) => l[0]), want[i]);
    assert.ok(Math.abs(b.labels[0][1] - (b.top - 4)) < 1e-6 && Math.abs(b.labels[1][1] - (b.top - 20)) < 1e-6);
  });
});

test('bands are placed under the marks through the marks\' own parent', { skip: !haveModule }, async () => {
  const r = await run(pages.iqr, inPage(`
    const first = svg.querySelector('rect[data-idx]');
    const bands = [...first.parentNode.children].filter((e) => e.tagName === 'rect' && !e.hasAttribute('data-idx')
      && e.getAttribute('fill') === '#6366f1');
    const order = [...first.parentNode.children];
    return { T, H, W, L, bands: bands.map((b) => ({ y: +b.getAttribute('y'), h: +b.getAttribute('height'),
      x: +b.getAttribute('x'), w: +b.getAttribute('width'), before: order.indexOf(b) < order.indexOf(first) })),
      bars: bars.map((b) => [num(b, 'x'), num(b, 'width')]) };`));
  assert.equal(r.bands.length, 2);
  const [iqr, range] = r.bands.sort((a, b) => b.w - a.w);
  // values 1..4: Q1 1.75, Q3 3.25 on the scale 0..4
  assert.ok(Math.abs(iqr.y - (r.T + r.H - 3.25 / 4 * r.H)) < 1e-6);
  assert.ok(Math.abs(iqr.h - 1.5 / 4 * r.H) < 1e-6 && iqr.before);
  // indices 2 and 1 in either order: 4 units beyond those two bars
  assert.ok(Math.abs(range.x - (r.bars[1][0] - 4)) < 1e-6);
  assert.ok(Math.abs(range.x + range.w - (r.bars[2][0] + r.bars[2][1] + 4)) < 1e-6 && range.before);
});

test('bands reach marks that sit inside a group', { skip: !haveModule }, async () => {
  const r = await run(pages.grouped, inPage(`
    const first = svg.querySelector('rect[data-idx]');
    const band = (c) => svg.querySelector('[fill="' + c + '"]:not([data-idx])');
    return { grouped: first.parentNode !== svg,
             parents: ['#123456', '#654321'].map((c) => band(c) && band(c).parentNode === first.parentNode) };`));
  assert.ok(r.grouped);
  assert.deepEqual(r.parents, [true, true]);
});

test('charts without a positive value draw their overlays on the axis below 0', { skip: !haveModule }, async () => {
  const r = await run(pages.negative, inPage(`
    return { polylines: svg.querySelectorAll('polyline').length, dashed: svg.querySelectorAll('line[stroke-dasharray="6,4"]').length,
             labels: texts().filter((t) => /^-\\d+$/.test(t)) };`));
  assert.equal(r.polylines, 2);  // the moving average and its halo
  assert.equal(r.dashed, 1);  // hline(1), above an axis that ends at 0, unclipped as on any bars
  assert.deepEqual(r.labels, ['-3', '-1', '-2']);
});

test('a value label that rounds to 0 reads 0, never -0', { skip: !haveModule }, async () => {
  const r = await run(pages.nearZero, inPage(`
    return bars.map((b) => {
      const x = num(b, 'x') + num(b, 'width') / 2;
      return [...svg.querySelectorAll('text[font-weight="700"]')]
        .filter((t) => Math.abs(+t.getAttribute('x') - x) < 1e-6).map((t) => t.textContent);
    });`));
  assert.deepEqual(r, [['0', '-0.34'], ['0', '0.20'], ['-3', '-2.60'], ['0', '0.00']]);
});

test('changes and shares that round to 0 read 0, never -0', { skip: !haveModule }, async () => {
  const labels = inPage(`
    return bars.map((b) => {
      const x = num(b, 'x') + num(b, 'width') / 2;
      return [...svg.querySelectorAll('text[font-weight="700"]')]
        .filter((t) => Math.abs(+t.getAttribute('x') - x) < 1e-6).map((t) => t.textContent);
    });`);
  // 3.0188 is 0.04 % below 3.02 and 0.0097 below the mean
  assert.deepEqual(await run(pages.zeroChanges, labels),
    [['-1.0'], ['+100.0%', '+1.0'], ['-24.5%', '+0.0'], ['+0.0%', '+0.0']]);
  assert.deepEqual(await run(pages.zeroShare, labels), [['0.0%'], ['50.0%'], ['50.0%']]);
});

test('badges: growth, ranks and changes', { skip: !haveModule }, async () => {
  const r = await run(pages.badges, inPage(`
    const circles = [...svg.querySelectorAll('circle[r="10"]')].map((c) => +c.getAttribute('cx'));
    return { texts: texts(), circles, tall: num(bars[2], 'x') + num(bars[2], 'width') / 2 };`));
  assert.ok(r.texts.includes('+300.0% total'));
  assert.ok(r.texts.includes('+100.0%') && r.texts.includes('+100.0%'));
  assert.equal(r.circles.length, 2);
  assert.ok(Math.abs(r.circles[0] - r.tall) < 1e-6);
});

test('correlation badge and regression line on a scatter chart', { skip: !haveModule }, async () => {
  const r = await run(pages.corr, inPage(`
    const pts = [...svg.querySelectorAll('circle[data-idx][data-x][data-y]')];
    const line = [...svg.querySelectorAll('line[stroke="#ef4444"]')].pop();
    return { texts: texts(), line: ['x1', 'y1', 'x2', 'y2'].map((a) => +line.getAttribute(a)),
             first: [num(pts[0], 'cx'), num(pts[0], 'cy')], last: [num(pts[3], 'cx'), num(pts[3], 'cy')] };`));
  assert.ok(r.texts.includes('r = 1.00'));
  // a perfect fit runs through the first and last points
  assert.ok(Math.abs(r.line[0] - r.first[0]) < 1e-6 && Math.abs(r.line[1] - r.first[1]) < 1e-6);
  assert.ok(Math.abs(r.line[2] - r.last[0]) < 1e-6 && Math.abs(r.line[3] - r.last[1]) < 1e-6);
});

test('the logarithmic axis re-plots the bars', { skip: !haveModule }, async () => {
  const r = await run(pages.log, inPage(`return { H, T, h: bars.map((b) => num(b, 'height')), y: bars.map((b) => num(b, 'y')) };`));
  // 1, 10, 100 on an axis from 0.1, a decade below the smallest bar: thirds.
  assert.deepEqual(r.h.map((h) => Math.round(h * 1000) / 1000), [r.H / 3, 2 * r.H / 3, r.H].map((h) => Math.round(h * 1000) / 1000));
  assert.ok(Math.abs(r.y[2] - r.T) < 1e-6);
});

test('Pareto cut-off and the extreme bars', { skip: !haveModule }, async () => {
  const r = await run(pages.pareto, inPage(`
    const line = svg.querySelector('line[stroke-dasharray="5,4"]');
    return { x: +line.getAttribute('x1'), edge: num(bars[3], 'x') + num(bars[3], 'width'), texts: texts(),
             fills: bars.map((b) => b.style.getPropertyValue('fill')) };`));
  assert.ok(Math.abs(r.x - r.edge) < 1e-6);
  assert.ok(r.texts.includes('80%') && r.texts.includes('50') && r.texts.includes('low'));
  assert.equal(r.fills[1], 'rgb(34, 197, 94)');
  assert.equal(r.fills[0], 'rgb(239, 68, 68)');
});

test('outliers are flagged with a warning sign', { skip: !haveModule }, async () => {
  const r = await run(pages.outliers, inPage(`
    const warn = [...svg.querySelectorAll('text')].filter((t) => t.textContent === '\\u26a0');
    return { n: warn.length, x: warn.length ? +warn[0].getAttribute('x') : 0,
             mid: num(bars[9], 'x') + num(bars[9], 'width') / 2, stroke: bars[9].style.getPropertyValue('stroke-width') };`));
  assert.equal(r.n, 1);
  assert.ok(Math.abs(r.x - r.mid) < 1e-6);
  assert.equal(r.stroke, '2');
});

test('error bars span twice the margin and the box glyph stands right of the plot', { skip: !haveModule }, async () => {
  const r = await run(pages.glyphs, inPage(`
    const w = [...svg.querySelectorAll('line[stroke-width="1.6"]')];
    const x0 = num(bars[0], 'x') + num(bars[0], 'width') / 2;
    const whisker = w.find((l) => +l.getAttribute('x1') === x0 && +l.getAttribute('x2') === x0);
    const box = [...svg.querySelectorAll('g > rect[opacity="0.18"]')];
    return { T, H, L, W, top: num(bars[0], 'y'), y0: +whisker.getAttribute('y1'), y1: +whisker.getAttribute('y2'),
             box: box.map((b) => +b.getAttribute('x')) };`));
  const mPx = 10 / 100 * r.H;
  assert.ok(Math.abs(r.y1 - (r.top - 3)) < 1e-6);
  assert.ok(Math.abs(r.y0 - (r.top - 3 - 2 * mPx)) < 1e-6);
  assert.deepEqual(r.box, [r.L + r.W + 24 - 9]);
});

test('z-score colouring and density clusters', { skip: !haveModule }, async () => {
  const z = await run(pages.zscore, inPage(`return bars.map((b) => b.style.getPropertyValue('fill'));`));
  assert.deepEqual(z, ['rgb(99, 99, 255)', 'rgb(255, 255, 255)', 'rgb(255, 99, 99)']);
  const c = await run(pages.cluster, inPage(`return bars.map((b) => b.style.getPropertyValue('fill'));`));
  const a = 'rgb(99, 102, 241)', b = 'rgb(34, 197, 94)';
  assert.deepEqual(c, [a, a, b, b, b]);
});

test('trend overlays: forecast, moving average and running total', { skip: !haveModule }, async () => {
  const r = await run(pages.forecast, inPage(`
    const lines = [...svg.querySelectorAll('polyline')];
    return { dashed: lines.filter((l) => l.getAttribute('stroke-dasharray') === '6,4').map((l) => l.getAttribute('points').split(' ').length),
             avg: lines.filter((l) => l.getAttribute('stroke') === '#f59e0b').length,
             cum: lines.filter((l) => l.getAttribute('stroke') === '#6366f1').map((l) => l.getAttribute('points').split(' ').pop()),
             T, edge: num(bars[2], 'x') + num(bars[2], 'width') / 2 };`));
  assert.deepEqual(r.dashed, [3]);
  assert.equal(r.avg, 1);
  const [x, y] = r.cum[0].split(',').map(Number);
  assert.ok(Math.abs(y - r.T) < 1e-6 && Math.abs(x - r.edge) < 1e-6);
});

test('the area fill closes the line down to the plot bottom, under the line', { skip: !haveModule }, async () => {
  const r = await run(pages.area, inPage(`
    const p = svg.querySelector('polygon[stroke="none"]');
    if (!p) return null;
    return { next: p.nextElementSibling && p.nextElementSibling.tagName, base: T + H,
             pts: p.getAttribute('points').trim().split(/\\s+/).slice(-2) };`));
  assert.ok(r, 'no area polygon');
  assert.equal(r.next, 'polyline');
  assert.ok(r.pts.every((p) => Math.abs(+p.split(',')[1] - r.base) < 1e-6));
});

// (page, what the page shows, expected)
const CASES = [
  ['delta', `return texts();`, ['+25.0%', '-20.0%', '+0.0%', '-100.0%']],
  ['mean1', `return texts();`, []],
  ['mean2', `return texts();`, ['-2.0', '+2.0']],
  ['growthFallback', `const r = svg.querySelector('g > rect'); return [+r.getAttribute('x'), +r.getAttribute('y'), texts()];`,
    [634, 42, ['+100.0% total']]],
  // points without spread have no coefficient: no badge, not an "r = 0.00"
  ['corrFlat', `return [svg.querySelectorAll('g > rect').length, texts()];`, [0, []]],
  ['rankTie', `return [...svg.querySelectorAll('circle')].map((c) => +c.getAttribute('cx'));`, [100 + 15]],
  ['maxTie', `return [bars.map((b) => b.style.getPropertyValue('fill') !== ''), texts()];`, [[false, true, false], ['7']]],
  ['pareto85', `return +svg.querySelector('line').getAttribute('x1');`, 90],
  ['cluster3', `return bars.map((b) => b.style.getPropertyValue('fill'));`,
    ['rgb(148, 163, 184)', 'rgb(148, 163, 184)', 'rgb(99, 102, 241)', 'rgb(99, 102, 241)', 'rgb(99, 102, 241)']],
  ['forecast', `return bars.map((b) => Math.round(num(b, 'height') * 1e6) / 1e6);`,
    [10, 20, 30].map((v) => Math.round(v / 54 * 360 * 1e6) / 1e6)],
  ['noRange', `return svg.querySelectorAll('rect:not([data-idx])').length;`, 0],
  ['errorsTwice', `const x = 75; return [...svg.querySelectorAll('line')].filter((l) => +l.getAttribute('x1') === x && +l.getAttribute('x2') === x).map((l) => +l.getAttribute('y2'));`,
    [346 - 3, 346 - 3 - (2 * 36 + 6)]],
  ['boxWide', `return [svg.getAttribute('viewBox'), svg.getAttribute('width')];`, ['0 0 928 480', '928']],
  ['logTwice', `return bars.map((b) => num(b, 'height'));`, [120, 240, 360]],
  ['stdZero', `const p = svg.querySelector('polygon').getAttribute('points').split(' '); return [p.length, p[0] === p[5], p[2] === p[3]];`,
    [6, true, true]],
  ['nonFinite', `return svg.querySelectorAll('line,text').length;`, 0],
];

test('edge cases of the overlay scripts on hand-made pages', { skip: !haveModule }, async () => {
  for (const [name, body, want] of CASES) {
    const got = await run(pages.cases[name], inPage(body));
    assert.deepEqual(got, want, name);
  }
});

// The gallery's overlay pages, and bars that reach the top of the plot
// under piles of labels: every text and badge the overlays draw lies inside
// the svg, and none lies on another (a badge's number on its own disc is
// one badge).
function galleryPages() {
  return pythonJson(`
import json, os, sys
sys.path.insert(0, os.path.join(${JSON.stringify(process.cwd())}, '..', '..', 'scripts'))
import gallery, korvanth
out = {}
for call, name, payload, *finish in gallery.part_demos():
    if 'marks' not in name:
        continue
    page = gallery.call_reading_its_keys(call, payload)
    out[name] = (finish[0](korvanth.Chart(page)) if finish else korvanth.Chart(page)).html
def page(name, **kw): return korvanth.Chart(korvanth._korv_call(name, json.dumps(kw)))
tall = lambda values: page("bar", labels=[chr(97 + i) for i in range(len(values))], values=values, title="Tall")
out["piled"] = tall([5, 40, 39]).value_labels().pct_of_total().delta_labels().diff_from_mean().rank_badges(3).html
out["errors"] = tall([10, 40, 20]).error_bars(8).delta_labels().value_labels().annotate_max("Top").html
out["marked"] = tall([1] * 9 + [30]).annotate_max("Best").outliers(1.5).rank_badges(2).value_labels().html
print(json.dumps(out))
`);
}

const placed = `
  const svg = document.querySelector('svg');
  const box = svg.getBoundingClientRect();
  const items = [];
  for (const g of svg.querySelectorAll('g')) {
    const kids = [...g.children];
    if (kids.length === 2 && kids[0].tagName === 'circle' && kids[1].tagName === 'text')
      items.push({ what: 'badge ' + kids[1].textContent, r: g.getBoundingClientRect(), el: g });
  }
  const inBadge = (e) => items.some((i) => i.el.contains(e));
  for (const t of svg.querySelectorAll('text')) {
    if (!t.textContent.trim() || inBadge(t)) continue;
    items.push({ what: t.textContent, r: t.getBoundingClientRect(), el: t });
  }
  const faults = [];
  for (const i of items) {
    const r = i.r;
    if (r.width === 0) continue;
    if (r.top < box.top - 0.5 || r.bottom > box.bottom + 0.5 || r.left < box.left - 0.5 || r.right > box.right + 0.5)
      faults.push('outside: ' + i.what);
  }
  for (let a = 0; a < items.length; a++)
    for (let b = a + 1; b < items.length; b++) {
      const p = items[a].r, q = items[b].r;
      const w = Math.min(p.right, q.right) - Math.max(p.left, q.left);
      const h = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
      if (w > 1 && h > 1) faults.push(items[a].what + ' on ' + items[b].what);
    }
  return faults;
`;

test('overlay texts and badges keep inside the svg and off one another', { skip: !haveModule }, async () => {
  const all = galleryPages();
  assert.ok(Object.keys(all).length >= 14, Object.keys(all).join(', '));
  const faults = {};
  for (const [name, html] of Object.entries(all)) {
    const got = await run(html, new Function(placed));
    if (got.length) faults[name] = got;
  }
  assert.deepEqual(faults, {});
});
