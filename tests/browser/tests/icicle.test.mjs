// Icicle pages made by the built module load without console errors in every
// variant, and hovering a cell shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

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

test('every icicle variant loads cleanly and hovering a cell shows its slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 5, v);
    // A sector's box centre can fall on the disc inside it: radial hovers the disc.
    const [idx, tip] = v === 'radial' ? ['0', 'tip-Company'] : ['1', 'tip-Sales'];
    await hoverMark(page, `[data-idx="${idx}"]`);
    assert.equal((await tooltipCard(page)).title, tip, v);
    assertNoErrors(errors);
    await close();
  }
});
