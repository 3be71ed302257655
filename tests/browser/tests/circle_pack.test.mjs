// Circle-pack pages made by the built module load without console errors in
// every variant, and hovering any circle shows its own slot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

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

test('every circle-pack variant loads cleanly and each circle shows its slot', { skip: !haveModule }, async () => {
  const names = ['All', 'A', 'B', 'C'];
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 4, v);
    await assertOwnTooltips(page, v, 4, (i) => 'tip-' + names[i]);
    // Unfilled circles (outlined, leaf_focus groups) take the pointer inside, not only on the ring.
    const inside = await page.evaluate(() => [...document.querySelectorAll('svg circle[data-idx]')].map((c) => {
      const r = c.getBoundingClientRect();
      return document.elementsFromPoint(r.left + r.width / 2, r.top + r.height / 2).includes(c);
    }));
    assert.deepEqual(inside, [true, true, true, true], v);
    assertNoErrors(errors);
    await close();
  }
});
