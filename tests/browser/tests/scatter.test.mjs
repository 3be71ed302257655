// Scatter, ternary and cluster pages made by the built module load without
// script errors in every variant; hovering a mark shows its tooltip, and the
// canvas pages answer the pointer with the nearest point.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson, moduleDir, sleep }
  from '../lib/harness.mjs';

const SCATTER = ['basic', 'categorical', 'symbols', 'labeled', 'regression', 'residual', 'dual_style',
  'continuous_hue', 'facet', 'sized', 'wide_form', 'rug'];
const TERNARY = ['basic', 'bubble', 'labeled'];

function makePages() {
  const code = `
import json, random, korvanth
x = [1.2, 2.0, 2.9, 3.6, 4.8, 5.1, 6.3, 7.0, 7.7, 8.9]
y = [2.1, 4.8, 3.2, 7.9, 6.6, 9.3, 6.1, 11.2, 9.0, 13.4]
tips = json.dumps([{"title": "tip-%d" % i, "kv": [["k", str(i)]]} for i in range(40)])
base = {"title": "S", "x": x, "y": y, "hover_json": tips, "categories": list("ABCABCABCA"),
        "categories2": list("pqpqpqpqpq"), "labels": list("abcdefghij"), "color_values": list(range(10)),
        "series": [y, [v + 1 for v in y]]}
out = {"scatter_" + v: korvanth._korv_call("scatter", json.dumps(dict(base, variant=v))) for v in ${JSON.stringify(SCATTER)}}
t = {"title": "T", "x": [0.7, 0.2, 0.1, 0.4], "y": [0.2, 0.6, 0.1, 0.3], "z": [0.1, 0.2, 0.8, 0.3],
     "labels": list("abcd"), "color_values": [1, 2, 3, 4], "hover_json": tips}
out.update({"ternary_" + v: korvanth._korv_call("ternary", json.dumps(dict(t, variant=v))) for v in ${JSON.stringify(TERNARY)}})
out["default"] = korvanth._korv_call("scatter", json.dumps({"x": x, "y": y, "hover_json": tips, "color_groups": list("ab") * 5}))
rnd = random.Random(1)
bx = [rnd.gauss(i % 3 * 6, 1) for i in range(3600)]
by = [rnd.gauss(i % 3 * 2, 1) for i in range(3600)]
out["canvas"] = korvanth._korv_call("scatter", json.dumps({"x": bx, "y": by, "color_groups": ["g%d" % (i % 3) for i in range(3600)]}))
out["dbscan"] = korvanth._korv_call("dbscan", json.dumps({"x": bx, "y": by, "eps": 0.8, "min_samples": 5}))
out["kmeans"] = korvanth._korv_call("kmeans", json.dumps({"x": bx, "y": by, "k": 3}))
print(json.dumps(out))
`;
  return pythonJson(code);
}

const toolPath = join(moduleDir, '..', 'tools', 'canvas_points_page');

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every scatter and ternary variant loads cleanly and hovering shows the tooltip', { skip: !haveModule }, async () => {
  const names = [...SCATTER.map((v) => 'scatter_' + v), ...TERNARY.map((v) => 'ternary_' + v), 'default'];
  for (const name of names) {
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const count = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.ok(count >= 4, name);
    await hoverMark(page, '[data-idx="3"]');
    const card = await tooltipCard(page);
    assert.equal(card && card.title, 'tip-3', name);
    assertNoErrors(errors);
    await close();
  }
});

// Canvas position of the first packed point of a page's first group.
function firstPoint(html, arrayName) {
  const m = html.match(new RegExp(arrayName + "=\\[?(?:b64\\()?'([^']+)'"));
  const b = Buffer.from(m[1], 'base64');
  return { px: b.readInt16LE(0), py: b.readInt16LE(2) };
}

async function canvasHover(page, px, py) {
  const box = await page.locator('canvas').first().boundingBox();
  await page.mouse.move(box.x + 56 + px + 1, box.y + 36 + py + 1, { steps: 4 });
  await sleep(150);
  return page.evaluate(() => {
    const t = document.querySelector('[id^="zktip"]');
    return { opacity: t.style.opacity, html: t.innerHTML };
  });
}

for (const name of ['canvas', 'dbscan', 'kmeans']) {
  test(`the ${name} canvas page draws and answers hover`, { skip: !haveModule }, async () => {
    const html = pages[name];
    const { page, errors, close } = await openPage(browser, { html });
    const painted = await page.evaluate(() => {
      const cv = document.querySelector('canvas');
      const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
      let coloured = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] !== d[i + 1] || d[i + 1] !== d[i + 2]) coloured++;
      return coloured;
    });
    assert.ok(painted > 1000, 'points are painted');
    const { px, py } = firstPoint(html, 'GD');
    await sleep(100);
    const tip = await canvasHover(page, px, py);
    assert.equal(tip.opacity, '1');
    assert.match(tip.html, /<b>x:<\/b>/);
    assertNoErrors(errors);
    await close();
  });
}

test('a hidden cluster gives no tooltip after its legend row is clicked', { skip: !haveModule }, async () => {
  const html = pages.dbscan;
  const { page, errors, close } = await openPage(browser, { html });
  const { px, py } = firstPoint(html, 'GD');
  const box = await page.locator('canvas').first().boundingBox();
  const W = Number(html.match(/,W=(\d+)/)[1]);
  await page.mouse.click(box.x + W - 170, box.y + 50);
  const tip = await canvasHover(page, px, py);
  assert.ok(tip.opacity === '0' || !/Cluster 0/.test(tip.html));
  assertNoErrors(errors);
  await close();
});

test('the canvas point layer draws and answers hover', { skip: !existsSync(toolPath) }, async () => {
  for (const mode of ['dots', 'line']) {
    const html = execFileSync(toolPath, [mode], { encoding: 'utf8', maxBuffer: 64 << 20 });
    const { page, errors, close } = await openPage(browser || (browser = await launch()), { html });
    const painted = await page.evaluate(() => {
      const cv = document.querySelector('canvas');
      const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
      let coloured = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] !== d[i + 1] || d[i + 1] !== d[i + 2]) coloured++;
      return coloured;
    });
    assert.ok(painted > 500, mode);
    const { px, py } = firstPoint(html, 'PTS');
    const tip = await canvasHover(page, px, py);
    assert.equal(tip.opacity, '1', mode);
    // the first point's own texts: the line names its index, the dots their x
    assert.equal(tip.html, mode === 'line' ? '<b>0</b>, 100.00' : '<b>0.00</b>, 100.00', mode);
    // Wheel zoom keeps the page working and the tooltip answering.
    const box = await page.locator('canvas').first().boundingBox();
    await page.mouse.wheel(0, -200);
    await page.mouse.move(box.x + 300, box.y + 200);
    await sleep(50);
    assertNoErrors(errors);
    await close();
  }
});

// Canvas scatter and cluster pages of 5,000 points, huge, tiny and crossing
// zero, with the data they were made of.
function makeCardPages() {
  return pythonJson(`
import json, random, korvanth
rnd = random.Random(11)
gx = [rnd.gauss(i % 3 * 4, 1) for i in range(5000)]
gy = [rnd.gauss(i % 3 * 2, 1) for i in range(5000)]
sets = {"huge": ([v * 1e10 for v in gx], [v * 3e10 for v in gy]),
        "tiny": ([v * 1e-9 for v in gx], [v * 2e-9 for v in gy]),
        "crossing": ([v - 4.25 for v in gx], [-abs(v) * 1e3 - 0.5 for v in gy])}
out = {}
for name, (x, y) in sets.items():
    out["scatter " + name] = {"page": korvanth._korv_call("scatter", json.dumps({"x": x, "y": y})), "x": x, "y": y}
g = ["a", "b", "c"] * 1666 + ["a", "b"]
x, y = sets["huge"]
out["grouped scatter"] = {"page": korvanth._korv_call("scatter", json.dumps({"x": x, "y": y, "color_groups": g})), "x": x, "y": y}
x, y = sets["tiny"]
out["kmeans tiny"] = {"page": korvanth._korv_call("kmeans", json.dumps({"x": x, "y": y, "k": 3})), "x": x, "y": y}
x, y = sets["crossing"]
out["dbscan crossing"] = {"page": korvanth._korv_call("dbscan", json.dumps({"x": x, "y": y, "eps": 0.4, "min_samples": 5})), "x": x, "y": y}
print(json.dumps(out))
`);
}

test('a canvas scatter or cluster card names the point under the pointer: its own x and y', { skip: !haveModule }, async () => {
  for (const [name, { page: html, x, y }] of Object.entries(makeCardPages())) {
    const { page, errors, close } = await openPage(browser, { html });
    const [pW, pH] = /pW=(\d+),pH=(\d+)/.exec(html).slice(1).map(Number);
    const lo = (v) => v.reduce((a, b) => Math.min(a, b)), hi = (v) => v.reduce((a, b) => Math.max(a, b));
    const minX = lo(x), minY = lo(y), rX = Math.max(hi(x) - minX, 1e-12), rY = Math.max(hi(y) - minY, 1e-12);
    // each point's canvas position, as the page packs it
    const dbscan = name.startsWith('dbscan');
    const at = x.map((xv, i) => {
      const fx = dbscan ? pW / rX * (xv - minX) : (xv - minX) * pW / rX;
      const fy = dbscan ? pH - pH / rY * (y[i] - minY) : pH - (y[i] - minY) * pH / rY;
      return [56 + Math.trunc(Math.min(Math.max(fx, 0), pW - 1)), 36 + Math.trunc(Math.min(Math.max(fy, 0), pH - 1))];
    });
    await page.evaluate(() => {
      const cv = document.querySelector('canvas');
      cv.addEventListener('mousemove', (e) => {
        const r = cv.getBoundingClientRect();
        window.pointerAt = [e.clientX - r.left, e.clientY - r.top];
      });
    });
    const box = await page.locator('canvas').first().boundingBox();
    // the extremes and points in between
    const order = x.map((_, i) => i).sort((a, b) => x[a] - x[b]);
    const targets = [order[0], order[order.length - 1], ...[0.2, 0.4, 0.5, 0.6, 0.8].map((f) => order[Math.floor(f * order.length)]),
      y.indexOf(lo(y)), y.indexOf(hi(y))];
    for (const t of targets) {
      await page.mouse.move(box.x + 4, box.y + 4);
      await page.waitForFunction(() => document.querySelector('[id^="zktip"]').style.opacity === '0');
      await page.mouse.move(box.x + at[t][0] + 0.5, box.y + at[t][1] + 0.5);
      await page.waitForFunction(() => document.querySelector('[id^="zktip"]').style.opacity === '1', null, { timeout: 30000 });
      const [card, [mx, my], left, width] = await page.evaluate(() => {
        const t = document.querySelector('[id^="zktip"]');
        return [t.innerHTML, window.pointerAt, t.offsetLeft, t.offsetWidth];
      });
      // the card, as wide as its texts, stays on the canvas
      assert.ok(left >= 0 && left + width <= box.width, `${name}: card at ${left}, ${width} wide`);
      // the value writer's texts: digits, a point, an exponent; no grouping
      const num = '(-?\\d+(?:\\.\\d+)?(?:e-?\\d+)?)';
      const m = new RegExp(`^<b>x:</b> ${num}&nbsp;&nbsp;<b>y:</b> ${num}(?:<br>|$)`).exec(card);
      assert.ok(m, `${name}: ${card}`);
      const cx = Number(m[1]), cy = Number(m[2]);
      // the page's nearest point: none lies nearer the pointer than the one the card names
      const d2 = (i) => (at[i][0] - mx) ** 2 + (at[i][1] - my) ** 2;
      let best = Infinity;
      for (let i = 0; i < x.length; ++i) best = Math.min(best, d2(i));
      const named = x.map((_, i) => i).filter((i) => x[i] === cx && y[i] === cy);
      assert.ok(named.length > 0, `${name}: ${card} is no data point (aimed at ${x[t]}, ${y[t]})`);
      assert.ok(named.some((i) => d2(i) === best), `${name}: ${card} is not the point under the pointer (${x[t]}, ${y[t]})`);
    }
    assertNoErrors(errors);
    await close();
  }
});

// Spans near the ends of the double range, and axes of large values far
// from 0: in Chromium every point's box lies inside the svg, and so does
// every tick label (an end label leans inward rather than pass the edge).
test('points and ticks of extreme spans stay inside the svg', { skip: !haveModule }, async () => {
  const made = pythonJson(`
import json, korvanth
spans = [[1e-307, 2e-307], [1e-320, 2e-320, 3e-320], [-9e307, 9e307], [5e-324, 1e-323]]
out = {}
for s in spans:
    x = (s * 4)[:4]
    for v in [None, "basic", "sized", "regression"]:
        p = {"x": x, "y": [1.0, 2.0, 3.0, 4.0]}
        if v:
            p.update(variant=v, sizes=[1, 2, 3, 4])
        out[f"{s} {v}"] = korvanth._korv_call("scatter", json.dumps(p))
out["large"] = korvanth._korv_call("scatter", json.dumps({"x": [1062604800.0, 1055980800.0, 1060000000.0],
                                                          "y": [1062604800.0, 1055980800.0, 1060000000.0]}))
print(json.dumps(out))
`);
  const outside = [];
  for (const [name, html] of Object.entries(made)) {
    const { page, errors, close } = await openPage(browser, { html });
    const boxes = await page.evaluate(() => {
      const svg = document.querySelector('svg'), s = svg.getBoundingClientRect();
      const inside = (b) => b.left >= s.left - 0.5 && b.right <= s.right + 0.5 && b.top >= s.top - 0.5 && b.bottom <= s.bottom + 0.5;
      const out = [];
      svg.querySelectorAll('[data-idx]').forEach((m) => { if (!inside(m.getBoundingClientRect())) out.push('mark ' + m.getAttribute('data-idx')); });
      svg.querySelectorAll('.zk-xt,.zk-yt').forEach((t) => { if (!inside(t.getBoundingClientRect())) out.push('tick ' + t.textContent); });
      return { out, marks: svg.querySelectorAll('[data-idx]').length };
    });
    assert.ok(boxes.marks >= 3, name);
    for (const o of boxes.out) outside.push(`${name}: ${o}`);
    assertNoErrors(errors);
    await close();
  }
  assert.deepEqual(outside, []);
});

// A quarter of the number a tick text reads as, with the unit letters the
// axes write: quarters hold texts past the largest double ("1.8e308") and
// the span between two of them.
function tickQuarter(text) {
  const m = text.match(/^(-?\d+(?:\.\d+)?)(?:e(-?\d+))?([kMBT]?)$/);
  if (!m) return NaN;
  return (Number(m[1]) / 4) * 10 ** Number(m[2] || 0) * ({ k: 1e3, M: 1e6, B: 1e9, T: 1e12 }[m[3]] || 1);
}

// Spans past the largest double and real data far from 0 in every
// statistical scatter variant and the bubble: as Chromium lays the page out,
// each axis's tick texts are distinct, inside the svg, and read back evenly
// spaced (within a twentieth of a step).
test('tick texts of huge spans and lifted real data are distinct, inside the svg and read back', { skip: !haveModule }, async () => {
  const made = pythonJson(`
import json, korvanth
from sklearn.datasets import load_iris
d = load_iris().data
sx = [float(v) for v in d[:, 1]]
sy = [float(v) + 1e6 for v in d[:, 0]]
huge = [-1.7e308, 1.7e308, 0, 1e308]
out = {}
for v in ["categorical", "continuous_hue", "dual_style", "labeled", "regression", "residual", "rug", "sized",
          "symbols", "wide_form"]:
    extra = {"categories": ["a", "b"] * 75, "categories2": ["p", "q"] * 75, "labels": ["a"] * 150,
             "color_values": sx, "series": [sy]}
    out["iris " + v] = korvanth._korv_call("scatter", json.dumps(dict(extra, x=sx, y=sy, variant=v)))
    small = {k: val[:4] for k, val in extra.items()}
    small["series"] = [[1.0, 2.0, 3.0, 4.0]]
    out["huge " + v] = korvanth._korv_call("scatter", json.dumps(dict(small, x=huge, y=[1.0, 2.0, 3.0, 4.0], variant=v)))
out["iris bubble"] = korvanth._korv_call("bubble", json.dumps({"x": sx, "y": sy, "sizes": [1.0] * 150}))
out["huge bubble"] = korvanth._korv_call("bubble", json.dumps({"x": huge, "y": huge, "sizes": [1, 2, 3, 4]}))
print(json.dumps(out))
`);
  const faults = [];
  for (const [name, html] of Object.entries(made)) {
    const { page, errors, close } = await openPage(browser, { html });
    const axes = await page.evaluate(() => {
      const svg = document.querySelector('svg'), s = svg.getBoundingClientRect();
      const inside = (b) => b.left >= s.left - 0.5 && b.right <= s.right + 0.5 && b.top >= s.top - 0.5 && b.bottom <= s.bottom + 0.5;
      const out = {};
      for (const cls of ['zk-xt', 'zk-yt'])
        out[cls] = [...svg.querySelectorAll('.' + cls)].map((t) => ({ text: t.textContent, inside: inside(t.getBoundingClientRect()) }));
      return out;
    });
    for (const [cls, ticks] of Object.entries(axes)) {
      const texts = ticks.map((t) => t.text);
      if (texts.length < 5) { faults.push(`${name} ${cls}: ${texts.length} ticks`); continue; }
      if (new Set(texts).size !== texts.length) faults.push(`${name} ${cls}: alike ${texts}`);
      for (const t of ticks) if (!t.inside) faults.push(`${name} ${cls}: ${t.text} passes the svg`);
      const half = texts.map(tickQuarter);
      if (half.some((v) => !Number.isFinite(v))) { faults.push(`${name} ${cls}: unread ${texts}`); continue; }
      const step = (half[half.length - 1] - half[0]) / (half.length - 1);
      half.forEach((v, k) => {
        if (!(Math.abs(v - (half[0] + k * step)) <= Math.abs(step) / 20)) faults.push(`${name} ${cls}: ${texts[k]} off its place in ${texts}`);
      });
    }
    assertNoErrors(errors);
    await close();
  }
  assert.deepEqual(faults, []);
});
