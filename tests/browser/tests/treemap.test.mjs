// Treemap pages made by the built module load without console errors in
// every variant, and hovering a tile shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'flat', 'outlined', 'gapped', 'nested', 'heat', 'mono', 'trend'];

function makePages() {
  const code = `
import json, korvanth
def tm(**kw):
    return korvanth._korv_call("treemap", json.dumps(dict({"title": "Sales", "labels": ["apple", "pear", "kale", "leek"],
        "values": [30, 20, 25, 10], "parents": ["Fruit", "Fruit", "Veg", "Veg"], "comparisons": [25, 25, 20, 12],
        "show_text": True}, **kw)))
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ["apple", "pear", "kale", "leek"]])
out = {v: tm(variant=v, hover_json=slots) for v in ${JSON.stringify(VARIANTS)}}
out["plain"] = tm()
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

test('every treemap variant loads cleanly and hovering a tile shows its slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 4, v);
    await hoverMark(page, 'rect[data-idx="1"]');
    assert.equal((await tooltipCard(page)).title, 'tip-pear', v);
    assertNoErrors(errors);
    await close();
  }
});

test('without slots the tooltip is built from the tile label', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.plain });
  await hoverMark(page, 'rect[data-idx="2"]');
  assert.equal((await tooltipCard(page)).title, 'kale');
  assertNoErrors(errors);
  await close();
});

// Each tile's name and share as Chromium draws them lie on their tile: 142
// countries' populations at two widths (the share of a narrow tile is
// measured and drawn at the size it is written at, as no page rule resizes it).
test('the names and shares of 142 tiles lie on their tiles', { skip: !haveModule }, async () => {
  const shown = pythonJson(`
import json, korvanth, plotly.data as pd
g = pd.gapminder().query("year == 2007")
print(json.dumps({w: korvanth._korv_call("treemap", json.dumps({"title": "Population", "labels": g.country.tolist(),
    "values": g["pop"].tolist(), "show_text": True, "width": w})) for w in (900, 1200)}))
`);
  for (const [width, html] of Object.entries(shown)) {
    const { page, errors, close } = await openPage(browser, { html });
    const off = await page.evaluate(() => {
      const tiles = [...document.querySelectorAll('svg rect[data-idx]')].map((r) => r.getBoundingClientRect());
      const out = [];
      let shares = 0;
      for (const t of document.querySelectorAll('svg text[pointer-events="none"]')) {
        const b = t.getBoundingClientRect();
        const cx = b.left + b.width / 2, cy = b.top + b.height / 2;
        const tile = tiles.find((r) => cx >= r.left && cx <= r.right && cy >= r.top && cy <= r.bottom);
        if (t.classList.contains('zk-val')) shares++;
        if (!tile || b.left < tile.left - 0.5 || b.right > tile.right + 0.5) out.push(`${t.textContent} ${b.width.toFixed(1)} px`);
      }
      return { out, shares };
    });
    assert.ok(off.shares > 20, `${width}: ${off.shares} shares`);
    assert.deepEqual(off.out, [], width);
    assertNoErrors(errors);
    await close();
  }
});
