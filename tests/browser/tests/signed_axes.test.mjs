// Bar, line and pie pages of negative, zero-crossing, tiny and huge values:
// every data mark lies inside its svg, every mark of a value that is not 0
// has an area, and a log axis leaves the smallest bar a height.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, pythonJson } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, os, korvanth
# The pages are given keys that other variants read; their notes are not the test's business.
os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
L = ["A", "B", "C", "D", "E"]
base = [3, 5, 2, 4, 1]
sets = {
  "negative": [-v for v in base],
  "crossing": [3, -5, 2, -4, 1],
  "tiny": [v * 1e-6 for v in base],
  "huge": [v * 1e9 for v in base],
}
d = json.loads(korvanth._chart_variants_json())
out = {}
def add(name, fn, **kw):
    out[name] = korvanth._korv_call(fn, json.dumps(kw))
for sn, vals in sets.items():
    data = dict(labels=L, x_labels=L, values=vals, series=[vals, [v * 0.5 for v in vals[::-1]]],
                series_names=["s1", "s2"], color_groups=["g", "h", "g", "h", "g"],
                super_categories=["X", "X", "Y", "Y", "Y"])
    for fam in ("bar", "line", "pie"):
        for v in d[fam]["variants"]:
            if v["key"] == "pictogram":
                continue
            add(f"{fam}-{v['key']}-{sn}", fam, variant=v["key"], **data)
    add(f"bar-h-{sn}", "bar", orientation="h", **data)
    for theme in ("dark", "crystal"):
        add(f"bar-{theme}-{sn}", "bar", theme=theme, **data)
    add(f"bar-grouped-h-{sn}", "bar", variant="grouped", orientation="h", **data)
    add(f"bar-stacked-h-{sn}", "bar", variant="stacked", orientation="h", **data)
    for fn in ("build_bar_chart", "build_hbar", "build_line_chart"):
        add(f"{fn}-{sn}", fn, labels=L, values=vals, show_text=True)
logs = {}
for name, vals in {"decades": [1, 10, 100, 1000], "mixed": [3, 40, 7, 250]}.items():
    c = korvanth.Chart(korvanth._korv_call("bar", json.dumps({"labels": list("abcd"), "values": vals})))
    logs[name] = c.log_scale().html
print(json.dumps({"pages": out, "logs": logs}))
`;
  return pythonJson(code);
}

// Per data mark: its box in svg units and what it stands for.
async function markBoxes(page) {
  return page.evaluate(() => {
    const svg = document.querySelector('svg');
    if (!svg) return { W: 0, H: 0, marks: [] };
    const vb = svg.viewBox.baseVal;
    const W = vb && vb.width ? vb.width : svg.width.baseVal.value;
    const H = vb && vb.height ? vb.height : svg.height.baseVal.value;
    const marks = [...svg.querySelectorAll('[data-idx], polyline')].filter(
      (e) => e instanceof SVGGraphicsElement && !e.closest('[data-legend]') && e.getAttribute('display') !== 'none');
    return {
      W, H, marks: marks.map((e) => {
        const b = e.getBBox();
        const v = e.getAttribute('data-v');
        return { tag: e.tagName, idx: e.getAttribute('data-idx'), v: v === null ? null : parseFloat(v),
          x: b.x, y: b.y, w: b.width, h: b.height };
      }),
    };
  });
}

let browser;
let made;
before(async () => {
  if (!haveModule) return;
  made = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('signed, tiny and huge values draw inside the page with an area', { skip: !haveModule }, async () => {
  const faults = [];
  const { page, errors, close } = await openPage(browser, { html: '<html></html>' });
  for (const [name, html] of Object.entries(made.pages)) {
    await page.setContent(html, { waitUntil: 'load' });
    const { W, H, marks } = await markBoxes(page);
    // Pies and column shares leave negative values out (and say so on stderr).
    const nothing = /^(pie-.*|bar-marimekko)-negative$/.test(name);
    if (nothing ? marks.length : !marks.length) faults.push(`${name}: ${marks.length} data marks`);
    for (const m of marks) {
      const where = `${name} ${m.tag}[${m.idx}]`;
      if (![m.x, m.y, m.w, m.h].every(Number.isFinite)) { faults.push(`${where}: no finite box`); continue; }
      // A point marker stands for its centre, which may sit on a plot edge
      // that is the page's edge; every other mark lies inside whole.
      const [x0, y0, x1, y1] = m.tag === 'circle' ? [m.x + m.w / 2, m.y + m.h / 2, m.x + m.w / 2, m.y + m.h / 2]
        : [m.x, m.y, m.x + m.w, m.y + m.h];
      if (x0 < -1 || y0 < -1 || x1 > W + 1 || y1 > H + 1)
        faults.push(`${where}: box ${m.x},${m.y} ${m.w}x${m.h} outside ${W}x${H}`);
      // A line mark's area is its stroke: it needs a length, others an area.
      const size = m.tag === 'line' ? Math.hypot(m.w, m.h) : m.w * m.h;
      if (m.v !== null && m.v !== 0 && !(size > 0)) faults.push(`${where}: value ${m.v} drawn with no area`);
    }
  }
  assertNoErrors(errors);
  await close();
  assert.deepEqual(faults, []);
});

test('a log axis starts below the smallest bar', { skip: !haveModule }, async () => {
  for (const [name, html] of Object.entries(made.logs)) {
    const { page, errors, close } = await openPage(browser, { html });
    const hs = await page.$$eval('rect[data-idx]', (r) => r.map((e) => e.getBBox().height));
    const smallest = Math.min(...hs), largest = Math.max(...hs);
    // 1 .. 1000 on an axis from 0.1: the smallest bar is a quarter of the largest.
    if (name === 'decades') assert.ok(Math.abs(smallest / largest - 0.25) < 0.02, `${name}: ${hs}`);
    else assert.ok(smallest > 0.1 * largest, `${name}: ${hs}`);
    const ticks = await page.$$eval('.zk-yt', (t) => t.map((e) => e.textContent));
    assert.ok(parseFloat(ticks[0]) < (name === 'decades' ? 1 : 3), `${name}: ${ticks}`);
    assert.ok(ticks.every((t) => /^[0-9.]+$/.test(t)), `${name}: ${ticks}`);
    assertNoErrors(errors);
    await close();
  }
});
