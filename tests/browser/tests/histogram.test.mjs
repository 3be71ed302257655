// Histogram pages made by the built module load without console errors in
// every variant, and hovering a bar shows its tooltip; a sorted bar keeps
// its own bin's slot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'horizontal', 'normalized', 'cumulative', 'stacked', 'overlay', 'step'];

function makePages() {
  const code = `
import json, korvanth
vals = [1, 2, 2, 3, 3, 3, 4, 4, 5, 9]
def h(**kw):
    return korvanth._korv_call("histogram", json.dumps(dict({"title": "H", "values": vals, "bins": 4,
        "color_groups": ["a", "b"] * 5}, **kw)))
out = {v: h(variant=v) for v in ${JSON.stringify(VARIANTS)}}
out["deluxe"] = h(theme="deluxe")
slots = json.dumps([{"title": "bin-" + str(i), "kv": [["k", str(i)]]} for i in range(4)])
out["sorted"] = h(sort_order="desc", hover_json=slots)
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

test('every histogram variant loads cleanly and a hovered bar shows its range', { skip: !haveModule }, async () => {
  for (const v of [...VARIANTS, 'deluxe']) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.ok(n >= 3, v);
    // The tallest mark is the easiest to hit.
    const sel = await page.evaluate(() => {
      const m = [...document.querySelectorAll('svg rect[data-idx]')];
      m.sort((a, b) => b.getBBox().height * b.getBBox().width - a.getBBox().height * a.getBBox().width);
      m[0].setAttribute('data-test-pick', '1');
      return '[data-test-pick="1"]';
    });
    await hoverMark(page, sel);
    const card = await tooltipCard(page);
    assert.ok(card, v);
    assert.ok(card.rows.some(([k]) => k.toLowerCase() === 'count'), `${v}: ${JSON.stringify(card)}`);
    assertNoErrors(errors);
    await close();
  }
});

test('a bar sorted out of place keeps the slot of its bin', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.sorted });
  const idx = await page.evaluate(() => document.querySelector('svg rect[data-idx]').getAttribute('data-idx'));
  await hoverMark(page, `svg rect[data-idx="${idx}"]`);
  assert.equal((await tooltipCard(page)).title, `bin-${idx}`);
  assertNoErrors(errors);
  await close();
});
