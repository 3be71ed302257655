// Dendrogram pages made by the built module load without console errors in
// every variant, and hovering a dot shows the slot of its node index.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['vertical', 'horizontal', 'radial', 'compact', 'elegant', 'triangular'];

function makePages() {
  const code = `
import json, korvanth
labels = ["a", "b", "c", "d", "e"]
slots = json.dumps([{"title": "tip-" + str(i), "kv": [["node", str(i)]]} for i in range(9)])
def dg(**kw):
    return korvanth._korv_call("dendrogram", json.dumps(dict({"title": "Clusters", "labels": labels,
        "matrix": [[0, 0], [1, 0], [5, 5], [6, 5], [20, 1]], "k": 2, "hover_json": slots}, **kw)))
out = {v: dg(variant=v) for v in ${JSON.stringify(VARIANTS)}}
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

test('every dendrogram variant loads cleanly and hovering a dot shows its slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const idx = await page.evaluate(() => [...document.querySelectorAll('svg circle[data-idx]')].map((c) => c.dataset.idx));
    // Compact hides the nodes below its group roots; the others draw all nine nodes.
    if (v === 'compact') assert.ok(idx.length > 0 && idx.length < 9, v);
    else assert.equal(idx.length, 9, v);
    await hoverMark(page, `circle[data-idx="${idx[0]}"]`);
    assert.equal((await tooltipCard(page)).title, `tip-${idx[0]}`, v);
    assertNoErrors(errors);
    await close();
  }
});
