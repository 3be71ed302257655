// Web chart pages made by the built module load without console errors in
// both variants, and every point shows its own card.
import { test, before, after } from 'node:test';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['scatter', 'radial'];
const LABELS = ['api', 'auth', 'db', 'cache', 'queue', 'search'];

function makePages() {
  return pythonJson(`
import json, korvanth
print(json.dumps({v: korvanth._korv_call("plot_web", json.dumps({"title": "Services", "variant": v,
    "labels": ${JSON.stringify(LABELS)}, "categories": ["core", "core", "data", "data", "edge", "edge"],
    "x": [120, 300, 45, 800, 260, 90], "y": [3.2, 7.5, 5.1, 2.4, 8.8, 6.0], "sizes": [10, 40, 25, 60, 15, 30]}))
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

test('both web chart variants load cleanly and each point shows its own card', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v], viewport: { width: 1500, height: 650 } });
    await assertOwnTooltips(page, v, LABELS.length, (i) => LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});
