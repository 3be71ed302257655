// Box plot pages made by the built module load without console errors in
// every variant, and hovering a box shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, assertOwnTooltips, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'horizontal', 'notched', 'grouped', 'points', 'outliers', 'strip', 'swarm', 'violin',
  'letter_value'];

function makePages() {
  const code = `
import json, korvanth
data = {"title": "Box", "labels": ["A", "B", "C"], "series_names": ["s1", "s2", "s3"],
        "series": [[1, 2, 3, 4, 5, 6, 7, 8, 30], [2, 3, 4, 5, 6, 7, 8, 9, 10], [5, 5, 6, 6, 7, 7, 8, 8, 9]]}
def box(**kw): return korvanth._korv_call("boxplot", json.dumps(dict(data, **kw)))
out = {v: box(variant=v) for v in ${JSON.stringify(VARIANTS)}}
out["slots"] = box(variant="basic", hover_json=json.dumps([{"title": t, "kv": [["k", t]]} for t in ["tip-A", "tip-B", "tip-C"]]))
out.update({"sorted-" + v: box(variant=v, sort_order="desc",
            hover_json=json.dumps([{"title": t, "kv": []} for t in ["tip-A", "tip-B", "tip-C"]]))
            for v in ${JSON.stringify(VARIANTS)} if v != "grouped"})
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

test('every box variant loads cleanly', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const shown = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const box = svg.getBoundingClientRect();
      return { marks: svg.querySelectorAll('[data-idx]').length, w: box.width, h: box.height };
    });
    assert.ok(shown.marks >= 3, v);
    assert.ok(shown.w > 0 && shown.h > 0, v);
    assertNoErrors(errors);
    await close();
  }
});

test('hovering a box shows the slot given for it', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.slots });
  for (const [i, lbl] of ['A', 'B', 'C'].entries()) {
    await hoverMark(page, `rect[data-idx="${i}"]`);
    assert.equal((await tooltipCard(page)).title, `tip-${lbl}`);
  }
  assertNoErrors(errors);
  await close();
});

test('a horizontal box without a slot shows its own rows', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.horizontal });
  await hoverMark(page, 'rect[data-idx="1"]');
  const card = await tooltipCard(page);
  assert.equal(card.title, 'B');
  // The parser lower-cases attribute names; the keys still show as written.
  assert.deepEqual(card.rows, [['Median', '6.00'], ['Q1', '4.00'], ['Q3', '8.00'], ['N', '9']]);
  assertNoErrors(errors);
  await close();
});

test('a letter-value box shows the card of its group', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.letter_value });
  // The palest level of A reaches into the long upper tail, away from the median line.
  await hoverMark(page, 'rect[data-idx="0"][data-kv-Quantile="6.25"]');
  const card = await tooltipCard(page);
  assert.equal(card.title, 'A');
  // Every level shares the hover slot of its group; the card is built from its first box.
  assert.deepEqual(card.rows.map(([k]) => k), ['Quantile', 'LowerVal', 'UpperVal']);
  assertNoErrors(errors);
  await close();
});

test('sorted boxes show their own slots', { skip: !haveModule }, async () => {
  for (const v of VARIANTS.filter((w) => w !== 'grouped')) {
    const { page, errors, close } = await openPage(browser, { html: pages['sorted-' + v] });
    await assertOwnTooltips(page, v, 3, (i) => 'tip-' + 'ABC'[i]);
    assertNoErrors(errors);
    await close();
  }
});
