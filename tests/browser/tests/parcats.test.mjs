// Parallel categories pages made by the built module load without console
// errors in both variants; a bar's tooltip names its category and a ribbon's
// its two categories and its weight.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, hoverMark, tooltipText, haveModule, pythonJson }
  from '../lib/harness.mjs';

const VARIANTS = ['basic', 'highlight'];

function makePages() {
  return pythonJson(`
import json, korvanth
rows = [["Male", "No", "3rd"], ["Female", "Yes", "1st"], ["Male", "No", "2nd"], ["Female", "Yes", "1st"],
        ["Male", "Yes", "1st"], ["Female", "No", "3rd"]]
print(json.dumps({v: korvanth._korv_call("parcats", json.dumps({"title": "Passengers", "variant": v,
    "axes": ["gender", "survived", "class"], "category_series": rows})) for v in ${JSON.stringify(VARIANTS)}}))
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

test('both parcats variants load cleanly; bars and ribbons show their tooltips', { skip: !haveModule }, async () => {
  const names = ['Male', 'Female', 'No', 'Yes', '3rd', '1st', '2nd'];
  // the ribbons between neighbouring axes, in the order of their categories
  const ribbons = ['Male — No', 'Male — Yes', 'Female — No', 'Female — Yes', 'No — 3rd', 'No — 2nd', 'Yes — 1st'];
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    // Bars are named by their category; ribbons number on after them, each
    // named by its two categories.
    await assertOwnTooltips(page, v, 14, (i) => (i < 7 ? names[i] : ribbons[i - 7]));
    await page.mouse.move(1, 1);
    await hoverMark(page, 'path[data-idx="13"]');
    assert.match(await tooltipText(page), /3\.00/, v);
    assertNoErrors(errors);
    await close();
  }
});
