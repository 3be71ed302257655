// Map pages made by the built module: the choropleth and the bubble map
// colour their countries from the data and show a country's tooltip under
// the pointer; the globe draws without errors and turns when dragged.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, svgPoint, haveModule, pythonJson } from '../lib/harness.mjs';

const LABELS = ['FR', 'DE', 'US', 'Brazil', 'CN', 'IN', 'AU', 'ZA', 'XX'];
const VALUES = [10, 20, 30, 40, 50, 60, 70, 80, 90];

function makePages() {
  const code = `
import json, korvanth
p = {"title": "Map", "labels": ${JSON.stringify(LABELS)}, "values": ${JSON.stringify(VALUES)}}
out = {n: korvanth._korv_call(n, json.dumps(p)) for n in ["choropleth", "bubble_map"]}
out["globe"] = korvanth._korv_call("globe", json.dumps({"title": "Globe", "lats": [48.85, 40.7, -33.9],
    "lons": [2.35, -74.0, 18.4], "values": [100, 200, 150], "point_labels": ["Paris", "New York", "Cape Town"]}))
print(json.dumps(out))
`;
  return pythonJson(code);
}

// The choropleth's ramp, as the page should show it.
function ramp(t) {
  const c = (v) => Math.trunc(255 * Math.min(1, Math.max(0, v)));
  return `rgb(${c(2 * t - 0.5)}, ${c(1 - Math.abs(2 * t - 1))}, ${c(1 - 2 * t)})`;
}
const BUBBLE = ['rgb(99, 102, 241)', 'rgb(244, 63, 94)', 'rgb(16, 185, 129)', 'rgb(245, 158, 11)',
  'rgb(139, 92, 246)', 'rgb(6, 182, 212)', 'rgb(236, 72, 153)', 'rgb(132, 204, 22)'];

// Map units of a longitude and latitude in a 1200 x 600 map.
const at = (lon, lat) => [(lon + 169.110266) / 359.596545 * 1200, (83.600842 - lat) / 142.109315 * 600];

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

for (const kind of ['choropleth', 'bubble_map']) {
  test(`${kind}: countries take their colours from the data`, { skip: !haveModule }, async () => {
    const { page, errors, close } = await openPage(browser, { html: pages[kind], viewport: { width: 1300, height: 700 } });
    const fills = await page.evaluate(() => {
      const out = {};
      for (const el of document.querySelectorAll('svg path[data-idx]')) {
        const cs = getComputedStyle(el);
        (out[el.getAttribute('data-idx')] ??= new Set()).add(cs.fill + '|' + cs.opacity);
      }
      return Object.fromEntries(Object.entries(out).map(([k, v]) => [k, [...v]]));
    });
    // XX names no country: every other label has its outline, fully entered.
    assert.deepEqual(Object.keys(fills).sort(), ['0', '1', '2', '3', '4', '5', '6', '7']);
    for (const [i, f] of Object.entries(fills)) {
      const want = kind === 'choropleth' ? ramp(VALUES[+i] / 90) : BUBBLE[+i];
      assert.deepEqual(f, [want + '|1'], `${kind} ${LABELS[+i]}`);
    }
    assertNoErrors(errors);
    await close();
  });

  test(`${kind}: hovering a country shows its tooltip`, { skip: !haveModule }, async () => {
    const { page, errors, close } = await openPage(browser, { html: pages[kind], viewport: { width: 1300, height: 700 } });
    const cases = [['FR', 2.5, 46.5, '10.00'], ['US', -100, 40, '30.00'], ['Brazil', -50, -10, '40.00']];
    for (const [title, lon, lat, value] of cases) {
      await page.mouse.move(1, 1);
      const [x, y] = at(lon, lat);
      const p = await svgPoint(page, x, y);
      await page.mouse.move(p.x, p.y, { steps: 4 });
      const card = await tooltipCard(page);
      assert.ok(card, `${kind}: no tooltip over ${title}`);
      assert.equal(card.title, title);
      assert.deepEqual(card.rows, [['Valeur', value]]);
    }
    // Open sea shows no card.
    await page.mouse.move(1, 1);
    const [x, y] = at(-30, 30);
    const p = await svgPoint(page, x, y);
    await page.mouse.move(p.x, p.y, { steps: 4 });
    assert.equal(await tooltipCard(page), null);
    assertNoErrors(errors);
    await close();
  });
}

test('globe: draws, turns when dragged and shows a pin tooltip', { skip: !haveModule }, async () => {
  const html = pages.globe;
  const { page, errors, close } = await openPage(browser, { html });
  const cid = html.match(/cid='(c3d\d+)'/)[1];
  const box = await page.locator(`#${cid}`).boundingBox();
  const img = () => page.evaluate((id) => document.getElementById(id + 'c').toDataURL(), cid);
  const before = await img();
  // Where the globe puts the head of a pin at the starting camera (800 x 600 page).
  const W = 800, H = 600, G = 0.35 * Math.min(W, H), yaw = 0.785, pitch = 0.6, D = Math.PI / 180;
  const lats = [48.85, 40.7, -33.9], lons = [2.35, -74.0, 18.4], vals = [100, 200, 150];
  const head = (i) => {
    const a = lats[i] * D, o = lons[i] * D + yaw, cy = Math.cos(a) * Math.sin(o);
    const v = (vals[i] - 100) / 100, hh = Math.max(4, 0.35 * v * G);
    return { x: W / 2 - G * Math.cos(a) * Math.cos(o), y: H / 2 - 0.95 * G * Math.sin(a) - 0.3 * G * cy * Math.sin(pitch) - hh, cy };
  };
  const s = box.width / W;
  const idx = [0, 1, 2].filter((i) => head(i).cy >= -0.1)[0];
  assert.ok(idx !== undefined);
  const p = head(idx);
  await page.mouse.move(box.x + p.x * s, box.y + p.y * s, { steps: 3 });
  const tip = await page.evaluate((id) => { const t = document.getElementById(id + 't'); return { cls: t.className, head: t.querySelector('b')?.textContent, text: t.textContent }; }, cid);
  assert.equal(tip.cls, 'c3t v');
  assert.equal(tip.head, ['Paris', 'New York', 'Cape Town'][idx]);
  assert.match(tip.text, new RegExp(`Value: ${vals[idx].toFixed(2)}(?![0-9])`));
  const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  await page.mouse.move(cx + 120, cy + 30, { steps: 6 });
  await page.mouse.up();
  assert.notEqual(await img(), before);
  assertNoErrors(errors);
  await close();
});
