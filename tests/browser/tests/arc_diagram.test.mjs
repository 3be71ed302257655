// Arc diagram pages made by the built module load without console errors in
// every variant, and each node shows its own tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverEachMark, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'bilateral', 'weighted', 'minimal', 'directed'];
const LABELS = ['parse', 'lex', 'ast', 'types', 'emit'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ${JSON.stringify(LABELS)}])
print(json.dumps({v: korvanth._korv_call("arc_diagram", json.dumps({"title": "Passes", "variant": v,
    "labels": ${JSON.stringify(LABELS)}, "edges_i": [0, 0, 1, 2, 3], "edges_j": [1, 2, 3, 4, 4],
    "edges_w": [3, 5, 2, 4, 6], "hover_json": slots})) for v in ${JSON.stringify(VARIANTS)}}))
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

test('every arc diagram variant loads cleanly and each node shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    // links take the slots after the nodes' (their own cards, read by the card sweep)
    const nodes = (await hoverEachMark(page)).filter(([i]) => +i < LABELS.length);
    assert.equal(nodes.length, LABELS.length, v);
    for (const [i, titles] of nodes) assert.equal(titles[0], 'tip-' + LABELS[+i], `${v} ${i}`);
    assertNoErrors(errors);
    await close();
  }
});
