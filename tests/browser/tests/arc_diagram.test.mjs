// Arc diagram pages made by the built module load without console errors in
// every variant, and each node shows its own tooltip.
import { test, before, after } from 'node:test';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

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
    await assertOwnTooltips(page, v, LABELS.length, (i) => 'tip-' + LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});
