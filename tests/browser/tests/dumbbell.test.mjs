// Dumbbell pages made by the built module load without console errors in
// every variant, and hovering a dot or plate shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'arrow', 'delta', 'barbell', 'glow', 'dotted', 'ranked'];

function makePages() {
  const code = `
import json, korvanth
tips = [{"title": f"tip-{l}-{s}", "kv": [["k", s]]} for l in "ABC" for s in ("start", "end")]
data = {"title": "Change", "labels": ["A", "B", "C"], "start": [20, 35, 15], "end": [60, 30, 38],
        "show_text": True, "hover_json": json.dumps(tips)}
out = {v: korvanth._korv_call("dumbbell", json.dumps(dict(data, variant=v))) for v in ${JSON.stringify(VARIANTS)}}
out["sorted"] = korvanth._korv_call("dumbbell", json.dumps(dict(data, sort_order="desc")))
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

test('every dumbbell variant loads cleanly and hovering shows the tooltip', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const shown = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const box = svg.getBoundingClientRect();
      return { marks: svg.querySelectorAll('[data-idx]').length, w: box.width, h: box.height };
    });
    assert.equal(shown.marks, 6, v);
    assert.ok(shown.w > 0 && shown.h > 0, v);
    await hoverMark(page, '[data-idx="3"]');
    assert.equal((await tooltipCard(page)).title, 'tip-B-end', v);
    assertNoErrors(errors);
    await close();
  }
});

test('after a sort the tooltip stays with its row', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.sorted });
  // desc by start value: B (35) is drawn at the top, so its start dot is mark 0.
  await hoverMark(page, '[data-idx="0"]');
  assert.equal((await tooltipCard(page)).title, 'tip-B-start');
  assertNoErrors(errors);
  await close();
});
