// Icicle pages made by the built module load without console errors in every
// variant, and hovering any cell (radial sectors too) shows its own slot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'gapped', 'horizontal', 'radial', 'rank'];

function makePages() {
  const code = `
import json, korvanth
labels = ["Company", "Sales", "Tech", "Web", "Apps"]
def ic(**kw):
    return korvanth._korv_call("icicle", json.dumps(dict({"title": "Org", "labels": labels,
        "parents": ["", "Company", "Company", "Tech", "Tech"], "values": [0, 4, 0, 3, 2]}, **kw)))
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in labels])
out = {v: ic(variant=v, hover_json=slots) for v in ${JSON.stringify(VARIANTS)}}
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

test('every icicle variant loads cleanly and hovering each cell shows its slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 5, v);
    const labels = ['Company', 'Sales', 'Tech', 'Web', 'Apps'];
    await assertOwnTooltips(page, v, 5, (i) => 'tip-' + labels[i]);
    assertNoErrors(errors);
    await close();
  }
});
