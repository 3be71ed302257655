// Eventplot pages load without console errors in every variant, and
// hovering a tick shows its value.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'density', 'connected'];

function makePages() {
  const code = `
import json, korvanth
out = {v: korvanth._korv_call("eventplot", json.dumps({"title": "E", "x_values": [1, 4, 2, 8, 5],
    "categories": ["a", "b", "a", "b", "a"], "variant": v})) for v in ${JSON.stringify(VARIANTS)}}
print(json.dumps(out))
`;
  return pythonJson(code);
}

// A point inside the mark (its bounding-box centre may lie outside a curved
// shape) where the mark is the topmost data mark; then the pointer glides there.
async function hoverInside(page, selector) {
  const p = await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    const svg = el.ownerSVGElement;
    const m = svg.getScreenCTM();
    const shapes = [el, ...el.querySelectorAll('path,polyline,rect,line')];
    const b = el.getBBox();
    const cand = [];
    for (let i = 0; i <= 20; i++) for (let j = 0; j <= 20; j++) cand.push([i / 20, j / 20]);
    cand.sort((u, v) => Math.hypot(u[0] - 0.5, u[1] - 0.5) - Math.hypot(v[0] - 0.5, v[1] - 0.5));
    for (const [fx, fy] of cand) {
      const pt = svg.createSVGPoint();
      pt.x = b.x + fx * b.width;
      pt.y = b.y + fy * b.height;
      const inside = shapes.some((s) => s.isPointInFill && (s.getAttribute('fill') && s.getAttribute('fill') !== 'none' ? s.isPointInFill(pt) : s.isPointInStroke(pt)));
      if (!inside) continue;
      const q = pt.matrixTransform(m);
      q.x = Math.round(q.x);  // pointer events land on whole pixels
      q.y = Math.round(q.y);
      const hit = document.elementsFromPoint(q.x, q.y).find((e) => e.closest && e.closest('[data-idx]'));
      if (hit && hit.closest('[data-idx]') === el) return { x: q.x, y: q.y };
    }
    return null;
  }, selector);
  if (!p) throw new Error(`no point inside ${selector}`);
  await page.mouse.move(p.x - 25, p.y - 25);
  await page.mouse.move(p.x, p.y, { steps: 5 });
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every eventplot variant loads cleanly and a hovered tick shows its value', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    assert.equal(await page.evaluate(() => document.querySelectorAll('svg line[data-idx]').length), 5, v);
    await hoverInside(page, 'svg line[data-idx="2"]');
    const card = await tooltipCard(page);
    assert.ok(card, v);
    assert.ok(JSON.stringify(card.rows).includes('5.00'), `${v}: ${JSON.stringify(card)}`);
    assertNoErrors(errors);
    await close();
  }
});
