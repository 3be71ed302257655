// The scripts Chart(html) adds for config(): crosshair, wheel zoom and pan,
// download button, value labels, bar corner radius, axis-label classing; and
// the colour bindings of a finished page. Pages are made by the built module.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launch, openPage, assertNoErrors, svgPoint, sleep, moduleDir, haveModule, pythonJson } from '../lib/harness.mjs';


const BASE = '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0">' +
  '<div class="chart-container" style="width:600px">' +
  '<svg xmlns="http://www.w3.org/2000/svg" width="600" height="400" viewBox="0 0 600 400" data-zk="60,20,480,300">' +
  '<rect data-idx="0" data-v="3.14159" x="100" y="100" width="40" height="220" fill="#123456"/>' +
  '<rect data-idx="1" data-v="1500000" x="200" y="308" width="40" height="12" fill="#123456"/>' +
  '<text x="120" y="336">a</text><text x="50" y="100" text-anchor="end">10</text>' +
  '<text class="zk-ttl" x="300" y="12">t</text></svg></div></body></html>';

// Each entry: the config() keywords, then the page Chart(BASE) makes of it.
function makePages() {
  const code = `
import json, sys, korvanth
base = sys.stdin.read()
out = {}
def wrapped(name, **kw):
    korvanth._reset_config()
    korvanth.config(**kw)
    out[name] = korvanth.Chart(base).html
wrapped("tools", crosshair=True, zoom=True, export_button=True)
wrapped("labels", text_auto=".1f", text_font_color="#ff0000", bar_corner_radius="25%")
wrapped("si", text_auto=".2s", bar_corner_radius=6)
wrapped("plain")
korvanth._reset_config()
korvanth.bind_colors({"B": "#ff0000"})
out["bound"] = korvanth._korv_call("bar", json.dumps({"labels": ["A", "B"], "values": [1, 2]}))
print(json.dumps(out))
`;
  return pythonJson(code, BASE);
}


let browser;
let pages;
before(async () => {
  if (!haveModule) throw new Error(`built module missing in ${moduleDir}; set KORV_BUILD_DIR`);
  pages = makePages();
  browser = await launch();
});
after(async () => { await browser?.close(); });

const viewBox = (page) => page.$eval('svg', (s) => s.getAttribute('viewBox').split(' ').map(Number));

test('crosshair follows the pointer and hides on leave', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.tools });
  const lines = () => page.$$eval('svg > line', (ls) => ls.map((l) => ({
    shown: getComputedStyle(l).display !== 'none', x1: +l.getAttribute('x1'), x2: +l.getAttribute('x2'),
    y1: +l.getAttribute('y1'), y2: +l.getAttribute('y2'), dash: l.getAttribute('stroke-dasharray'),
    events: l.getAttribute('pointer-events'),
  })));
  let ls = await lines();
  assert.equal(ls.length, 2);
  assert.ok(ls.every((l) => !l.shown && l.dash === '4,4' && l.events === 'none'));
  await page.mouse.move(150, 120);
  ls = await lines();
  assert.deepEqual(ls.map((l) => l.shown), [true, true]);
  assert.deepEqual([ls[0].x1, ls[0].x2, ls[0].y1, ls[0].y2], [150, 150, 0, 400]);
  assert.deepEqual([ls[1].x1, ls[1].x2, ls[1].y1, ls[1].y2], [0, 600, 120, 120]);
  await page.mouse.move(800, 600);
  assert.deepEqual((await lines()).map((l) => l.shown), [false, false]);
  assertNoErrors(errors);
  await close();
});

test('wheel zooms about the pointer, drag pans, double-click goes home', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.tools });
  assert.equal(await page.$eval('svg', (s) => s.style.cursor), 'grab');
  const p = await svgPoint(page, 300, 200);
  await page.mouse.move(p.x, p.y);
  await page.mouse.wheel(0, -100);
  await sleep(50);
  let vb = await viewBox(page);
  assert.ok(Math.abs(vb[2] - 600 * 0.88) < 1e-6 && Math.abs(vb[3] - 400 * 0.88) < 1e-6, `zoomed in: ${vb}`);
  assert.ok(Math.abs(vb[0] - 300 * (1 - 0.88)) < 1e-6, 'the point under the pointer stays put');
  await page.mouse.wheel(0, 100);
  await sleep(50);
  vb = await viewBox(page);
  assert.ok(Math.abs(vb[2] - 600 * 0.88 * 1.14) < 1e-6);

  const before = await viewBox(page);
  await page.mouse.down();
  assert.equal(await page.$eval('svg', (s) => s.style.cursor), 'grabbing');
  await page.mouse.move(p.x + 60, p.y + 30, { steps: 3 });
  await page.mouse.up();
  assert.equal(await page.$eval('svg', (s) => s.style.cursor), 'grab');
  vb = await viewBox(page);
  assert.ok(Math.abs(vb[0] - (before[0] - 60 / 600 * before[2])) < 1e-6, `panned: ${vb}`);
  assert.ok(Math.abs(vb[1] - (before[1] - 30 / 400 * before[3])) < 1e-6);

  await page.mouse.dblclick(p.x, p.y);
  assert.deepEqual(await viewBox(page), [0, 0, 600, 400]);
  assertNoErrors(errors);
  await close();
});

test('download button saves the document as chart.html', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.tools });
  const btn = page.locator('.chart-container > button');
  assert.equal(await btn.count(), 1);
  assert.equal(await btn.getAttribute('title'), 'Download chart');
  assert.equal(await btn.textContent(), '\u2B07');
  assert.equal(await page.$eval('.chart-container', (c) => getComputedStyle(c).position), 'relative');
  assert.equal(await btn.evaluate((b) => b.style.opacity), '0.6');
  await btn.hover();
  assert.equal(await btn.evaluate((b) => b.style.opacity), '1');
  const [download] = await Promise.all([page.waitForEvent('download'), btn.click()]);
  assert.equal(download.suggestedFilename(), 'chart.html');
  const text = readFileSync(await download.path(), 'utf8');
  assert.ok(text.startsWith('<!DOCTYPE html>\n<html>'), text.slice(0, 40));
  assert.ok(text.includes('data-zk="60,20,480,300"'));
  await sleep(150);
  assert.equal(await page.locator('a[download]').count(), 0, 'the temporary link is removed');
  assertNoErrors(errors);
  await close();
});

test('value labels, bar radius and axis-label classes', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.labels });
  const labels = await page.$$eval('text.zk-vt', (ts) => ts.map((t) => [t.textContent, t.getAttribute('fill'),
    t.getAttribute('text-anchor'), +t.getAttribute('x'), +t.getAttribute('y')]));
  // The tall bar takes its label inside (middle + a third of 11); the flat wide one counts as a
  // horizontal bar, labelled 6 right of its end.
  assert.deepEqual(labels, [['3.1', '#ff0000', 'middle', 120, 210 + 11 / 3], ['1500000.0', '#ff0000', 'start', 246, 314 + 11 / 3]]);
  assert.deepEqual(await page.$$eval('rect[data-idx]', (rs) => rs.map((r) => r.getAttribute('rx'))), ['10', '3']);
  assert.deepEqual(await page.$$eval('svg text:not(.zk-vt)', (ts) => ts.map((t) => t.getAttribute('class'))),
    ['zk-xt', 'zk-yt', 'zk-ttl']);
  assertNoErrors(errors);
  await close();

  const si = await openPage(browser, { html: pages.si });
  assert.deepEqual(await si.page.$$eval('text.zk-vt', (ts) => ts.map((t) => t.textContent)), ['3.14', '1.50M']);
  assert.deepEqual(await si.page.$$eval('rect[data-idx]', (rs) => rs.map((r) => r.getAttribute('rx'))), ['6', '6']);
  assertNoErrors(si.errors);
  await si.close();
});

test('a page at load settings gets only the axis classes', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.plain });
  assert.equal(await page.locator('text.zk-vt').count(), 0);
  assert.equal(await page.locator('svg > line, button').count(), 0);
  assert.deepEqual(await page.$$eval('svg text', (ts) => ts.map((t) => t.getAttribute('class'))), ['zk-xt', 'zk-yt', 'zk-ttl']);
  assertNoErrors(errors);
  await close();
});

test('colour bindings recolour the marks of a finished page', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.bound });
  const fills = await page.$$eval('svg [data-lbl]', (els) => els.map((e) => [e.getAttribute('data-lbl'), getComputedStyle(e).fill]));
  assert.ok(fills.length >= 2, 'the bar chart has labelled marks');
  for (const [lbl, fill] of fills) {
    if (lbl === 'B') assert.equal(fill, 'rgb(255, 0, 0)');
    else assert.notEqual(fill, 'rgb(255, 0, 0)');
  }
  assertNoErrors(errors);
  await close();
});
