// Chord pages made by the built module load without console errors in every
// variant, and each group arc shows its own tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'ribbon', 'arc', 'mono', 'directed'];
const LABELS = ['North', 'South', 'East', 'West'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ${JSON.stringify(LABELS)}])
print(json.dumps({v: korvanth._korv_call("chord", json.dumps({"title": "Trade", "variant": v,
    "labels": ${JSON.stringify(LABELS)}, "matrix": [[0, 15, 3, 6], [4, 0, 9, 2], [8, 5, 0, 11], [7, 3, 4, 0]],
    "hover_json": slots})) for v in ${JSON.stringify(VARIANTS)}}))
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

test('every chord variant loads cleanly and each group arc shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v], viewport: { width: 760, height: 760 } });
    await assertOwnTooltips(page, v, LABELS.length, (i) => 'tip-' + LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});

// 300 groups of 11 px labels: the labels written keep apart as drawn, where
// every group's label ran into its neighbours' near the top and bottom.
test('the labels of a ring of many groups do not meet', { skip: !haveModule }, async () => {
  const html = pythonJson(`
import json, korvanth
n = 300
print(json.dumps(korvanth._korv_call("chord", json.dumps({"labels": ["g%d" % i for i in range(n)],
    "matrix": [[(i * j) % 7 + 1 for j in range(n)] for i in range(n)], "variant": "arc"}))))
`);
  const { page, errors, close } = await openPage(browser, { html, viewport: { width: 760, height: 760 } });
  const boxes = await page.evaluate(() => [...document.querySelectorAll('svg text')].map((t) => {
    const b = t.getBBox();
    return [t.textContent, b.x, b.y, b.x + b.width, b.y + b.height];
  }));
  assert.ok(boxes.length > 50 && boxes.length < 300, String(boxes.length));
  for (let i = 0; i < boxes.length; i++)
    for (let j = i + 1; j < boxes.length; j++) {
      const [a, ax0, ay0, ax1, ay1] = boxes[i], [b, bx0, by0, bx1, by1] = boxes[j];
      assert.ok(!(ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1), `${a} meets ${b}`);
    }
  assertNoErrors(errors);
  await close();
});
