// The card under the pointer shows the data's own digits, as the marks
// carry them; overlays that read the marks compute from the same values.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson, pythonJsonIn,
  earlierModuleDir, haveEarlierModule, onVertex } from '../lib/harness.mjs';

const PAGES = `
import json, numpy as np, korvanth
def kc(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
V = [1.23456, -2.966, 0.0617]
near = [1.0049, 1.0049, 1.0055]
out = {
    "bar": kc("bar", labels=["a", "b", "c"], values=V),
    "huge": kc("bar", labels=["a", "b"], values=[1.85e17, 2.0]),
    "scatter": kc("scatter", x=[0.0617, 0.0219, 1.5], y=[0.0219, -2.966, 30]),
    "grouped": kc("bar", labels=["a", "b"], series=[[1.23456, -2.966], [0.0617, 1.0049]], series_names=["p", "q"],
                  variant="grouped"),
    "line": kc("line", labels=["a", "b", "c"], values=V, show_points=True),
    "default_line": kc("build_line_chart", labels=["a", "b", "c"], values=V),
    "mean": korvanth.Chart(kc("bar", labels=["a", "b", "c"], values=near)).mean_line(color="#ef0001").html,
    "max": korvanth.Chart(kc("bar", labels=["a", "b", "c"], values=V)).annotate_max(color="#ef0002").html,
}
print(json.dumps({"pages": out, "mean": float(np.mean(near)), "max": float(np.max(V))}))
`;

const EARLIER_BAR = `
import json, korvanth
print(json.dumps(korvanth._korv_call("bar", json.dumps({"labels": ["a", "b", "c"], "values": [1.23456, -2.966, 0.0617]}))))
`;

let browser;
let data;
before(async () => {
  if (!haveModule) return;
  data = pythonJson(PAGES);
  if (haveEarlierModule()) data.pages.earlier_bar = pythonJsonIn(earlierModuleDir(), EARLIER_BAR);
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

// [page, mark, the card's rows]
const CASES = [
  ['bar', 'rect[data-idx="0"]', [['Valeur', '1.23456']]],
  ['bar', 'rect[data-idx="1"]', [['Valeur', '-2.966']]],
  ['bar', 'rect[data-idx="2"]', [['Valeur', '0.0617']]],
  ['huge', 'rect[data-idx="0"]', [['Valeur', '1.85e17']]],
  ['huge', 'rect[data-idx="1"]', [['Valeur', '2.00']]],
  ['scatter', 'circle[data-idx="0"]', [['X', '0.0617'], ['Valeur', '0.0219']]],
  ['scatter', 'circle[data-idx="1"]', [['X', '0.0219'], ['Valeur', '-2.966']]],
  ['scatter', 'circle[data-idx="2"]', [['X', '1.50'], ['Valeur', '30.00']]],
  ['line', 'circle[data-idx="1"]', [['Valeur', '-2.966']]],
  ['earlier_bar', 'rect[data-idx="1"]', [['Valeur', '-2.966']]],
];

test('the card shows the value the mark carries, digit for digit', { skip: !haveModule }, async () => {
  for (const [name, sel, rows] of CASES) {
    if (!data.pages[name]) continue;  // a build folder without the earlier build
    const { page, errors, close } = await openPage(browser, { html: data.pages[name] });
    await hoverMark(page, sel);
    assert.deepEqual((await tooltipCard(page))?.rows, rows, `${name} ${sel}`);
    assertNoErrors(errors);
    await close();
  }
});

test('every bar of a grouped chart shows its own value', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: data.pages.grouped });
  const marks = await page.$$eval('rect[data-idx]', (els) => els.map((e) => e.getAttribute('data-idx')));
  const seen = [];
  for (const i of marks) {
    await hoverMark(page, `rect[data-idx="${i}"]`);
    seen.push((await tooltipCard(page))?.rows[0][1]);
  }
  assert.deepEqual(seen.sort(), ['-2.966', '0.0617', '1.0049', '1.23456']);
  assertNoErrors(errors);
  await close();
});

test('a point of the line names its own value', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: data.pages.default_line });
  for (const [k, want] of [[0, '1.23456'], [1, '-2.966'], [2, '0.0617']]) {
    const p = await onVertex(page, k);
    await page.mouse.move(p.x - 15, p.y);
    await page.mouse.move(p.x, p.y, { steps: 4 });
    assert.deepEqual((await tooltipCard(page))?.rows, [['Valeur', want]], `vertex ${k}`);
  }
  assertNoErrors(errors);
  await close();
});

test('the mean line and the highest mark read the exact values', { skip: !haveModule }, async () => {
  // Two decimals would round the bars to 1.00, 1.00, 1.01 and their mean to
  // 1.00; the values themselves average 1.0051.
  const text = async (name, colour) => {
    const { page, errors, close } = await openPage(browser, { html: data.pages[name] });
    const t = await page.evaluate((c) => {
      const e = [...document.querySelectorAll('svg text')].find((x) => x.getAttribute('fill') === c);
      return e && e.textContent;
    }, colour);
    assertNoErrors(errors);
    await close();
    return t;
  };
  assert.equal(await text('mean', '#ef0001'), 'μ ' + data.mean.toFixed(2));
  assert.equal(data.mean.toFixed(2), '1.01');
  assert.equal(await text('max', '#ef0002'), String(data.max));
});

test('the horizontal bars\' value texts keep inside the page, each on its own side of 0', { skip: !haveModule }, async () => {
  const got = pythonJson(`
import json, korvanth
import plotly.data
df = plotly.data.gapminder()
d = df[df.year == 2007]
gdp = (d["pop"] * d["gdpPercap"]).groupby(d["continent"]).sum()
sets = [[str(k) for k in gdp.index], [float(v - gdp.mean()) for v in gdp.values], [float(v) for v in gdp.values]]
out = []
for vals in (sets[1], sets[2], [10.2e9, 25e9, 51e9], [-34e9, 17e9, 51e9], [24.0, 38.0, 42.0], [-42.0, -31.5, -12.25],
             [1e300, -1e300, 2.5e299], [1e-300, 2.5e-300, -4e-300]):
    labels = sets[0][:len(vals)]
    out.append([str(vals[:3]), korvanth._korv_call("build_hbar", json.dumps({"labels": labels, "values": vals}))])
    out.append([str(vals[:3]) + " bar", korvanth._korv_call("bar", json.dumps(
        {"labels": labels, "values": vals, "variant": "horizontal", "show_values": True}))])
print(json.dumps(out))
`);
  for (const [name, html] of got) {
    const { page, errors, close } = await openPage(browser, { html, viewport: { width: 1000, height: 700 } });
    const { width, height, labels } = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const bars = [...svg.querySelectorAll('rect[data-v]')].map((r) => {
        const b = r.getBBox();
        return { x: b.x, y: b.y, width: b.width, height: b.height };
      });
      const values = [...svg.querySelectorAll('rect[data-v]')].map((r) => Number(r.getAttribute('data-v')));
      return {
        width: svg.width.baseVal.value,
        height: svg.height.baseVal.value,
        labels: [...svg.querySelectorAll('text.zk-val')].map((t) => {
          const b = t.getBBox();
          const mid = b.y + b.height / 2;
          const k = bars.findIndex((r) => r.y <= mid && mid <= r.y + r.height);
          return { text: t.textContent, x0: b.x, y0: b.y, x1: b.x + b.width, y1: b.y + b.height, bar: bars[k], v: values[k] };
        }),
      };
    });
    assert.ok(labels.length > 0, name);
    for (const l of labels) {
      assert.ok(l.x0 >= 0 && l.x1 <= width && l.y0 >= 0 && l.y1 <= height,
        `${name}: ${l.text} passes the page (${l.x0}..${l.x1} of ${width})`);
      assert.ok(l.bar, `${name}: ${l.text} stands in no bar's row`);
      // A negative bar's text lies left of the zero line, a positive one's right of it.
      if (l.v < 0) assert.ok(l.x1 <= l.bar.x + l.bar.width + 0.5, `${name}: ${l.text} crosses 0`);
      else assert.ok(l.x0 >= l.bar.x - 0.5, `${name}: ${l.text} crosses 0`);
    }
    assertNoErrors(errors);
    await close();
  }
});
