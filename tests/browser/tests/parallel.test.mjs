// Parallel-coordinate pages made by the built module load without console
// errors in every variant and the dark look; every series line and marker
// shows its own tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverEachMark, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'smooth', 'categorical', 'highlight', 'density', 'arc', 'ribbon', 'dark'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-%d" % i, "kv": [["k", str(i)]]} for i in range(12)])
base = {"title": "Cars", "axes": ["Speed", "Power", "Range", "Cost"],
        "series": [[80, 65, 70, 40], [60, 80, 55, 60], [40, 70, 90, 75]], "series_names": ["A", "B", "C"],
        "category_indices": [0, 1, 0], "hover_json": slots}
out = {}
for v in ${JSON.stringify(VARIANTS)}:
    p = dict(base, theme="dark") if v == "dark" else dict(base, variant=v)
    out[v] = korvanth._korv_call("parallel", json.dumps(p))
print(json.dumps(out))
`);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every parallel variant loads cleanly and each mark shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    // a line carrying its points' cards shows the slot of its point under the
    // pointer (point k of a line whose first slot is i: slot i + k)
    const points = await page.evaluate(() => {
      const out = {};
      for (const e of document.querySelectorAll('svg [data-idx]')) {
        const i = e.getAttribute('data-idx');
        if (!(i in out)) out[i] = e.hasAttribute('data-pts') ? e.getAttribute('data-pts').split(',').length : 1;
      }
      return out;
    });
    const seen = await hoverEachMark(page);
    assert.equal(seen.length, Object.keys(points).length, v);
    for (const [i, titles] of seen) {
      const own = Array.from({ length: points[i] }, (_, k) => 'tip-' + (+i + k));
      assert.ok(own.includes(titles[0]), `${v} ${i}: ${titles[0]} is none of ${own}`);
    }
    assertNoErrors(errors);
    await close();
  }
});
