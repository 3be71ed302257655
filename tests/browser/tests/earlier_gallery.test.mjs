// The earlier build's gallery pages (scripts/gallery_earlier.txt) in
// Chromium: each loads without script errors, a hovered mark shows its
// tooltip, and a screenshot of each is written for looking at
// (KORV_SHOT_DIR, else a folder under the system's temporary folder). Tab
// moves through none of the marks, and legend entries show without script.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage, assertNoErrors, hoverMark, tooltipText, earlierModuleDir, haveEarlierModule, haveModule,
  pythonJson, pythonJsonIn } from '../lib/harness.mjs';

const missing = !haveModule || !haveEarlierModule('earlier');
const scripts = fileURLToPath(new URL('../../../scripts', import.meta.url));
const shots = process.env.KORV_SHOT_DIR || join(tmpdir(), 'korv-earlier-gallery');

const LIST = `
import json, sys
sys.path.insert(0, ${JSON.stringify(scripts)})
import gallery
print(json.dumps(gallery.earlier_demos()))
`;
const DRAW = `
import json, sys, korvanth
print(json.dumps({name: korvanth._korv_call(call, json.dumps(p)) for call, name, p in json.load(sys.stdin)}))
`;

const LEGEND = ['build_bar', 'legend', { title: 'Mix', labels: ['a', 'b', 'c'], series: [[3, 1, 2], [1, 2, 3]],
  series_names: ['one', 'two'], variant: 'relative', legend_position: 'right' }];

// Pages whose marks carry no hover index: the gauge dials.
const NO_MARKS = /^gauge_/;

let browser;
let pages;
let legend;
before(async () => {
  if (missing) return;
  const demos = pythonJson(LIST);
  pages = pythonJsonIn(earlierModuleDir('earlier'), DRAW, JSON.stringify(demos));
  legend = pythonJsonIn(earlierModuleDir('earlier'), DRAW, JSON.stringify([LEGEND])).legend;
  mkdirSync(shots, { recursive: true });
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every earlier gallery page loads cleanly and shows a tooltip', { skip: missing }, async () => {
  const names = Object.keys(pages);
  assert.ok(names.length >= 26, `only ${names.length} pages`);
  for (const name of names) {
    const html = pages[name];
    // the 3D pages draw on a canvas: earlier_3d_pages.test.mjs looks at them
    if (html.includes("class=\"c3w\"")) continue;
    assert.ok(html.startsWith('<!DOCTYPE html><html><head>'), `${name}: not the earlier page skeleton`);
    const { page, errors, close } = await openPage(browser, { html });
    await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
    if (NO_MARKS.test(name)) {
      // a dial points at no hover slot
      assert.equal(await page.locator('svg [data-idx]').count(), 0, name);
    } else {
      await hoverMark(page, 'svg [data-idx]');
      await page.waitForFunction(() => document.querySelector('#zk-tip.zk-vis'), null, { timeout: 120000 });
      assert.ok(await tooltipText(page), `${name}: empty tooltip`);
    }
    // no mark is a tab stop, and the tooltip is no live region
    const access = await page.evaluate(() => ({
      tabbable: document.querySelectorAll('[data-idx][tabindex]').length,
      live: document.getElementById('zk-tip').hasAttribute('aria-live'),
    }));
    assert.deepEqual(access, { tabbable: 0, live: false }, name);
    assertNoErrors(errors);
    await close();
  }
});

test('Tab does not move between the marks', { skip: missing }, async () => {
  const { page, errors, close } = await openPage(browser, { html: legend });
  await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => !!(document.activeElement && document.activeElement.closest('[data-idx]')));
  assert.equal(focused, false);
  assertNoErrors(errors);
  await close();
});

test('legend entries show without any script, where the current build hides them', { skip: missing }, async () => {
  const current = pythonJson(DRAW, JSON.stringify([LEGEND])).legend;
  const context = await browser.newContext({ javaScriptEnabled: false, viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const shown = async (html) => {
    await page.setContent(html, { waitUntil: 'load' });
    return page.evaluate(() => [...document.querySelectorAll('g[data-legend]')]
      .map((g) => getComputedStyle(g).display !== 'none' && g.getBoundingClientRect().width > 0));
  };
  assert.deepEqual(await shown(legend), [true, true]);
  assert.deepEqual(await shown(current), [false, false]);
  await context.close();
});
