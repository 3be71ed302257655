// The statistical 3D chart pages made by the built module, with WebGL and
// without it: every chart draws without script errors, dragging turns it,
// the wheel zooms, and hovering one of its marks shows that mark's tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { chromiumPath, patient, openPage, assertNoErrors, haveModule, pythonJson } from '../lib/harness.mjs';

// The gallery's pages: one per chart, through the registry names.
function makePages() {
  return pythonJson(`
import importlib.util, json, korvanth, os
path = ${JSON.stringify(fileURLToPath(new URL('../../../scripts/gallery_parts/charts3d.py', import.meta.url)))}
spec = importlib.util.spec_from_file_location("charts3d_gallery", path)
mod = importlib.util.module_from_spec(spec)
spec.loader.exec_module(mod)
print(json.dumps([[page, call, korvanth._korv_call(call, json.dumps(payload))] for call, page, payload in mod.demos()]))
`);
}

const cidOf = (html) => html.match(/cid='(c3d\d+)'/)[1];

// The page's colour indexes and label rows, read from its data line (the
// gallery's labels hold no quotes or backslashes).
function lists(html) {
  const line = html.slice(html.indexOf('<script>'), html.indexOf('\n', html.indexOf('<script>')));
  const arr = (name) => JSON.parse(line.match(new RegExp(`[ ,]${name}=(\\[[^\\]]*\\])`))[1].replace(/'/g, '"'));
  const l = { X: arr('X'), Y: arr('Y'), Z: arr('Z'), C: arr('C'), CL: arr('CL') };
  // Grid cells write their row and column names once; cell i is named by its Y and X.
  if (/[ ,;]CR=\[/.test(line)) {
    const rows = arr('CR'), cols = arr('CC');
    l.CL = l.X.map((x, i) => `${rows[l.Y[i]]}/${cols[x]}`);
  }
  return l;
}

const canvasState = (cid) => ({ img: document.getElementById(cid + 'c').toDataURL(),
  inked: (() => { const c = document.getElementById(cid + 'c'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0; for (let k = 3; k < d.length; k += 16) if (d[k] > 0) n++; return n; })() });

// A point of the chart box where the page's own hit test finds a mark: the
// pointer is walked over a grid inside the page, then the hit is confirmed
// with the real mouse by the caller.
const findMark = (cid) => {
  const box = document.getElementById(cid), tip = document.getElementById(cid + 't'), b = box.getBoundingClientRect();
  for (let y = b.top + 4; y < b.bottom - 20; y += 6) {
    for (let x = b.left + 4; x < b.right - 4; x += 6) {
      window.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
      if (tip.className === 'c3t v') {
        window.dispatchEvent(new MouseEvent('mousemove', { clientX: b.left - 50, clientY: b.top - 50 }));
        return [x, y];
      }
    }
  }
  return null;
};

let pages;
const browsers = {};
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  const args = ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-sandbox'];
  browsers.webgl = patient(await chromium.launch({ executablePath: chromiumPath(), headless: true, args, timeout: 120000 }));
  browsers.canvas = patient(await chromium.launch({ executablePath: chromiumPath(), headless: true, timeout: 120000,
    args: [...args, '--disable-webgl', '--disable-3d-apis'] }));
});
after(async () => { for (const b of Object.values(browsers)) await b.close(); });

const NAMES = ['surface', 'wireframe', 'mesh', 'cone', 'voxels', 'streamtube', 'isosurface', 'kde', 'ridgeline',
  'violin', 'heatmap', 'radar', 'bubble', 'dumbbell', 'lollipop', 'sunburst', 'pie', 'funnel', 'candlestick',
  'stacked_bar'];

for (const mode of ['webgl', 'canvas']) {
  for (const name of NAMES) {
    test(`${name} (${mode}): draws, shows a tooltip, turns, zooms`, { skip: !haveModule }, async () => {
      const row = pages.find(([page]) => page === `charts3d_${name}`);
      assert.ok(row, `no gallery page for ${name}`);
      const html = row[2];
      assert.ok(html.length > 0, 'the chart drew no page');
      const cid = cidOf(html);
      const { page, errors, close } = await openPage(browsers[mode], { html, viewport: { width: 960, height: 700 } });
      assert.equal(await page.evaluate(() => !!document.createElement('canvas').getContext('webgl')), mode === 'webgl');
      await page.waitForTimeout(50);
      const start = await page.evaluate(canvasState, cid);
      assert.ok(start.inked > 500, `blank canvas (${start.inked} inked samples)`);

      const at = await page.evaluate(findMark, cid);
      assert.ok(at, 'no mark answers the pointer');
      await page.mouse.move(at[0], at[1], { steps: 2 });
      const tip = await page.evaluate((c) => { const t = document.getElementById(c + 't');
        return { cls: t.className, head: t.querySelector('b')?.textContent ?? '', text: t.textContent,
          rows: [...t.querySelectorAll('.tv')].map((e) => e.textContent) }; }, cid);
      assert.equal(tip.cls, 'c3t v');
      const l = lists(html);
      if (l.CL.length && l.C.length >= l.X.length) assert.ok(l.CL.includes(tip.head), `heading ${tip.head}`);
      else assert.match(tip.head, /^Point \d+$/);
      // x, y and z as the page's arrays hold them.
      const shown = tip.rows.map(Number);
      assert.equal(shown.length, 3, 'the tooltip shows x, y and z');
      const k = l.X.findIndex((x, i) => x === shown[0] && l.Y[i] === shown[1] && l.Z[i] === shown[2]);
      assert.ok(k >= 0, `the tooltip's ${tip.rows} are one point's x, y and z`);
      // A heatmap cell is titled by its own row and column.
      if (name === 'heatmap') assert.equal(tip.head, `r${shown[1]}/c${shown[0]}`);
      // A candle's card is its own: its label, its open price and its bar.
      if (name === 'candlestick') {
        assert.equal(k % 4, 0, `the card shows point ${k}, not a candle's open`);
        assert.equal(tip.head, l.CL[l.C[k]]);
        assert.equal(shown[1], k / 4);
      }

      const box = await page.locator(`#${cid}`).boundingBox();
      const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
      await page.mouse.move(cx, cy);
      await page.mouse.down();
      await page.mouse.move(cx + 90, cy + 20, { steps: 5 });
      await page.mouse.up();
      const turned = await page.evaluate(canvasState, cid);
      assert.notEqual(turned.img, start.img, 'dragging did not turn the scene');
      await page.mouse.wheel(0, 300);
      await page.waitForTimeout(50);
      const zoomed = await page.evaluate(canvasState, cid);
      assert.notEqual(zoomed.img, turned.img, 'the wheel did not zoom');
      assertNoErrors(errors);
      await close();
    });
  }
}

test('mesh tooltip names the first corner of the hovered triangle (canvas)', { skip: !haveModule }, async () => {
  const html = pythonJson(`
import json, korvanth
print(json.dumps(korvanth._korv_call("mesh3d", json.dumps({"x": [0, 4, 0], "y": [0, 0, 4], "z": [1, 1, 1],
    "mesh_i": [0, 7], "mesh_j": [1, 1], "mesh_k": [2, 2], "x_label": "east"}))))
`);
  const cid = cidOf(html);
  const { page, errors, close } = await openPage(browsers.canvas, { html });
  const at = await page.evaluate(findMark, cid);
  assert.ok(at);
  await page.mouse.move(at[0], at[1]);
  const tip = await page.evaluate((c) => { const t = document.getElementById(c + 't'); return { head: t.querySelector('b').textContent, html: t.innerHTML }; }, cid);
  assert.equal(tip.head, 'Point 1');
  assert.match(tip.html, /<span>east:<\/span> <span class="tv">0\.00<\/span>/);
  assertNoErrors(errors);
  await close();
});

test('radar ring gap slider spreads and collapses the layers (canvas)', { skip: !haveModule }, async () => {
  const html = pages.find(([p]) => p === 'charts3d_radar')[2];
  const cid = cidOf(html);
  const { page, errors, close } = await openPage(browsers.canvas, { html });
  const start = await page.evaluate(canvasState, cid);
  const slider = page.locator('input[type=range]');
  assert.equal(await slider.inputValue(), '120');
  const shown = page.locator('input[type=range] + span');
  assert.equal(await shown.textContent(), '0.60');
  await slider.fill('0');
  assert.equal(await shown.textContent(), '0.00');
  const flat = await page.evaluate(canvasState, cid);
  assert.notEqual(flat.img, start.img, 'the slider did not redraw');
  assertNoErrors(errors);
  await close();
});
