// Venn pages made by the built module load without console errors in every
// variant, and each set's circle shows its own tooltip.
import { test, before, after } from 'node:test';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'euler', 'filled', 'minimal', 'exclusive'];
const LABELS = ['Python', 'C++', 'Rust'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ${JSON.stringify(LABELS)}])
print(json.dumps({v: korvanth._korv_call("venn", json.dumps({"title": "Languages", "variant": v,
    "labels": ${JSON.stringify(LABELS)}, "values": [40, 30, 20], "hover_json": slots}))
    for v in ${JSON.stringify(VARIANTS)}}))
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

test('every venn variant loads cleanly and each circle shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    await assertOwnTooltips(page, v, LABELS.length, (i) => 'tip-' + LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});
