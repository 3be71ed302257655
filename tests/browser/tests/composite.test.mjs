// Composite pages load with no script error in the page or in any of its
// frames; the slideshow steps; a mark inside a facet cell shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch, assertNoErrors, haveModule, pythonJson, sleep } from '../lib/harness.mjs';

const scriptsDir = fileURLToPath(new URL('../../../scripts', import.meta.url));

function makePages() {
  const code = `
import json, sys, korvanth
sys.path.insert(0, ${JSON.stringify(scriptsDir)})
import gallery
call = lambda n, **kw: korvanth._korv_call(n, json.dumps(kw))
payloads = {}
for d in gallery.demos():
    payloads.setdefault(d[0], d[2])
tips = json.dumps([{"title": "tip-%d" % i} for i in range(6)])
small = {"labels": ["a", "b", "c", "d"], "values": [3, 1, 4, 2], "x": [1, 2, 3, 4], "y": [3, 1, 4, 2]}
skip = {"build_facet", "build_joint", "build_grid", "build_slideshow", "plot_chart", "set_bg"}
fams = [n for n in korvanth._korv_list() if n.startswith("build_") and n not in skip and "3d" not in n]
pages = [korvanth._korv_call(n, json.dumps(payloads.get(n, small))) for n in fams]
out = {
  "facet": call("build_facet", family="bar", facet_by=["p", "p", "q", "q", "r", "r"], labels=list("abcdef"),
                values=[1, 2, 3, 4, 5, 6], hover_json=tips),
  "joint": call("build_joint", x=[1, 2, 2.5, 3, 4], y=[2, 1, 3, 3.5, 4], title="J"),
  # every family in a grid, a dozen to a page, so each page opens in about a second
  "grids": [call("build_grid", charts=pages[i:i + 12], cols=6) for i in range(0, len(pages), 12)],
  "slides": call("build_slideshow", charts=pages[:3]),
  "plot": call("plot_chart", x=[1, 2, 3], y=[3, 1, 2], kind="scatter"),
  "count": len(pages),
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

async function openComposite(html, height = 900) {
  const context = await browser.newContext({ viewport: { width: 1400, height } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  await page.setContent(html, { waitUntil: 'load' });
  await sleep(300);
  return { page, errors, close: () => context.close() };
}

test('every composite page loads without errors', { skip: !haveModule }, async () => {
  const grids = pages.grids.map((html, i) => [`grid ${i}`, html]);
  let framed = 0;
  for (const [name, html] of [['facet', pages.facet], ['joint', pages.joint], ...grids, ['slides', pages.slides],
    ['plot', pages.plot]]) {
    // tall enough that every lazy frame is in view and loads
    const { page, errors, close } = await openComposite(html, 4000);
    assertNoErrors(errors);
    if (name.startsWith('grid')) {
      framed += await page.locator('iframe').count();
      const empty = [];
      for (const f of page.frames().slice(1)) {
        if (!(await f.evaluate(() => document.body && document.body.childElementCount > 0))) empty.push(f.name());
      }
      assert.deepEqual(empty, []);
    }
    if (name === 'joint') assert.equal(page.frames().length, 4);
    if (name === 'facet') assert.equal(page.frames().length, 4);
    await close();
  }
  assert.equal(framed, pages.count);
});

test('the facet cell page shows its own tooltip', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openComposite(pages.facet);
  const frame = page.frames()[1];
  const box = await frame.locator('rect[data-idx="0"]').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 4 });
  await sleep(150);
  const title = await frame.evaluate(() => {
    const t = document.getElementById('zk-tip');
    return t && t.classList.contains('zk-vis') ? t.querySelector('.zk-head').textContent : null;
  });
  assert.equal(title, 'tip-0');
  assertNoErrors(errors);
  await close();
});

test('the slideshow steps and wraps around', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openComposite(pages.slides);
  const counter = () => page.locator('#zk-c').textContent();
  assert.equal(await page.locator('#zk-play').getAttribute('aria-label'), 'Pause slideshow');
  await page.locator('#zk-play').click();
  assert.equal(await page.locator('#zk-play').getAttribute('aria-label'), 'Play slideshow');
  assert.equal(await counter(), '1 / 3');
  await page.locator('#zk-p').click();
  assert.equal(await counter(), '3 / 3');
  await page.locator('#zk-n').click();
  assert.equal(await counter(), '1 / 3');
  const shown = await page.evaluate(() => [...document.querySelectorAll('iframe')].map((f) => f.style.display));
  assert.deepEqual(shown, ['', 'none', 'none']);
  await page.locator('#zk-play').click();
  assert.equal(await page.locator('#zk-play').getAttribute('aria-label'), 'Pause slideshow');
  assertNoErrors(errors);
  await close();
});
