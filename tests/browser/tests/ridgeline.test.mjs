// Ridgeline pages load without console errors in every variant, and
// hovering inside a ridge shows that category's slot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson, hoverInside } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'lines', 'quartiles', 'mean', 'rug', 'heatmap', 'spaced'];

function makePages() {
  const code = `
import json, korvanth
vals = [1, 2, 2, 3, 5, 6, 6, 7, 9, 10, 10, 11]
cats = ["a"] * 4 + ["b"] * 4 + ["c"] * 4
slots = json.dumps([{"title": "ridge-" + c, "kv": [["k", c]]} for c in "abc"])
out = {v: korvanth._korv_call("ridgeline", json.dumps({"title": "R", "values": vals, "categories": cats,
    "variant": v, "hover_json": slots})) for v in ${JSON.stringify(VARIANTS)}}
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

test('every ridgeline variant loads cleanly and a hovered ridge shows its slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    assert.equal(await page.evaluate(() => document.querySelectorAll('svg g[data-idx]').length), 3, v);
    // The top ridge is drawn last, so nothing covers its peak.
    await hoverInside(page, 'svg g[data-idx="0"]');
    const card = await tooltipCard(page);
    assert.equal(card && card.title, 'ridge-a', v);
    assertNoErrors(errors);
    await close();
  }
});
