// Lollipop pages made by the built module load without console errors in
// every variant, and hovering a stem shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, assertOwnTooltips, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'cleveland', 'diverging', 'circular', 'office', 'conditional_color', 'trend', 'custom'];

function makePages() {
  const code = `
import json, korvanth
labels = ["North", "South", "East", "West"]
out = {v: korvanth._korv_call("lollipop", json.dumps({"title": "Sales", "labels": labels,
       "values": [42, 31.5, -12, 27], "variant": v, "show_values": True,
       "color_groups": ["a", "a", "b", "b"], "palette": [0x636EFA, 0xEF553B],
       "hover_json": json.dumps([{"title": l, "kv": [["Value", str(i)]]} for i, l in enumerate(labels)])}))
       for v in ${JSON.stringify(VARIANTS)}}
out.update({"sorted-" + v: korvanth._korv_call("lollipop", json.dumps({"labels": labels, "values": [42, 31.5, -12, 27],
       "variant": v, "sort_order": "asc", "color_groups": ["a", "a", "b", "b"],
       "hover_json": json.dumps([{"title": l, "kv": []} for l in labels])})) for v in ${JSON.stringify(VARIANTS)}})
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

test('every lollipop variant loads cleanly and draws its stems', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const shown = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const box = svg.getBoundingClientRect();
      return { marks: svg.querySelectorAll('line[data-idx]').length, w: box.width, h: box.height };
    });
    assert.equal(shown.marks, 4, v);
    assert.ok(shown.w > 0 && shown.h > 0, v);
    assertNoErrors(errors);
    await close();
  }
});

test('hovering a head shows the slot given for its row', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.basic });
  for (const [i, lbl] of ['North', 'South', 'East', 'West'].entries()) {
    await hoverMark(page, `circle[data-idx="${i}"]`);
    assert.equal((await tooltipCard(page)).title, lbl);
  }
  assertNoErrors(errors);
  await close();
});

test('sorted stems, circular ones too, show their own rows\' slots', { skip: !haveModule }, async () => {
  const labels = ['North', 'South', 'East', 'West'];
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages['sorted-' + v] });
    await assertOwnTooltips(page, v, 4, (i) => labels[i]);
    assertNoErrors(errors);
    await close();
  }
});
