// Parallel-coordinate pages made by the built module load without console
// errors in every variant and the dark look; every series line and marker
// shows its own tooltip.
import { test, before, after } from 'node:test';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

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
    const ids = await page.evaluate(() => new Set([...document.querySelectorAll('svg [data-idx]')]
      .map((e) => e.getAttribute('data-idx'))).size);
    await assertOwnTooltips(page, v, ids, (i) => 'tip-' + i);
    assertNoErrors(errors);
    await close();
  }
});
