// Gauge pages made by the built module load without console errors in every
// variant, and the dial and its readout are rendered.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'radial', 'arc270', 'sleek', 'tick', 'segmented', 'glow', 'concentric', 'sparkline'];

function makePages() {
  const code = `
import json, korvanth
out = {v: korvanth._korv_call("gauge", json.dumps({"title": "Load", "value": 72.5, "label": "CPU",
       "comparison": 80, "variant": v, "history": [10, 12, 11, 15],
       "hover_json": json.dumps([{"title": "Now", "kv": [["Load", "72.5"]]}])}))
       for v in ${JSON.stringify(VARIANTS)}}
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

test('every gauge variant loads cleanly and shows its readout', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const shown = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const vals = [...svg.querySelectorAll('.zk-val')].map((e) => e.textContent);
      const box = svg.getBoundingClientRect();
      return { vals, w: box.width, h: box.height };
    });
    assert.ok(shown.vals.length >= 1, v);
    assert.ok(shown.w > 0 && shown.h > 0, v);
    assertNoErrors(errors);
    await close();
  }
});
