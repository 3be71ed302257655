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
// Ten countries of long names: the labels at the ring's sides ran past the
// page ("akistan", "razil"). Every label written keeps inside the svg as drawn.
test('the labels of a ring of many groups do not meet and keep inside the page', { skip: !haveModule }, async () => {
  const pages = pythonJson(`
import json, korvanth
n = 300
countries = ["People's Republic of China", "India", "United States of America", "Indonesia", "Pakistan", "Brazil",
             "Nigeria", "Bangladesh", "Russian Federation", "Mexico"]
ten = [[0 if i == j else (i + 1) * (j + 2) % 9 + 1 for j in range(10)] for i in range(10)]
out = [korvanth._korv_call("chord", json.dumps({"labels": ["g%d" % i for i in range(n)],
    "matrix": [[(i * j) % 7 + 1 for j in range(n)] for i in range(n)], "variant": "arc"}))]
out += [korvanth._korv_call("chord", json.dumps({"labels": countries, "matrix": ten, "width": w, "height": h}))
        for w, h in ((700, 700), (500, 500), (300, 900))]
print(json.dumps(out))
`);
  for (const [k, html] of pages.entries()) {
    const { page, errors, close } = await openPage(browser, { html, viewport: { width: 960, height: 960 } });
    const { boxes, width, height } = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      return {
        width: svg.width.baseVal.value, height: svg.height.baseVal.value,
        boxes: [...svg.querySelectorAll('text:not(.zk-ttl)')].map((t) => {
          const b = t.getBBox();
          return [t.textContent, b.x, b.y, b.x + b.width, b.y + b.height];
        }),
      };
    });
    if (k === 0) assert.ok(boxes.length > 50 && boxes.length < 300, String(boxes.length));
    else assert.equal(boxes.length, 10);
    for (let i = 0; i < boxes.length; i++) {
      const [a, ax0, ay0, ax1, ay1] = boxes[i];
      assert.ok(ax0 >= 0 && ay0 >= 0 && ax1 <= width && ay1 <= height, `${a} passes the page: ${boxes[i]}`);
      for (let j = i + 1; j < boxes.length; j++) {
        const [b, bx0, by0, bx1, by1] = boxes[j];
        assert.ok(!(ax0 < bx1 && bx0 < ax1 && ay0 < by1 && by0 < ay1), `${a} meets ${b}`);
      }
    }
    assertNoErrors(errors);
    await close();
  }
});
