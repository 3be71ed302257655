// Pages of the earlier build's module files in Chromium: every call of that
// build draws a page that loads without script errors, a mark shows its
// tooltip, and the canvas group hover of its first file works while its
// second file's canvas page has none.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, pageErrors, assertNoErrors, hoverMark, tooltipText, earlierModuleDir, haveEarlierModule,
  pythonJsonIn } from '../lib/harness.mjs';

const missing = !haveEarlierModule('earlier') || !haveEarlierModule('earlier2');

const CANVAS = `
import json, korvanth
bar = korvanth._korv_call("bar", json.dumps({"labels": ["a", "b", "c"], "values": [3, 1, 2]}))
cv = korvanth.Canvas(800, 600)
group = {"group": "g1"} if hasattr(cv, "set_group") else {}
hover = {"hover_group": "g1"} if group else {}
cv.place(korvanth.Chart(html=bar), 20, 20, 400, 300, **group)
cv.line(500, 100, 700, 100, width=2, **hover)
cv.circle(600, 200, 6, fill="#22c55e", **hover)
cv.text("hello", 460, 500)
print(json.dumps(cv.build().html))
`;

let browser;
let calls;
let canvases;
before(async () => {
  if (missing) return;
  calls = pythonJsonIn(earlierModuleDir('earlier'), 'import earlier_kit, json\nprint(json.dumps(earlier_kit.pages_of_every_call()))');
  canvases = {
    earlier: pythonJsonIn(earlierModuleDir('earlier'), CANVAS),
    earlier2: pythonJsonIn(earlierModuleDir('earlier2'), CANVAS),
  };
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every call of the earlier build draws a page that loads cleanly', { skip: missing }, async () => {
  const names = Object.keys(calls);
  assert.equal(names.length, 69);
  for (const name of names) assert.ok(calls[name].startsWith('<!DOCTYPE html>'), `${name} drew no page`);
  const failed = await pageErrors(browser, calls);
  assert.deepEqual(failed, {});
});

test('a bar mark of the earlier build shows its tooltip', { skip: missing }, async () => {
  const { page, errors, close } = await openPage(browser, { html: calls.build_bar });
  await hoverMark(page, '[data-idx="1"]');
  await page.waitForFunction(() => document.querySelector('#zk-tip.zk-vis'), null, { timeout: 120000 });
  assert.ok(await tooltipText(page));
  assertNoErrors(errors);
  await close();
});

test('canvas group hover in the first file, none in the second', { skip: missing }, async () => {
  for (const [which, grouped] of [['earlier', true], ['earlier2', false]]) {
    const { page, errors, close } = await openPage(browser, { html: canvases[which] });
    assert.equal(await page.locator('[data-zk-grp]').count() > 0, grouped, which);
    if (grouped) {
      const b = await page.locator('.zk-hvh').first().boundingBox();
      await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
      await page.waitForFunction(() => /drop-shadow/.test(document.querySelector('.zk-hvl').style.filter), null,
        { timeout: 120000 });
    }
    assertNoErrors(errors);
    await close();
  }
});
