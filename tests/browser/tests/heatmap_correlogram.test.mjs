// Heatmap and correlogram pages made by the built module load without console
// errors in every variant, and every cell shows its own tooltip slot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, hoverEachMark, hoverMark, tooltipCard, haveModule,
  pythonJson, pythonJsonIn, haveEarlierModule, earlierModuleDir }
  from '../lib/harness.mjs';

const HEATMAP = ['basic', 'annotated', 'categorical', 'unequal', 'log', 'discrete', 'correlation', 'density',
  'contour', 'temporal', 'cluster', 'bubble', 'marginal', 'confusion', 'pivot', 'polar'];
const CORRELOGRAM = ['circle', 'heatmap', 'text', 'ellipse', 'mixed', 'pie_square', 'circle_legend'];

function makePages() {
  const code = `
import json, korvanth
def call(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
rows = ["North", "South", "East"]
cols = ["0h", "6h", "12h", "18h"]
vals = [3, 7, 1, 9, 4, 2, 8, 6, 5, 0, 11, 10]
slots = json.dumps([{"title": "tip-%d" % i, "kv": [["k", str(i)]]} for i in range(25)])
out = {}
for v in ${JSON.stringify(HEATMAP)}:
    out["heatmap-" + v] = call("heatmap", labels=rows, col_labels=cols, values=vals, variant=v, hover_json=slots)
out["heatmap-plain"] = call("heatmap", labels=rows, col_labels=cols, values=vals)
m = [[1, 0.6, -0.4], [0.6, 1, 0.2], [-0.4, 0.2, 1]]
for v in ${JSON.stringify(CORRELOGRAM)}:
    out["correlogram-" + v] = call("correlogram", labels=["a", "b", "c"], matrix=m, variant=v, hover_json=slots)
print(json.dumps(out))
`;
  return pythonJson(code);
}

// The current module's pages, and the few that `few` keeps of each earlier file's.
function eachBuild(code, few) {
  const builds = [['current', pythonJson(code)]];
  for (const which of ['earlier', 'earlier2'])
    if (haveEarlierModule(which)) builds.push([which, few(pythonJsonIn(earlierModuleDir(which), code))]);
  return builds;
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every heatmap variant loads cleanly and each cell shows its own slot', { skip: !haveModule }, async () => {
  for (const v of HEATMAP) {
    const name = 'heatmap-' + v;
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    if (v === 'polar') {
      // the wheel writes its own tooltips: row, separator, column
      await assertOwnTooltips(page, name, 12, (i) => `${['North', 'South', 'East'][Math.floor(i / 4)]} \u00b7 ${['0h', '6h', '12h', '18h'][i % 4]}`);
    } else {
      await assertOwnTooltips(page, name, 12, (i) => 'tip-' + i);
    }
    assertNoErrors(errors);
    await close();
  }
});

test('without slots a heatmap cell tooltip comes from the cell', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages['heatmap-plain'] });
  await hoverMark(page, 'rect[data-idx="5"]');
  const card = await tooltipCard(page);
  assert.ok(card && card.title.length > 0);
  assertNoErrors(errors);
  await close();
});

test('every correlogram variant loads cleanly and each cell shows its own slot', { skip: !haveModule }, async () => {
  // (a number cell's card lies on an unpainted rect under its text)
  const counts = { circle: 9, heatmap: 9, text: 9, ellipse: 9, mixed: 6, pie_square: 6, circle_legend: 3 };
  for (const v of CORRELOGRAM) {
    const name = 'correlogram-' + v;
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const ids = await page.evaluate(() => [...new Set([...document.querySelectorAll('svg [data-idx]')]
      .map((e) => +e.getAttribute('data-idx')))]);
    assert.equal(ids.length, counts[v], name);
    if (ids.length) {
      const seen = await hoverEachMark(page);
      for (const [i, titles] of seen) assert.equal(titles[0], 'tip-' + i, `${name} ${i}`);
    }
    assertNoErrors(errors);
    await close();
  }
});

// Column labels rise from their column away from the grid: the cells, drawn
// after them, never cover them, and the page makes room so that none is cut
// by its edge. Long names (the wine set's correlation), every angle the
// variants use (40 and 70 degrees), a title or none, the colour bar at the right or below, and
// the clustered grid, whose column tree stays above them; in both builds.
test('heatmap column labels stand whole above the cells, inside the svg', { skip: !haveModule }, async () => {
  const code = `
import json, korvanth
from sklearn.datasets import load_wine
d = load_wine()
names = [str(n) for n in d.feature_names]
cols = list(zip(*d.data.tolist()))
def corr(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    return sab / (sum((x - ma) ** 2 for x in a) * sum((y - mb) ** 2 for y in b)) ** 0.5
m = [corr(a, b) for a in cols for b in cols]
out = {}
for v in ["correlation", "basic", "temporal", "cluster", "categorical"]:
    for title in ["Wine", ""]:
        for bar in ["right", "bottom"]:
            kw = dict(labels=names, col_labels=names, values=m, variant=v, title=title, colorbar_position=bar)
            out[f"{v}/{title or 'untitled'}/{bar}"] = korvanth._korv_call("heatmap", json.dumps(kw))
print(json.dumps(out))
`;
  // the earlier build shares the grid: two of its pages suffice
  const few = (all) => ({ a: all['correlation/Wine/right'], b: all['temporal/untitled/bottom'] });
  const builds = eachBuild(code, few);
  for (const [build, made] of builds) {
    for (const [name, html] of Object.entries(made)) {
      const { page, errors, close } = await openPage(browser, { html });
      const got = await page.evaluate(() => {
        const svg = document.querySelector('svg');
        const s = svg.getBoundingClientRect();
        const cells = [...svg.querySelectorAll('rect[data-idx]')].map((r) => r.getBoundingClientRect());
        const gridTop = Math.min(...cells.map((r) => r.top));
        const labels = [...svg.querySelectorAll('text[transform^="rotate"]')].map((t) => {
          const b = t.getBoundingClientRect();
          return { text: t.textContent, top: b.top, bottom: b.bottom, left: b.left, right: b.right };
        });
        // the clustered grid's column tree: the tree lines that stand above the grid
        const tree = [...svg.querySelectorAll('line[stroke="#94a3b8"]')].map((l) => l.getBoundingClientRect())
          .filter((b) => b.bottom <= gridTop).map((b) => b.bottom);
        return { svg: { top: s.top, bottom: s.bottom, left: s.left, right: s.right }, gridTop, labels, tree };
      });
      const where = `${build} ${name}`;
      assert.ok(got.labels.length === 13, `${where}: ${got.labels.length} column labels`);
      for (const l of got.labels) {
        assert.ok(l.bottom <= got.gridTop, `${where}: "${l.text}" reaches ${l.bottom} under the grid top ${got.gridTop}`);
        assert.ok(l.top >= got.svg.top && l.left >= got.svg.left && l.right <= got.svg.right,
          `${where}: "${l.text}" passes the svg's edge: ${JSON.stringify(l)} in ${JSON.stringify(got.svg)}`);
      }
      const labelsTop = Math.min(...got.labels.map((l) => l.top));
      for (const bottom of got.tree) assert.ok(bottom <= labelsTop, `${where}: the tree reaches ${bottom} under ${labelsTop}`);
      if (name.startsWith('cluster')) assert.ok(got.tree.length > 0, where);
      assertNoErrors(errors);
      await close();
    }
  }
});

// The wine set's names (up to 28 characters) and correlations (values like
// "-0.072" and "0.0039") on the correlogram and the heatmaps that draw their
// own labels: every name inside the svg, no two names over each other, no
// name under a mark, and every value text no wider than its cell, as shown.
test('long names and value texts stand whole and apart on correlograms and heatmaps', { skip: !haveModule }, async () => {
  const code = `
import json, korvanth
from sklearn.datasets import load_wine
import pandas as pd
d = load_wine(as_frame=True).frame.drop(columns=["target"])
c = d.corr()
names = [str(n) for n in c.columns]
m = c.values.tolist()
out = {}
for v in ${JSON.stringify(CORRELOGRAM)}:
    for title in ["Wine", ""]:
        out[f"correlogram/{v}/{title}"] = korvanth._korv_call("correlogram", json.dumps(dict(labels=names, matrix=m, variant=v, title=title)))
out["correlogram/circle/values"] = korvanth._korv_call("correlogram", json.dumps(dict(labels=names, matrix=m, show_values=True)))
out["correlogram/circle/narrow"] = korvanth._korv_call("correlogram", json.dumps(dict(labels=names, matrix=m, width=360, height=360)))
flat = [x for row in m for x in row]
for v in ["correlation", "annotated", "confusion", "marginal", "bubble", "pivot", "polar"]:
    kw = dict(labels=names, col_labels=names, values=flat, variant=v, title="Wine")
    out[f"heatmap/{v}"] = korvanth._korv_call("heatmap", json.dumps(kw))
print(json.dumps(out))
`;
  const few = (all) => ({ a: all['correlogram/circle/Wine'], b: all['correlogram/text/'], c: all['heatmap/correlation'],
    d: all['heatmap/marginal'] });
  const builds = eachBuild(code, few);
  for (const [build, made] of builds) {
    for (const [name, html] of Object.entries(made)) {
      const { page, errors, close } = await openPage(browser, { html });
      const got = await page.evaluate(() => {
        const svg = document.querySelector('svg');
        const s = svg.getBoundingClientRect();
        // a text's box as the four corners it is drawn at, turned with it
        const quad = (t) => {
          const b = t.getBBox(), m = t.getScreenCTM();
          return [[b.x, b.y], [b.x + b.width, b.y], [b.x + b.width, b.y + b.height], [b.x, b.y + b.height]]
            .map(([x, y]) => new DOMPoint(x, y).matrixTransform(m)).map((p) => [p.x, p.y]);
        };
        const shown = (t) => t.textContent.trim() && getComputedStyle(t).display !== 'none';
        const names = [...svg.querySelectorAll('text')].filter((t) => shown(t) && !t.classList.contains('zk-val')
          && t.getAttribute('font-size') !== '15' && t.getAttribute('font-size') !== '13'
          && !/^-?[\d.]+$/.test(t.textContent) && !/totals$/.test(t.textContent))
          .map((t) => ({ text: t.textContent, q: quad(t) }));
        const marks = [...svg.querySelectorAll('[data-idx]')].map((e) => {
          const b = e.getBoundingClientRect();
          return [[b.left, b.top], [b.right, b.top], [b.right, b.bottom], [b.left, b.bottom]];
        });
        const values = [...svg.querySelectorAll('text.zk-val')].filter(shown).map((t) => {
          const cell = t.previousElementSibling;
          const b = t.getBoundingClientRect();
          return { text: t.textContent, width: b.width, x: b.left + b.width / 2,
            cell: cell && cell.matches('[data-idx]') && cell.tagName === 'rect' ? cell.getBoundingClientRect().width : null };
        });
        return { svg: [s.left, s.top, s.right, s.bottom], names, marks, values };
      });
      const where = `${build} ${name}`;
      // Two convex outlines overlap unless one of their edges' normals parts them (by more than a hair).
      const apart = (a, b) => [a, b].some((poly) => poly.some((p, i) => {
        const q = poly[(i + 1) % poly.length], nx = q[1] - p[1], ny = p[0] - q[0], len = Math.hypot(nx, ny) || 1;
        const proj = (pts) => pts.map(([x, y]) => (x * nx + y * ny) / len);
        const pa = proj(a), pb = proj(b);
        return Math.max(...pa) <= Math.min(...pb) + 0.5 || Math.max(...pb) <= Math.min(...pa) + 0.5;
      }));
      assert.ok(got.names.length >= 13, `${where}: ${got.names.length} names`);
      const [l, t, r, b] = got.svg;
      for (const n of got.names)
        for (const [x, y] of n.q)
          assert.ok(x >= l - 0.5 && x <= r + 0.5 && y >= t - 0.5 && y <= b + 0.5,
            `${where}: "${n.text}" passes the svg's edge at ${x.toFixed(1)},${y.toFixed(1)} of ${got.svg}`);
      for (let i = 0; i < got.names.length; i++) {
        for (let j = i + 1; j < got.names.length; j++)
          assert.ok(apart(got.names[i].q, got.names[j].q), `${where}: "${got.names[i].text}" over "${got.names[j].text}"`);
        for (const mark of got.marks) assert.ok(apart(got.names[i].q, mark), `${where}: "${got.names[i].text}" under a mark`);
      }
      for (const v of got.values)
        if (v.cell !== null) assert.ok(v.width <= v.cell, `${where}: "${v.text}" is ${v.width} wide in a ${v.cell} cell`);
      if (name.startsWith('heatmap/correlation') || name.startsWith('heatmap/annotated'))
        assert.ok(got.values.length >= 150, `${where}: ${got.values.length} value texts`);
      assertNoErrors(errors);
      await close();
    }
  }
});

// The digits' correlation (61 features) and a 250 x 160 grid (as many cells
// as a page holds within its size budget, each drawn): every cell
// inside the svg, and the heatmap's row and column names, thinned to every
// k-th, each inside the svg and apart from the others, as drawn; in both
// builds.
test('the digits correlation names its rows and columns apart, every cell inside', { skip: !haveModule }, async () => {
  const code = `
import json, korvanth
import numpy as np
from sklearn.datasets import load_digits
d = load_digits()
keep = d.data.std(axis=0) > 0
names = [n for n, k in zip(d.feature_names, keep) if k]
m = np.corrcoef(d.data[:, keep], rowvar=False).ravel().tolist()
out = {}
for v in ["correlation", "temporal", "cluster", "basic"]:
    for bar in ["right", "bottom"]:
        kw = dict(labels=names, col_labels=names, values=m, variant=v, title="Digits", colorbar_position=bar)
        out[f"{v}/{bar}"] = korvanth._korv_call("heatmap", json.dumps(kw))
rows = [f"row {i}" for i in range(250)]
cols = [f"col {j}" for j in range(160)]
out["grid/250x160"] = korvanth._korv_call("heatmap", json.dumps(dict(labels=rows, col_labels=cols,
    values=[((k * 7919) % 1000) / 10 for k in range(40000)])))
print(json.dumps(out))
`;
  const few = (all) => ({ a: all['correlation/right'], b: all['temporal/bottom'] });
  const builds = eachBuild(code, few);
  for (const [build, made] of builds) {
    for (const [name, html] of Object.entries(made)) {
      const { page, errors, close } = await openPage(browser, { html });
      const got = await page.evaluate(() => {
        const svg = document.querySelector('svg');
        const s = svg.getBoundingClientRect();
        const quad = (t) => {
          const b = t.getBBox(), m = t.getScreenCTM();
          return [[b.x, b.y], [b.x + b.width, b.y], [b.x + b.width, b.y + b.height], [b.x, b.y + b.height]]
            .map(([x, y]) => new DOMPoint(x, y).matrixTransform(m)).map((p) => [p.x, p.y]);
        };
        const cells = [...svg.querySelectorAll('[data-idx]')];
        const outside = cells.filter((c) => {
          const b = c.getBoundingClientRect();
          return !(b.width > 0 && b.height > 0 && b.left >= s.left - 0.5 && b.top >= s.top - 0.5
            && b.right <= s.right + 0.5 && b.bottom <= s.bottom + 0.5);
        }).length;
        const rows = [...svg.querySelectorAll('text[text-anchor="end"]')].filter((t) => !t.getAttribute('transform'))
          .map((t) => ({ text: t.textContent, q: quad(t) }));
        const cols = [...svg.querySelectorAll('text[transform^="rotate"]')].map((t) => ({ text: t.textContent, q: quad(t) }));
        return { svg: [s.left, s.top, s.right, s.bottom], cells: cells.length, outside, rows, cols };
      });
      const where = `${build} ${name}`;
      const apart = (a, b) => [a, b].some((poly) => poly.some((p, i) => {
        const q = poly[(i + 1) % poly.length], nx = q[1] - p[1], ny = p[0] - q[0], len = Math.hypot(nx, ny) || 1;
        const proj = (pts) => pts.map(([x, y]) => (x * nx + y * ny) / len);
        const pa = proj(a), pb = proj(b);
        return Math.max(...pa) <= Math.min(...pb) + 0.5 || Math.max(...pb) <= Math.min(...pa) + 0.5;
      }));
      assert.equal(got.cells, name.startsWith('grid') ? 40000 : 61 * 61, where);
      assert.equal(got.outside, 0, `${where}: ${got.outside} cells outside the svg`);
      const [l, t, r, b] = got.svg;
      for (const names of [got.rows, got.cols]) {
        assert.ok(names.length >= 7 && names.length < (name.startsWith('grid') ? 160 : 61), `${where}: ${names.length} names`);
        for (const n of names)
          for (const [x, y] of n.q)
            assert.ok(x >= l - 0.5 && x <= r + 0.5 && y >= t - 0.5 && y <= b + 0.5,
              `${where}: "${n.text}" passes the svg's edge at ${x.toFixed(1)},${y.toFixed(1)}`);
        for (let i = 1; i < names.length; i++)
          assert.ok(apart(names[i - 1].q, names[i].q), `${where}: "${names[i - 1].text}" over "${names[i].text}"`);
      }
      assertNoErrors(errors);
      await close();
    }
  }
});

// Populations up to 1.3e9 (the gapminder set's largest countries): the
// colour bars' value texts (at the right and below the grid, the bubble
// heatmap's, the polar wheel's) and the annotated and pivot cells' texts
// stand inside the svg as drawn, apart from each other, each cell's text no
// wider than its cell; in both builds.
test('colour-bar and cell texts of large values stand inside the svg and apart', { skip: !haveModule }, async () => {
  const code = `
import json, korvanth
rows = ["China", "India", "United States", "Indonesia", "Brazil", "Pakistan", "Bangladesh", "Nigeria", "Japan", "Mexico"]
cols = [str(y) for y in range(1952, 2008, 5)]
last = [1318683096, 1110396331, 301139947, 223547000, 190010647, 169270617, 150448339, 135031164, 127467972, 108700891]
vals = [round(p * (0.42 + 0.58 * (j / 11) ** 1.3)) for p in last for j in range(12)]
out = {}
for v, bar in [("basic", "right"), ("basic", "bottom"), ("correlation", "right"), ("log", "right"),
               ("annotated", "right"), ("pivot", "right"), ("bubble", "right"), ("polar", "right")]:
    kw = dict(labels=rows, col_labels=cols, values=vals, variant=v, colorbar_position=bar, title="Population")
    out[f"{v}/{bar}"] = korvanth._korv_call("heatmap", json.dumps(kw))
print(json.dumps(out))
`;
  const few = (all) => ({ a: all['basic/right'], b: all['annotated/right'], c: all['pivot/right'] });
  const builds = eachBuild(code, few);
  for (const [build, made] of builds) {
    for (const [name, html] of Object.entries(made)) {
      const { page, errors, close } = await openPage(browser, { html });
      const got = await page.evaluate(() => {
        const svg = document.querySelector('svg');
        const s = svg.getBoundingClientRect();
        const box = (t) => {
          const b = t.getBoundingClientRect();
          return { text: t.textContent, l: b.left, t: b.top, r: b.right, b: b.bottom };
        };
        const number = (t) => /^-?[\d.]+[kMBT]?$/.test(t.textContent.trim());
        const texts = [...svg.querySelectorAll('text')].filter((t) => number(t) && !t.getAttribute('transform'));
        // a cell's text follows its cell; the pivot's totals follow theirs
        const cellOf = (e) => e && e.tagName === 'rect'
          && (e.hasAttribute('data-idx') || ['#1e293b', '#312e81'].includes(e.getAttribute('fill')));
        const inCells = texts.filter((t) => cellOf(t.previousElementSibling));
        const cells = inCells.map((t) => ({ ...box(t), cell: t.previousElementSibling.getBoundingClientRect().width }));
        const others = texts.filter((t) => !inCells.includes(t)).map(box);
        return { svg: [s.left, s.top, s.right, s.bottom], cells, others };
      });
      const where = `${build} ${name}`;
      const [l, t, r, b] = got.svg;
      const all = [...got.cells, ...got.others];
      if (!name.startsWith('pivot') && !name.startsWith('annotated'))
        assert.ok(got.others.length >= 2, `${where}: ${got.others.length} colour-bar texts`);
      for (const x of all)
        assert.ok(x.l >= l - 0.5 && x.r <= r + 0.5 && x.t >= t - 0.5 && x.b <= b + 0.5,
          `${where}: "${x.text}" passes the svg's edge: ${JSON.stringify(x)} in ${got.svg}`);
      for (const c of got.cells) assert.ok(c.r - c.l <= c.cell + 0.5, `${where}: "${c.text}" is ${c.r - c.l} wide in a ${c.cell} cell`);
      for (let i = 0; i < all.length; i++)
        for (let j = i + 1; j < all.length; j++) {
          const p = all[i], q = all[j];
          const over = Math.min(p.r, q.r) - Math.max(p.l, q.l) > 0.5 && Math.min(p.b, q.b) - Math.max(p.t, q.t) > 0.5;
          assert.ok(!over, `${where}: "${p.text}" over "${q.text}"`);
        }
      if (name.startsWith('annotated') || name.startsWith('pivot'))
        assert.ok(got.cells.length >= 120, `${where}: ${got.cells.length} cell texts`);
      assertNoErrors(errors);
      await close();
    }
  }
});
