// Legend clicks re-scale the value axis from the shown marks only: a series
// with gaps, or with no value at all, never puts NaN into an axis, a tick or
// a mark in the browser.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, pythonJson, sleep } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, korvanth
def kc(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
x = ["a", "b", "c", "d", "e"]
series = [[1, 3, None, 4, 2], [None] * 5, [float("nan"), 6, 5, None, float("inf")]]
names = ["gaps", "none", "ends"]
out = {}
for v in ["multi", "band", "gapped", "dashed"]:
    out["line_" + v] = kc("line", variant=v, x_labels=x, series=series, series_names=names, show_points=True, legend_position="right")
out["multiline"] = kc("build_multiline_chart", x_labels=x, series=series, series_names=names, legend_position="right")
out["grouped_bar"] = kc("bar", variant="grouped", labels=x, series=series, series_names=names, legend_position="right")
out["stacked_bar"] = kc("bar", variant="stacked", labels=x, series=series, series_names=names, legend_position="right")
out["area"] = kc("area", variant="stacked", x_labels=x, series=series, series_names=names, legend_position="right")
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

// Every attribute of the drawing and every tick text that holds NaN or an infinity.
const badValues = (page) => page.$$eval('svg *', (els) => {
  const bad = [];
  for (const el of els) {
    for (const a of el.attributes) if (/NaN|Infinity/.test(a.value)) bad.push(`${el.tagName} ${a.name}=${a.value}`);
    if (/^zk-[xy]t$/.test(el.getAttribute('class') || '') && /NaN|Infinity/.test(el.textContent)) {
      bad.push(`${el.getAttribute('class')} ${el.textContent}`);
    }
  }
  return bad;
});

test('hiding and showing series with missing values keeps every axis and mark finite', { skip: !haveModule },
  async () => {
    let clicked = 0;
    for (const [name, html] of Object.entries(pages)) {
      const { page, errors, close } = await openPage(browser, { html });
      const before = await badValues(page);
      const legends = await page.$$('g.zk-leg-grp > g rect');
      for (const order of [[0, 1, 2], [2, 0], [0, 2, 1, 1]]) {
        for (const k of order) {
          if (k >= legends.length || !(await legends[k].isVisible())) continue;
          await legends[k].click();
          clicked += 1;
          await sleep(20);
          assert.deepEqual(await badValues(page), before, `${name} after legend ${k}`);
        }
      }
      await sleep(400);
      assert.deepEqual(await badValues(page), before, name);
      assertNoErrors(errors);
      await close();
    }
    assert.ok(clicked > 0, 'some legend was clicked');
  });
