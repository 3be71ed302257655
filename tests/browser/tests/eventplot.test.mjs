// Eventplot pages load without console errors in every variant, and
// hovering a tick shows its value.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson, hoverInside } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'density', 'connected'];

function makePages() {
  const code = `
import json, korvanth
out = {v: korvanth._korv_call("eventplot", json.dumps({"title": "E", "x_values": [1, 4, 2, 8, 5],
    "categories": ["a", "b", "a", "b", "a"], "variant": v})) for v in ${JSON.stringify(VARIANTS)}}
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

test('every eventplot variant loads cleanly and a hovered tick shows its value', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    assert.equal(await page.evaluate(() => document.querySelectorAll('svg line[data-idx]').length), 5, v);
    await hoverInside(page, 'svg line[data-idx="2"]');
    const card = await tooltipCard(page);
    assert.ok(card, v);
    assert.ok(JSON.stringify(card.rows).includes('5.00'), `${v}: ${JSON.stringify(card)}`);
    assertNoErrors(errors);
    await close();
  }
});
