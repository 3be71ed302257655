// Density pages load without console errors in every variant, and hovering
// a mark inside the plot shows a tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson, hoverInside } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'outline', 'stepped', 'rug', 'histogram', 'normalized', 'cumulative', 'contour',
  'levels', 'stack', 'fill'];

function makePages() {
  const code = `
import json, korvanth, math
xs = [math.sin(i * 1.7) * 3 + (i % 3) * 2.5 for i in range(90)]
ys = [math.cos(i * 0.9) * 2 + x * 0.4 for i, x in enumerate(xs)]
out = {v: korvanth._korv_call("kde", json.dumps({"title": "K", "x": xs, "y": ys, "categories": ["A", "B", "C"] * 30,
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

test('every density variant loads cleanly and a hovered mark shows a tooltip', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    // The last mark is drawn on top of the others.
    const sel = await page.evaluate(() => {
      const m = [...document.querySelectorAll('svg [data-idx]')];
      m[m.length - 1].setAttribute('data-test-pick', '1');
      return m.length;
    });
    assert.ok(sel > 0, v);
    await hoverInside(page, '[data-test-pick="1"]');
    assert.ok(await tooltipCard(page), v);
    assertNoErrors(errors);
    await close();
  }
});
