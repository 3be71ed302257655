// Bubble, hexbin and scatter-matrix pages made by the built module load
// without console errors in every variant and style, and every mark shows its
// own tooltip slot, also after the bubbles are redrawn in size order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const BUBBLE = ['basic', 'categorical', 'labeled', 'outlined', 'negative', 'split'];
const HEXBIN = ['basic', 'outlined', 'spaced', 'highlight', 'mincnt', 'nested', 'log_counts', 'weighted', 'dotted',
  'marginals'];
const SPLOM = ['basic', 'correlation', 'density', 'regression'];

function makePages() {
  const code = `
import json, korvanth
def call(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
n = 6
slots = json.dumps([{"title": "tip-%d" % i, "kv": [["k", str(i)]]} for i in range(40)])
bub = dict(x=[0, 10, 20, 30, 40, 50], y=[0, 30, 10, 40, 20, 50], sizes=[3, 1, 5, 2, 4, 6],
           labels=list("ABCDEF"), categories=list("XYXYZZ"), hover_json=slots, max_size=14)
out = {}
for v in ${JSON.stringify(BUBBLE)}:
    p = dict(bub, variant=v)
    if v == "negative":
        p["sizes"] = [3, -1, 5, -2, 4, -6]
    if v == "split":
        p = dict(variant="split", sizes=[4, 9, 16, 25], categories=["a", "b", "a", "b"],
                 x_categories=["p", "p", "q", "q"], y_categories=["r", "s", "r", "s"], hover_json=slots)
    out["bubble-" + v] = call("bubble", **p)
out["bubble-deluxe"] = call("bubble", theme="deluxe", **bub)
out["bubble-prism"] = call("bubble", theme="prism", **bub)
out["bubble-asc"] = call("bubble", sort_order="asc", **bub)
# six far-apart clusters: one cell each, no overlap
hx, hy = [], []
for c in range(6):
    hx += [c * 10.0] * (c + 1)
    hy += [(c % 3) * 10.0] * (c + 1)
for v in ${JSON.stringify(HEXBIN)}:
    out["hexbin-" + v] = call("hexbin", x=hx, y=hy, values=list(range(len(hx))), variant=v, hover_json=slots, bins=8)
rows = [[80, 65, 70], [60, 80, 55], [40, 70, 90], [90, 40, 60], [55, 85, 45], [70, 55, 80]]
for v in ${JSON.stringify(SPLOM)}:
    out["splom-" + v] = call("splom", axes=["Speed", "Power", "Range"], series=rows, variant=v, hover_json=slots)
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

test('every bubble variant and style loads cleanly and each bubble shows its own slot', { skip: !haveModule }, async () => {
  for (const name of [...BUBBLE.map((v) => 'bubble-' + v), 'bubble-deluxe', 'bubble-prism', 'bubble-asc']) {
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    await assertOwnTooltips(page, name, name === 'bubble-split' ? 4 : 6, (i) => 'tip-' + i);
    assertNoErrors(errors);
    await close();
  }
});

test('every hexbin variant loads cleanly and each cell shows its own slot', { skip: !haveModule }, async () => {
  for (const v of HEXBIN) {
    const name = 'hexbin-' + v;
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    // mincnt draws only the cells at or above its limit (none is set: all)
    await assertOwnTooltips(page, name, 6, (i) => 'tip-' + i);
    assertNoErrors(errors);
    await close();
  }
});

test('every scatter-matrix variant loads cleanly; correlation cells show their slots', { skip: !haveModule }, async () => {
  for (const v of SPLOM) {
    const name = 'splom-' + v;
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const circles = await page.evaluate(() => document.querySelectorAll('svg circle').length);
    assert.equal(circles, 36, name);
    if (v === 'correlation') await assertOwnTooltips(page, name, 6, (i) => 'tip-' + i);
    assertNoErrors(errors);
    await close();
  }
});
