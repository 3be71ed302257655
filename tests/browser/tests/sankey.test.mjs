// Sankey pages made by the built module load without console errors in every
// variant, and each node shows its own tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'gapped', 'ribbon', 'minimal', 'sorted'];
const LABELS = ['Solar', 'Wind', 'Grid', 'Homes', 'Industry'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ${JSON.stringify(LABELS)}])
print(json.dumps({v: korvanth._korv_call("sankey", json.dumps({"title": "Energy", "variant": v,
    "labels": ${JSON.stringify(LABELS)}, "edges_i": [0, 1, 2, 2], "edges_j": [2, 2, 3, 4],
    "edges_w": [30, 20, 35, 15], "hover_json": slots})) for v in ${JSON.stringify(VARIANTS)}}))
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

test('every sankey variant loads cleanly and each node shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    assert.equal(await page.evaluate(() => document.querySelectorAll('svg path[data-src]').length), 4, v);
    await assertOwnTooltips(page, v, LABELS.length, (i) => 'tip-' + LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});
