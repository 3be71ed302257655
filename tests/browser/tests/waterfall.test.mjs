// Waterfall pages made by the built module load without console errors in
// every variant, and hovering a step shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, assertOwnTooltips, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'stepped', 'lollipop', 'arrowed', 'delta', 'horizontal', 'trend'];

function makePages() {
  const code = `
import json, korvanth
def wf(**kw):
    return korvanth._korv_call("waterfall", json.dumps(dict({"title": "Cash", "labels": ["Start", "Q1", "Q2", "Total"],
        "values": [100, 30, -15, 0]}, **kw)))
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ["Start", "Q1", "Q2", "Total"]])
out = {v: wf(variant=v, hover_json=slots) for v in ${JSON.stringify(VARIANTS)}}
out["plain"] = wf()
out.update({"sorted-" + v: wf(variant=v, hover_json=slots, sort_order="desc") for v in ${JSON.stringify(VARIANTS)}})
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

test('every waterfall variant loads cleanly and hovering a step shows its slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 4, v);
    await hoverMark(page, '[data-idx="1"]');
    assert.equal((await tooltipCard(page)).title, 'tip-Q1', v);
    assertNoErrors(errors);
    await close();
  }
});

test('without slots the tooltip is built from the step label', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.plain });
  await hoverMark(page, 'rect[data-idx="2"]');
  assert.equal((await tooltipCard(page)).title, 'Q2');
  assertNoErrors(errors);
  await close();
});

test('sorted steps show their own slots', { skip: !haveModule }, async () => {
  const labels = ['Start', 'Q1', 'Q2', 'Total'];
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages['sorted-' + v] });
    await assertOwnTooltips(page, v, 4, (i) => 'tip-' + labels[i]);
    assertNoErrors(errors);
    await close();
  }
});
