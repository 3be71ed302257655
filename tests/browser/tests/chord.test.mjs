// Chord pages made by the built module load without console errors in every
// variant, and each group arc shows its own tooltip.
import { test, before, after } from 'node:test';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'ribbon', 'arc', 'mono', 'directed'];
const LABELS = ['North', 'South', 'East', 'West'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ${JSON.stringify(LABELS)}])
print(json.dumps({v: korvanth._korv_call("chord", json.dumps({"title": "Trade", "variant": v,
    "labels": ${JSON.stringify(LABELS)}, "matrix": [[0, 15, 3, 6], [4, 0, 9, 2], [8, 5, 0, 11], [7, 3, 4, 0]],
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

test('every chord variant loads cleanly and each group arc shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v], viewport: { width: 760, height: 760 } });
    await assertOwnTooltips(page, v, LABELS.length, (i) => 'tip-' + LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});
