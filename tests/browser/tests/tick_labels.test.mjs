// Tick labels that page scripts write in the browser: the logarithmic axis
// of log_scale() and the canvas drawers of long lines and point clouds. In
// Chromium every label lies inside its svg or canvas, keeps its leading
// digits (the compact form "1.32B" where the whole number would not fit),
// reads as its number, and no two labels of one axis read the same.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, pythonJson } from '../lib/harness.mjs';

const UNIT = { k: 1e3, M: 1e6, B: 1e9, T: 1e12 };
// A label as a number: digit groups, the compact suffixes and exponents.
function read(t) {
  const m = /^(-?[0-9.]+(?:e[-+]?[0-9]+)?)([kMBT]?)$/.exec(t.replace(/,/g, ''));
  return m ? Number(m[1]) * (UNIT[m[2]] || 1) : NaN;
}

function makePages() {
  return pythonJson(`
import json, random, korvanth
def bars(fn, labels, values):
    return korvanth.Chart(korvanth._korv_call(fn, json.dumps({"labels": labels, "values": values}))).log_scale().html
# The five most populous countries of gapminder's 2007 rows.
pop = {"China": 1318683096, "India": 1110396331, "United States": 301139947, "Indonesia": 223547000,
       "Brazil": 190010647}
near = [100.01, 100.02, 100.04, 100.03]
logs = {
    "bar of billions": bars("bar", list(pop), list(pop.values())),
    "default bar of billions": bars("build_bar_chart", list(pop), list(pop.values())),
    "near-equal bars": bars("bar", list("abcd"), near),
}
random.seed(7)
walk, v = [], 0.0
for _ in range(100000):
    v += random.gauss(0.0, 1.0)
    walk.append(v)
canvases = {
    "walk x 1e10": korvanth._korv_call("line", json.dumps({"values": [w * 1e10 + 1.1e13 for w in walk]})),
    "walk x 1e-7": korvanth._korv_call("line", json.dumps({"values": [w * 1e-7 + 3e-6 for w in walk]})),
    "cloud": korvanth._korv_call("bubble", json.dumps({"x": [w * 1e9 for w in walk[:5000]],
                                                        "y": [w * 1e-8 for w in walk[5000:10000]]})),
}
ranges = {"walk x 1e10": [min(walk) * 1e10 + 1.1e13, max(walk) * 1e10 + 1.1e13],
          "walk x 1e-7": [min(walk) * 1e-7 + 3e-6, max(walk) * 1e-7 + 3e-6],
          "cloud": [min(walk[5000:10000]) * 1e-8, max(walk[5000:10000]) * 1e-8]}
print(json.dumps({"logs": logs, "canvases": canvases, "ranges": ranges, "pop": list(pop.values()), "near": near}))
`);
}

let browser;
let made;
before(async () => {
  if (!haveModule) return;
  made = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('log_scale ticks stay inside the svg, read their values and differ', { skip: !haveModule }, async () => {
  for (const [name, html] of Object.entries(made.logs)) {
    const { page, errors, close } = await openPage(browser, { html });
    const { svg, ticks } = await page.evaluate(() => {
      const s = document.querySelector('svg').getBoundingClientRect();
      return {
        svg: { left: s.left, right: s.right },
        ticks: [...document.querySelectorAll('.zk-yt')].map((t) => {
          const b = t.getBoundingClientRect();
          return { text: t.textContent, left: b.left, right: b.right };
        }),
      };
    });
    const texts = ticks.map((t) => t.text);
    for (const t of ticks) assert.ok(t.left >= svg.left - 0.5 && t.right <= svg.right + 0.5, `${name}: "${t.text}" at ${t.left}`);
    assert.equal(new Set(texts).size, texts.length, `${name}: ${texts}`);
    const values = texts.map(read);
    assert.ok(values.every(Number.isFinite), `${name}: ${texts}`);
    // Equal steps of the logarithm, each label within its rounding.
    const data = name === 'near-equal bars' ? made.near : made.pop;
    assert.ok(values[0] <= Math.min(...data) && values.at(-1) >= Math.max(...data) * 0.995, `${name}: ${texts}`);
    const ratio = Math.pow(values.at(-1) / values[0], 1 / (values.length - 1));
    values.forEach((v, j) => {
      const want = values[0] * Math.pow(ratio, j);
      assert.ok(Math.abs(v - want) <= want * 0.006, `${name}: tick ${j} reads ${texts[j]}, not about ${want}`);
    });
    if (name !== 'near-equal bars') assert.ok(texts.includes('1.32B') || texts.at(-1).endsWith('B'), `${name}: ${texts}`);
    assertNoErrors(errors);
    await close();
  }
});

// Every numeric text a canvas draws, where it stands and how wide it is.
function recordTexts() {
  const fill = CanvasRenderingContext2D.prototype.fillText;
  window.__texts = [];
  CanvasRenderingContext2D.prototype.fillText = function (t, x, y) {
    const w = this.measureText(String(t)).width, a = this.textAlign;
    const left = x - (a === 'center' ? w / 2 : a === 'right' || a === 'end' ? w : 0);
    window.__texts.push({ text: String(t), left, right: left + w, x, y, align: a, W: this.canvas.width });
    return fill.apply(this, arguments);
  };
}

test('canvas tick labels stay inside the canvas and keep their digits', { skip: !haveModule }, async () => {
  for (const [name, html] of Object.entries(made.canvases)) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    await context.addInitScript(recordTexts);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setContent(html, { waitUntil: 'load' });
    await page.waitForFunction(() => window.__texts.length > 10);
    const texts = (await page.evaluate(() => window.__texts)).filter((t) => Number.isFinite(read(t.text)));
    for (const t of texts) assert.ok(t.left >= 0 && t.right <= t.W, `${name}: "${t.text}" at ${t.left}..${t.right}`);
    const yTicks = texts.filter((t) => t.align !== 'center').map((t) => t.text);
    const xTicks = texts.filter((t) => t.align === 'center').map((t) => t.text);
    for (const axis of [yTicks, xTicks]) assert.equal(new Set(axis).size, axis.length, `${name}: ${axis}`);
    const ys = yTicks.map(read);
    const [lo, hi] = made.ranges[name];
    const step = (Math.max(...ys) - Math.min(...ys)) / (ys.length - 1);
    assert.ok(Math.min(...ys) <= lo + step / 10 && Math.max(...ys) >= hi - step / 10, `${name}: ${yTicks}`);
    if (name === 'walk x 1e10') assert.ok(yTicks.every((t) => /T$/.test(t)), `${name}: ${yTicks}`);
    assert.deepEqual(errors, []);
    await context.close();
  }
});
