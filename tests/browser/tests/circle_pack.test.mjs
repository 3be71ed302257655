// Circle-pack pages made by the built module load without console errors in
// every variant.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'flat', 'outlined', 'bubble', 'leaf_focus'];

function makePages() {
  const code = `
import json, korvanth
def cp(**kw):
    return korvanth._korv_call("circle_pack", json.dumps(dict({"title": "Pack", "labels": ["All", "A", "B", "C"],
        "parents": ["", "All", "All", "All"], "values": [0, 10, 20, 30]}, **kw)))
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ["All", "A", "B", "C"]])
out = {v: cp(variant=v, hover_json=slots, show_text=False) for v in ${JSON.stringify(VARIANTS)}}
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

test('every circle-pack variant loads cleanly', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 4, v);
    assertNoErrors(errors);
    await close();
  }
});
