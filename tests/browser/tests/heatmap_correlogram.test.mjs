// Heatmap and correlogram pages made by the built module load without console
// errors in every variant, and every cell shows its own tooltip slot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, hoverEachMark, hoverMark, tooltipCard, haveModule,
  pythonJson }
  from '../lib/harness.mjs';

const HEATMAP = ['basic', 'annotated', 'categorical', 'unequal', 'log', 'discrete', 'correlation', 'density',
  'contour', 'temporal', 'cluster', 'bubble', 'marginal', 'confusion', 'pivot', 'polar'];
const CORRELOGRAM = ['circle', 'heatmap', 'text', 'ellipse', 'mixed', 'pie_square', 'circle_legend'];

function makePages() {
  const code = `
import json, korvanth
def call(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
rows = ["North", "South", "East"]
cols = ["0h", "6h", "12h", "18h"]
vals = [3, 7, 1, 9, 4, 2, 8, 6, 5, 0, 11, 10]
slots = json.dumps([{"title": "tip-%d" % i, "kv": [["k", str(i)]]} for i in range(25)])
out = {}
for v in ${JSON.stringify(HEATMAP)}:
    out["heatmap-" + v] = call("heatmap", labels=rows, col_labels=cols, values=vals, variant=v, hover_json=slots)
out["heatmap-plain"] = call("heatmap", labels=rows, col_labels=cols, values=vals)
m = [[1, 0.6, -0.4], [0.6, 1, 0.2], [-0.4, 0.2, 1]]
for v in ${JSON.stringify(CORRELOGRAM)}:
    out["correlogram-" + v] = call("correlogram", labels=["a", "b", "c"], matrix=m, variant=v, hover_json=slots)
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

test('every heatmap variant loads cleanly and each cell shows its own slot', { skip: !haveModule }, async () => {
  for (const v of HEATMAP) {
    const name = 'heatmap-' + v;
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    if (v === 'polar') {
      // the wheel writes its own tooltips: row, separator, column
      await assertOwnTooltips(page, name, 12, (i) => `${['North', 'South', 'East'][Math.floor(i / 4)]} \u00b7 ${['0h', '6h', '12h', '18h'][i % 4]}`);
    } else {
      await assertOwnTooltips(page, name, 12, (i) => 'tip-' + i);
    }
    assertNoErrors(errors);
    await close();
  }
});

test('without slots a heatmap cell tooltip comes from the cell', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages['heatmap-plain'] });
  await hoverMark(page, 'rect[data-idx="5"]');
  const card = await tooltipCard(page);
  assert.ok(card && card.title.length > 0);
  assertNoErrors(errors);
  await close();
});

test('every correlogram variant loads cleanly and each cell shows its own slot', { skip: !haveModule }, async () => {
  const counts = { circle: 9, heatmap: 9, text: 0, ellipse: 9, mixed: 3, pie_square: 6, circle_legend: 3 };
  for (const v of CORRELOGRAM) {
    const name = 'correlogram-' + v;
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const ids = await page.evaluate(() => [...new Set([...document.querySelectorAll('svg [data-idx]')]
      .map((e) => +e.getAttribute('data-idx')))]);
    assert.equal(ids.length, counts[v], name);
    if (ids.length) {
      const seen = await hoverEachMark(page);
      for (const [i, titles] of seen) assert.equal(titles[0], 'tip-' + i, `${name} ${i}`);
    }
    assertNoErrors(errors);
    await close();
  }
});
