// Hive pages made by the built module load without console errors in every
// variant, and each node shows its own tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverEachMark, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'curved', 'weighted', 'minimal', 'directed'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-%d" % i, "kv": [["k", str(i)]]} for i in range(6)])
print(json.dumps({v: korvanth._korv_call("hive", json.dumps({"title": "Fields", "variant": v,
    "axes": ["Biology", "Chemistry", "Physics"], "labels": list("abcdef"),
    "categories": ["Biology", "Biology", "Chemistry", "Chemistry", "Physics", "Physics"],
    "values": [0.3, 0.7, 0.2, 0.9, 0.5, 0.8], "edges_i": [0, 1, 2, 4], "edges_j": [2, 3, 4, 5],
    "hover_json": slots})) for v in ${JSON.stringify(VARIANTS)}}))
`);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every hive variant loads cleanly and each node shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    // links take the slots after the nodes' (their own cards, read by the card sweep)
    const nodes = (await hoverEachMark(page)).filter(([i]) => +i < 6);
    assert.equal(nodes.length, 6, v);
    for (const [i, titles] of nodes) assert.equal(titles[0], 'tip-' + i, `${v} ${i}`);
    assertNoErrors(errors);
    await close();
  }
});
