// Radar pages made by the built module load without console errors in every
// variant, and hovering each series (polar bar sectors too) shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, hoverEachMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'lines', 'filled', 'markers', 'dashed', 'stacked', 'polar_bar', 'band'];

function makePages() {
  const code = `
import json, korvanth
data = {"title": "Radar", "axes": ["Speed", "Power", "Range", "Cost", "Style"],
        "series": [[55, 45, 50, 25, 50], [80, 70, 75, 45, 78], [30, 60, 35, 50, 40], [50, 85, 55, 70, 65]],
        "series_names": ["A low", "A high", "B low", "B high"],
        "hover_json": json.dumps([{"title": t, "kv": [["k", t]]} for t in ["tip-0", "tip-1", "tip-2", "tip-3"]])}
out = {v: korvanth._korv_call("radar", json.dumps(dict(data, variant=v))) for v in ${JSON.stringify(VARIANTS)}}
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

test('every radar variant loads cleanly', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const shown = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const box = svg.getBoundingClientRect();
      return { marks: svg.querySelectorAll('g[data-idx]').length, w: box.width, h: box.height };
    });
    assert.equal(shown.marks, v === 'band' ? 2 : 4, v);
    assert.ok(shown.w > 0 && shown.h > 0, v);
    assertNoErrors(errors);
    await close();
  }
});

test('hovering a series mark shows the slot given for it', { skip: !haveModule }, async () => {
  const cases = [['basic', 'g[data-idx="3"] circle', 'tip-3'], ['markers', 'g[data-idx="2"] circle', 'tip-2'],
    ['polar_bar', 'g[data-idx="1"] path', 'tip-1'], ['band', 'g[data-idx="1"] circle', 'tip-1']];
  for (const [v, sel, title] of cases) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    await hoverMark(page, sel);
    const card = await tooltipCard(page);
    assert.ok(card, v);
    assert.equal(card.title, title, v);
    assertNoErrors(errors);
    await close();
  }
});

test('every variant shows each series its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const seen = await hoverEachMark(page);
    assert.equal(seen.length, v === 'band' ? 2 : 4, v);
    // A series drawn wholly under another is reached through the card's navigator.
    for (const [i, titles] of seen) assert.ok(titles.includes('tip-' + i), `${v} ${i}: ${titles}`);
    assertNoErrors(errors);
    await close();
  }
});
