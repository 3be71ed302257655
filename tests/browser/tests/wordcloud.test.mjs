// Word cloud pages made by the built module load without console errors in
// every layout, and hovering a word shows the slot given for it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'image', 'network', 'bubble', 'context', 'neuron', 'cosmos'];

function makePages() {
  const code = `
import json, korvanth
words = ["alpha", "beta", "gamma", "delta", "epsilon"]
slots = json.dumps([{"title": "tip-" + w} for w in words])
def wc(**kw):
    return korvanth._korv_call("wordcloud", json.dumps(dict({"words": words, "frequencies": [5, 40, 20, 10, 30],
        "mask": [1] * 9, "mask_width": 3, "mask_height": 3}, **kw)))
out = {v: wc(variant=v, hover_json=slots, sort_order="alpha", edges_i=[0, 1], edges_j=[1, 2]) for v in ${JSON.stringify(VARIANTS)}}
out["plain"] = wc()
out["labelmap"] = wc(variant="labelmap", title="Map", points_x=[0, 1, 5, 6], points_y=[0, 1, 5, 6],
                     category_indices=[0, 0, 1, 1], cluster_labels=["Near <origin>", "Far"])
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

test('every word cloud layout loads cleanly and a word shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.equal(n, 5, v);
    for (const w of ['beta', 'delta']) {
      await hoverMark(page, v === 'network' ? `g[data-lbl="${w}"] circle` : `text[data-lbl="${w}"]`);
      assert.equal((await tooltipCard(page))?.title, `tip-${w}`, `${v} ${w}`);
    }
    assertNoErrors(errors);
    await close();
  }
});

test('without slots a word tooltip shows its value and share', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.plain });
  await hoverMark(page, 'text[data-lbl="beta"]');
  const card = await tooltipCard(page);
  assert.equal(card.title, 'beta');
  assert.ok(card.rows.some(([k, v]) => k === 'Pct' && v.startsWith('38.10')), JSON.stringify(card.rows));
  assertNoErrors(errors);
  await close();
});

test('the label map loads cleanly and shows its cluster labels', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.labelmap });
  const texts = await page.evaluate(() => [...document.querySelectorAll('svg .zk-labels text')].map((t) => t.textContent));
  assert.deepEqual(texts, ['Near <origin>', 'Far']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('svg .zk-points circle').length), 4);
  assertNoErrors(errors);
  await close();
});
