// Bullet pages made by the built module: every variant loads cleanly, and a
// row's mark shows its hover slot or a card built from its attributes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'stacked', 'thermo', 'segmented', 'minimal', 'dot', 'progress', 'compare'];

function makePages() {
  const code = `
import json, korvanth
out = {}
for v in ${JSON.stringify(VARIANTS)}:
    out[v] = korvanth._korv_call("bullet", json.dumps({
        "title": "Bullets <&>", "labels": ["Revenue", "Profit's"], "values": [80, 1234.5],
        "targets": [90, 1000], "comparisons": [70], "show_text": True, "variant": v,
        "hover_json": json.dumps([{"title": "tip-rev", "kv": [["k", "v"]]}])}))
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

test('every bullet variant loads and hovers without script errors', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    await hoverMark(page, '[data-idx="0"]');
    assert.equal((await tooltipCard(page)).title, 'tip-rev', v);
    // no slot for row 1: the card comes from the mark itself
    await hoverMark(page, '[data-idx="1"]');
    const card = await tooltipCard(page);
    assert.equal(card.title, "Profit's", v);
    assert.deepEqual(card.rows.find((r) => r[0] === 'Valeur'), ['Valeur', '1234.50'], v);
    assertNoErrors(errors);
    await close();
  }
});
