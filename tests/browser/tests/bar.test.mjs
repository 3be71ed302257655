// Bar pages made by the built module: they load cleanly, hovering a mark
// shows its own card (also after sorting), and the legend hides a series.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, hoverMark, assertOwnTooltips, tooltipCard, sleep, haveModule, pythonJson } from '../lib/harness.mjs';


function makePages() {
  const code = `
import json, korvanth
def bar(**kw): return korvanth._korv_call("bar", json.dumps(kw))
tips = [{"title": t, "kv": [["k", t]]} for t in ["tip-a", "tip-b", "tip-c", "tip-d"]]
out = {
  "relative": bar(labels=["A", "B"], series=[[1, 3], [2, 1]], series_names=["North", "South"],
                  variant="relative", legend_position="right",
                  hover_json=json.dumps([{"title": "N-A", "kv": []}, {"title": "S-A", "kv": []}])),
  "sorted": bar(labels=["a", "b", "c", "d"], values=[2, -7, 9, 1], variant="diverging", sort_order="asc",
                hover_json=json.dumps(tips)),
  "pictogram": bar(labels=["x"], values=[3], variant="pictogram"),
  "circular": bar(labels=["a", "b", "c", "d"], values=[2, 7, 9, 1], variant="circular", hover_json=json.dumps(tips)),
  "circular_grouped": bar(labels=["a", "b", "c", "d"], values=[2, 7, 9, 1], variant="circular_grouped",
                          color_groups=["g", "g", "h", "h"], hover_json=json.dumps(tips)),
}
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

test('a relative bar page shows the hover slot of each segment', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.relative });
  await hoverMark(page, 'rect[data-idx="1"]');
  assert.equal((await tooltipCard(page)).title, 'S-A');
  await hoverMark(page, 'rect[data-idx="0"]');
  assert.equal((await tooltipCard(page)).title, 'N-A');
  // no slot for category B: the card comes from the mark's attributes
  await hoverMark(page, 'rect[data-idx="2"]');
  assert.equal((await tooltipCard(page)).title, 'North \u2014 B');
  assertNoErrors(errors);
  await close();
});

test('sorted diverging bars keep their own cards', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.sorted });
  for (const lbl of ['a', 'b', 'c', 'd']) {
    await hoverMark(page, `rect[data-lbl="${lbl}"]`);
    assert.equal((await tooltipCard(page)).title, `tip-${lbl}`);
  }
  assertNoErrors(errors);
  await close();
});

test('the legend hides and shows a series', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.relative });
  await page.$$eval('g[data-legend]', (g) => g.forEach((e) => { e.style.display = ''; }));
  await page.click('g[data-legend][data-series="1"]');
  await sleep(400);
  assert.deepEqual(await page.$$eval('rect[data-series="1"]', (m) => m.map((e) => e.style.display)),
    ['none', 'none']);
  await page.click('g[data-legend][data-series="1"]');
  await sleep(400);
  assert.deepEqual(await page.$$eval('rect[data-series="1"]', (m) => m.map((e) => e.style.display)), ['', '']);
  assertNoErrors(errors);
  await close();
});

test('a pictogram page loads without script errors', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.pictogram });
  await hoverMark(page, 'rect[data-idx="0"]');
  assert.equal((await tooltipCard(page)).title, 'x');
  assertNoErrors(errors);
  await close();
});

test('each radial bar shows its own card', { skip: !haveModule }, async () => {
  for (const v of ['circular', 'circular_grouped']) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    await assertOwnTooltips(page, v, 4, (i) => 'tip-' + 'abcd'[i]);
    assertNoErrors(errors);
    await close();
  }
});
