// Pie and funnel pages made by the built module load without console errors
// in every variant, and hovering a slice or stage shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const PIES = ['basic', 'donut', 'exploded', 'subplots', 'proportional', 'semi', 'kpi', 'nested', 'pattern',
  'nightingale', 'waffle'];
const FUNNELS = ['basic', 'stepped', 'rounded', 'chevron', 'pyramid', 'inverted', 'conversion', 'compare',
  'grouped'];

function makePages() {
  const code = `
import json, korvanth
labels = ["A", "B", "C", "D"]
slots = json.dumps([{"title": "tip-" + str(k), "kv": [["k", str(k)]]} for k in range(8)])
base = {"title": "Mix", "labels": labels, "values": [40, 30, 20, 10], "hover_json": slots,
        "series": [[4, 3, 2, 1], [1, 2, 3, 4]], "secondary_values": [5, 5], "center_text": "C",
        "series_names": ["S", "T"], "category_series": [labels, labels]}
call = lambda name, **kw: korvanth._korv_call(name, json.dumps(dict(base, **kw)))
out = {"pie_" + v: call("pie", variant=v) for v in ${JSON.stringify(PIES)}}
out.update({"funnel_" + v: call("funnel", variant=v) for v in ${JSON.stringify(FUNNELS)}})
out["pie_chart"] = call("build_pie_chart")
out["donut_chart"] = call("build_donut_chart")
out["pie_sorted"] = call("pie", sort_order="asc")
out["funnel_sorted"] = call("funnel", sort_order="asc", series=[])
out["pie_plain"] = korvanth._korv_call("pie", json.dumps({"labels": labels, "values": [40, 30, 20, 10]}))
print(json.dumps(out))
`;
  return pythonJson(code);
}

// A point of the mark that the pointer really meets: sectors and rings have
// bounding-box centres outside them, so search the box for a point whose
// topmost element is the mark itself.
async function pointInside(page, selector) {
  const p = await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    if (!el) return null;
    const r = el.getBoundingClientRect();
    for (let n = 2; n <= 32; n *= 2) {
      for (let i = 1; i < n; i += 2) {
        for (let j = 1; j < n; j += 2) {
          const x = r.left + (r.width * i) / n, y = r.top + (r.height * j) / n;
          if (document.elementFromPoint(x, y) === el) return { x, y };
        }
      }
    }
    return null;
  }, selector);
  assert.ok(p, `no point inside ${selector}`);
  return p;
}

// Small steps from the top-left corner, as the harness moves, so the pointer
// never lands on a card that is already shown.
async function hoverInside(page, selector) {
  const p = await pointInside(page, selector);
  await page.mouse.move(0, 0);
  await page.mouse.move(p.x, p.y, { steps: Math.max(1, Math.ceil(Math.hypot(p.x, p.y) / 8)) });
  return p;
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

const EVERY = [...PIES.map((v) => 'pie_' + v), ...FUNNELS.map((v) => 'funnel_' + v), 'pie_chart', 'donut_chart'];

test('every pie and funnel page loads cleanly and hovering mark 1 shows its slot', { skip: !haveModule }, async () => {
  for (const name of EVERY) {
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.ok(n >= 4, name);
    await hoverInside(page, 'svg [data-idx="1"]');
    assert.equal((await tooltipCard(page)).title, 'tip-1', name);
    assertNoErrors(errors);
    await close();
  }
});

test('after a sort the hovered mark shows the slot of its own item', { skip: !haveModule }, async () => {
  for (const name of ['pie_sorted', 'funnel_sorted']) {
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    // Ascending: D (input 3) is drawn first.
    assert.equal(await page.evaluate(() => document.querySelector('svg [data-idx="0"]').getAttribute('data-lbl')),
      'D', name);
    await hoverInside(page, 'svg [data-idx="0"]');
    assert.equal((await tooltipCard(page)).title, 'tip-3', name);
    assertNoErrors(errors);
    await close();
  }
});

test('without slots a slice tooltip shows its label and share', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.pie_plain });
  await hoverInside(page, 'svg path[data-idx="2"]');
  const card = await tooltipCard(page);
  assert.equal(card.title, 'C');
  assert.ok(JSON.stringify(card).includes('20.00%'), JSON.stringify(card));
  assertNoErrors(errors);
  await close();
});

// A funnel of 2007 GDP by continent wrote "20707949.96M" past the page's
// edge, and the screen read "20707949." for 2.07e13. Every value text of
// every funnel variant keeps inside the svg as drawn and apart from the others,
// for that funnel, one of trillions, one of the largest doubles and one of 3,000 stages.
test('funnel value texts keep inside the page and apart as drawn', { skip: !haveModule }, async () => {
  const got = pythonJson(`
import json, korvanth
import plotly.data
df = plotly.data.gapminder()
d = df[df.year == 2007]
gdp = (d["pop"] * d["gdpPercap"]).groupby(d["continent"]).sum().sort_values(ascending=False)
names, values = [str(k) for k in gdp.index], [float(v) for v in gdp.values]
sets = [(names, values), (["a", "b", "c", "d"], [9.87e14, 3.2e13, 7.5e12, 1.01e12]),
        (["a", "b", "c", "d", "e"], [1.5e308, 1e300, 6.02e23, 3.5e19, 1e15]),
        (["s%d" % i for i in range(3000)], [10.0 ** (16 - i * 0.15) * (1 + i % 7 / 10) for i in range(3000)])]
pop = df.groupby(["year", "continent"])["pop"].sum().astype(float)
continents = pop[2007].sort_values(ascending=False).index.tolist()
years = [[float(pop[y][c]) for c in continents] for y in (1952, 1977, 2007)]
top = max(max(g) for g in years)
out = []
for labels, vals in sets:
    for v in ${JSON.stringify(FUNNELS)}:
        p = {"labels": labels, "values": vals, "variant": v, "title": "Funnel"}
        if v == "compare":
            p.update(series=[[x / (k + 1) for x in vals] for k in range(8)], category_series=[labels])
        elif v == "grouped":
            p.update(series=[vals, [x / 7 for x in vals]])
        out.append([v, korvanth._korv_call("funnel", json.dumps(p))])
out.append(["grouped row", korvanth._korv_call("funnel", json.dumps(
    {"labels": ["2007"], "values": values, "variant": "grouped", "series": [[x] for x in values]}))])
# continents' populations in three years as groups, as counted and near the largest double
for scale in (1.0, 1.7e308 / top):
    out.append(["grouped years", korvanth._korv_call("funnel", json.dumps(
        {"labels": continents, "series": [[x * scale for x in g] for g in years], "variant": "grouped",
         "series_names": ["1952", "1977", "2007"], "title": "Population"}))])
print(json.dumps(out))
`);
  for (const [variant, html] of got) {
    const { page, errors, close } = await openPage(browser, { html, viewport: { width: 1000, height: 700 } });
    const { width, boxes, title, marks } = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const box = (e) => {
        const b = e.getBBox();
        return [b.x, b.y, b.x + b.width, b.y + b.height];
      };
      const heading = [...svg.querySelectorAll('text')].find((t) => t.getAttribute('font-size') === '15');
      return {
        width: svg.width.baseVal.value,
        boxes: [...svg.querySelectorAll('text.zk-val')].map((t) => [t.textContent, ...box(t),
          +t.getAttribute('x'), +t.getAttribute('y')]),
        title: heading ? box(heading) : null,
        marks: [...svg.querySelectorAll('[data-idx]')].map((m) => [m.getAttribute('d'), ...box(m)]),
      };
    });
    assert.ok(boxes.length > 0, variant);
    if (variant !== 'grouped row') {
      // the title's box meets no mark
      assert.ok(title, variant);
      const [tx0, ty0, tx1, ty1] = title;
      for (const [d, x0, y0, x1, y1] of marks) {
        assert.ok(!(tx0 < x1 && x0 < tx1 && ty0 < y1 && y0 < ty1), `${variant}: the title meets ${d}`);
      }
    }
    if (variant.startsWith('grouped')) {
      // A value text lies on its segment (written at the middle of the segment's
      // bottom edge, on the row's baseline) between its slanted sides, at the
      // top and at the bottom of the text's box: its end never on the page.
      const segs = marks.map(([d]) => {
        const n = d.match(/-?[\d.]+/g).map(Number);
        const [top, bottom] = [n[1], n[5]];
        const at = (y) => {
          const a = (Math.min(Math.max(y, top), bottom) - top) / (bottom - top);
          return [n[0] + (n[6] - n[0]) * a, n[2] + (n[4] - n[2]) * a];
        };
        return { d, x: (n[4] + n[6]) / 2, baseline: top + Math.trunc((bottom - top) / 2) + 4, at };
      });
      for (const [text, x0, y0, x1, y1, x, y] of boxes) {
        const own = segs.filter((g) => g.baseline === y && Math.abs(g.x - x) <= 0.02);
        assert.equal(own.length, 1, `${variant}: ${text} has one segment`);
        for (const band of [y0, y1]) {
          const [left, right] = own[0].at(band);
          assert.ok(left - 0.5 <= x0 && x1 <= right + 0.5,
            `${variant}: ${text} (${x0}..${x1}) passes its segment (${left}..${right} at y ${band}): ${own[0].d}`);
        }
      }
    }
    for (let i = 0; i < boxes.length; i++) {
      const [a, ax0, ay0, ax1, ay1] = boxes[i];
      assert.ok(ax0 >= 0 && ax1 <= width, `${variant}: ${a} passes the page (${ax0}..${ax1} of ${width})`);
      for (let j = i + 1; j < boxes.length; j++) {
        const [b, bx0, by0, bx1, by1] = boxes[j];
        assert.ok(!(ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1), `${variant}: ${a} meets ${b}`);
      }
    }
    assertNoErrors(errors);
    await close();
  }
});

// Texts read on what lies behind them as drawn: the legend a dark pie's page
// builds, the shares on light and dark slices, and the funnel's stage texts
// (inside their stage or beside it) keep inside the svg, apart, at 3:1 or
// better against the slice, stage or page under their middle.
test('pie and funnel texts keep inside, apart and readable on what lies behind them', { skip: !haveModule }, async () => {
  const got = pythonJson(`
import json, korvanth
names = ["China", "India", "United States", "Indonesia", "Brazil", "Pakistan", "Bangladesh", "Korea, Rep."]
pops = [1318683096, 1110396331, 301139947, 223547000, 190010647, 169270617, 150448339, 49044790]
compare = {"series": [[345.2e6, 237.7e6, 950, 12], [5000, 2800, 1200, 250]], "series_names": ["Asia", "Europe"],
           "category_series": [names[:4], names[4:]], "variant": "compare"}
out = []
for bg in ({}, {"background": "#0f172a"}, {"background": "#111827"}):
    for v in ("basic", "donut", "nightingale"):
        out.append(["pie " + v + str(bg), korvanth._korv_call("pie", json.dumps(dict(
            bg, labels=names, values=pops, variant=v, legend_position="right")))])
    for v in ("basic", "rounded", "pyramid"):
        out.append(["funnel " + v + str(bg), korvanth._korv_call("funnel", json.dumps(dict(
            bg, labels=names, values=pops, variant=v)))])
    out.append(["funnel compare" + str(bg), korvanth._korv_call("funnel", json.dumps(dict(bg, **compare)))])
print(json.dumps(out))
`);
  for (const [name, html] of got) {
    const { page, errors, close } = await openPage(browser, { html });
    const found = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const rgb = (s) => {
        const m = /rgba?\(([^)]*)\)/.exec(s || '');
        if (!m) return null;
        const p = m[1].split(/[\s,/]+/).map(Number);
        return { c: p.slice(0, 3), a: p.length > 3 ? p[3] : 1 };
      };
      const lum = (c) => c.reduce((l, v, i) => {
        const x = v / 255;
        return l + [0.2126, 0.7152, 0.0722][i] * (x <= 0.04045 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4);
      }, 0);
      const contrast = (a, b) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);
      const bgRect = svg.querySelector('.zk-bg');
      const page = rgb(getComputedStyle(bgRect).fill).c;
      const frame = svg.getBoundingClientRect();
      const texts = [...svg.querySelectorAll('text')].filter((t) => t.getClientRects().length &&
        getComputedStyle(t).display !== 'none' && t.textContent.trim() && !t.classList.contains('zk-gl') &&
        !t.classList.contains('zk-ttl'));
      return texts.map((t) => {
        const r = t.getBoundingClientRect();
        const x = r.left + r.width / 2, y = r.top + r.height / 2;
        // the topmost mark under the text's middle, seen over the page
        const mark = document.elementsFromPoint(x, y).find((e) => e !== t && e.closest('svg') === svg &&
          e.hasAttribute('data-idx'));
        let behind = page;
        if (mark) {
          const f = rgb(getComputedStyle(mark).fill);
          const o = Number(getComputedStyle(mark).opacity) * Number(getComputedStyle(mark).fillOpacity);
          if (f) behind = f.c.map((v, i) => Math.round(o * v + (1 - o) * page[i]));
        }
        const ink = rgb(getComputedStyle(t).fill).c;
        return {
          text: t.textContent, legend: t.classList.contains('zk-leg-tx'), ratio: contrast(ink, behind),
          box: [r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top],
          width: frame.width, height: frame.height,
        };
      });
    });
    assert.ok(found.length > 0, name);
    if (name.startsWith('pie basic') || name.startsWith('pie donut')) {
      assert.ok(found.some((f) => f.legend), `${name}: the page builds its legend`);
    }
    for (const f of found) {
      assert.ok(f.ratio >= 2.95, `${name}: "${f.text}" reads at ${f.ratio.toFixed(2)}:1`);
      const [x0, y0, x1, y1] = f.box;
      assert.ok(x0 >= -0.5 && y0 >= -0.5 && x1 <= f.width + 0.5 && y1 <= f.height + 0.5,
        `${name}: "${f.text}" passes the svg (${f.box.map((v) => v.toFixed(1))})`);
    }
    if (!name.startsWith('pie basic') && !name.startsWith('pie donut')) {
      // funnel texts and the nightingale's values and names stand apart
      for (let i = 0; i < found.length; i++) {
        for (let j = i + 1; j < found.length; j++) {
          const [a0, b0, a1, b1] = found[i].box, [c0, d0, c1, d1] = found[j].box;
          const meet = a0 < c1 - 0.5 && c0 < a1 - 0.5 && b0 < d1 - 0.5 && d0 < b1 - 0.5;
          assert.ok(!meet, `${name}: "${found[i].text}" meets "${found[j].text}"`);
        }
      }
    }
    assertNoErrors(errors);
    await close();
  }
});
