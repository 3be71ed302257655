// Treemap pages made by the built module load without console errors in
// every variant, and hovering a tile shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'flat', 'outlined', 'gapped', 'nested', 'heat', 'mono', 'trend'];

function makePages() {
  const code = `
import json, korvanth
def tm(**kw):
    return korvanth._korv_call("treemap", json.dumps(dict({"title": "Sales", "labels": ["apple", "pear", "kale", "leek"],
        "values": [30, 20, 25, 10], "parents": ["Fruit", "Fruit", "Veg", "Veg"], "comparisons": [25, 25, 20, 12],
        "show_text": True}, **kw)))
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ["apple", "pear", "kale", "leek"]])
out = {v: tm(variant=v, hover_json=slots) for v in ${JSON.stringify(VARIANTS)}}
out["plain"] = tm()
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

test('every treemap variant loads cleanly and hovering a tile shows its slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 4, v);
    await hoverMark(page, 'rect[data-idx="1"]');
    assert.equal((await tooltipCard(page)).title, 'tip-pear', v);
    assertNoErrors(errors);
    await close();
  }
});

test('without slots the tooltip is built from the tile label', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.plain });
  await hoverMark(page, 'rect[data-idx="2"]');
  assert.equal((await tooltipCard(page)).title, 'kale');
  assertNoErrors(errors);
  await close();
});
