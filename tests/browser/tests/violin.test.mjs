// Violin pages load without console errors in every variant, and hovering
// an outline shows its group's statistics.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson, hoverInside } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'box', 'quartile', 'mean', 'points', 'strip', 'horizontal', 'split', 'half'];

function makePages() {
  const code = `
import json, korvanth, math
labels = ["lo"] * 30 + ["hi"] * 30
vals = [5 + 2 * math.sin(i) for i in range(30)] + [12 + 3 * math.cos(i) for i in range(30)]
out = {v: korvanth._korv_call("violin", json.dumps({"title": "V", "labels": labels, "values": vals,
    "variant": v})) for v in ${JSON.stringify(VARIANTS)}}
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

test('every violin variant loads cleanly and a hovered outline shows its group', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    assert.equal(await page.evaluate(() => document.querySelectorAll('svg path[data-idx]').length), 2, v);
    await hoverInside(page, 'svg path[data-idx="1"]');
    const card = await tooltipCard(page);
    assert.equal(card && card.title, 'hi', `${v}: ${JSON.stringify(card)}`);
    assertNoErrors(errors);
    await close();
  }
});
