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

// Value texts as the browser lays them out (the page's 12 px for zk-val):
// inside the svg and under the title's letters, at every scale; a total's
// card reads the running total its bar's text shows.
function textPages() {
  const code = `
import json, korvanth
labels = ["Revenue", "Services", "Costs", "Tax", "Net profit"]
base = [420, 135, -260, -48, 0]
out = {}
for v in ${JSON.stringify(VARIANTS)}:
    for name, k in [("x1", 1), ("tiny", 1e-9), ("huge", 1e9), ("largest", 1.7e308 / 420)]:
        out[v + "/" + name] = korvanth._korv_call("waterfall", json.dumps(
            {"title": "Profit bridge", "labels": labels, "values": [x * k for x in base], "variant": v}))
print(json.dumps(out))
`;
  return pythonJson(code);
}

test('waterfall value texts stay inside the svg and clear of the title', { skip: !haveModule }, async () => {
  const all = textPages();
  for (const [name, html] of Object.entries(all)) {
    const { page, errors, close } = await openPage(browser, { html });
    const got = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const box = svg.getBoundingClientRect();
      const rel = (e) => {
        const r = e.getBoundingClientRect();
        return { text: e.textContent, x0: r.left - box.left, x1: r.right - box.left, top: r.top - box.top, bottom: r.bottom - box.top };
      };
      return {
        width: box.width, height: box.height,
        title: rel(svg.querySelector('.zk-ttl')),
        texts: [...svg.querySelectorAll('text.zk-val')].map(rel),
      };
    });
    assert.ok(got.texts.length >= 3, `${name}: ${got.texts.length} value texts`);
    for (const t of got.texts) {
      assert.ok(t.x0 >= 0 && t.x1 <= got.width && t.top >= 0 && t.bottom <= got.height, `${name}: ${JSON.stringify(t)}`);
      // the title's box holds its descent; the value text's, its ascent
      assert.ok(t.top >= got.title.bottom - 1, `${name}: ${t.text} at ${t.top} meets the title (to ${got.title.bottom})`);
    }
    if (name.endsWith('/x1')) {
      await hoverMark(page, '[data-lbl="Net profit"]');
      const card = await tooltipCard(page);
      assert.ok(card && JSON.stringify(card).includes('247'), `${name}: ${JSON.stringify(card)}`);
      assert.ok(got.texts.some((t) => t.text === '247.00'), name);
    }
    assertNoErrors(errors);
    await close();
  }
});
