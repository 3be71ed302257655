// Every svg row of the catalog drawn with one value in three of its data
// lists at an edge of the number line (+-inf, NaN, +-1e308, 5e-324, -0.0),
// with equal least-subnormal values, or made negative: one case a row, the
// cases taken in turn along the rows (KORV_EDGE_EVERY=1 draws every case of
// every row). In Chromium every data mark lies on its svg.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, haveModule, pythonJsonIn, moduleDir } from '../lib/harness.mjs';

// Pixels a mark may reach past the svg's edge (strokes, rounding).
const EDGE = 2;

let browser;
let dir;
let cases;
before(async () => {
  if (!haveModule) return;
  dir = mkdtempSync(join(tmpdir(), 'korv-edges-'));
  cases = pythonJsonIn(moduleDir, `
import json, number_sweep_kit
print(json.dumps(number_sweep_kit.write_edge_pages(${JSON.stringify(dir)}, ${process.env.KORV_EDGE_EVERY ? 'True' : 'False'})))
`);
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

function marksOffTheSvg(edge) {
  const out = [];
  for (const svg of [...document.querySelectorAll('svg')].filter((s) => !s.parentElement.closest('svg'))) {
    const box = svg.getBoundingClientRect();
    if (!(box.width > 0)) continue;
    for (const el of svg.querySelectorAll('[data-idx]')) {
      if (!el.getClientRects().length || getComputedStyle(el).display === 'none') continue;
      const r = el.getBoundingClientRect();
      if (r.left < box.left - edge || r.top < box.top - edge || r.right > box.right + edge || r.bottom > box.bottom + edge) {
        out.push(`${el.tagName}[data-idx=${el.getAttribute('data-idx')}] at ${Math.round(r.left - box.left)},` +
          `${Math.round(r.top - box.top)} ${Math.round(r.width)}x${Math.round(r.height)} of ` +
          `${Math.round(box.width)}x${Math.round(box.height)}`);
      }
    }
  }
  return out;
}

test('every data mark of a row at the edges of the number line lies on its svg', { skip: !haveModule, timeout: 1800000 }, async () => {
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
  const page = await context.newPage();
  const failed = {};
  try {
    for (const c of cases) {
      await page.setContent(readFileSync(c.file, 'utf8'), { waitUntil: 'load' });
      const off = [];
      for (const frame of page.frames()) {
        await frame.evaluate(() => document.getAnimations().forEach((a) => { try { a.finish(); } catch { /* endless */ } }));
        off.push(...await frame.evaluate(marksOffTheSvg, EDGE));
      }
      if (off.length) failed[c.name] = `${off.length} mark(s) off the svg, first ${off[0]}`;
    }
  } finally {
    await context.close();
  }
  assert.ok(cases.length > 100, `${cases.length} pages`);
  assert.deepEqual(failed, {});
});
