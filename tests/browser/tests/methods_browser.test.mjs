// Browser-side Chart methods on real pages: each script runs without error
// and does what it is for (lines at the computed values, zoom changes the
// view box, the pen draws, sorting moves bars with their tooltips, the
// legend hides series, tab groups switch charts).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, hoverMark, tooltipCard, openPage, haveModule, pythonJson } from '../lib/harness.mjs';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const galleryPart = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'scripts', 'gallery_parts',
  'methods_browser.py');

function makePages() {
  const code = `
import json, korvanth
def page(name, **kw): return korvanth.Chart(korvanth._korv_call(name, json.dumps(kw)))
tips = [{"title": "tip-" + t, "kv": [["k", t]]} for t in ["B", "A", "C"]]
bar = page("bar", labels=["B", "A", "C"], values=[5, 9, 1], title="Bars", hover_json=json.dumps(tips))
series = page("bar", labels=["a", "b", "c", "d"], values=[1, 5, 2, 6], title="Series")
grouped = page("bar", labels=["Q1", "Q2", "Q3"], series=[[4, 6, 5], [3, 2, 7]], series_names=["North", "South"],
               variant="grouped", title="Grouped")
scatter = page("scatter", x=[1, 2, 3, 4], y=[4, 1, 3, 2], title="Dots")
line = page("line", labels=["a", "b", "c", "d"], values=[1, 5, 2, 6], title="Line")
heat = page("heatmap", values=[1, 4, 2, 8, 5, 3, 1, 7, 2, 6, 9, 5], labels=["r1", "r2", "r3"],
            col_labels=["A", "B", "C", "D"], title="Heat")
out = {
  "chain": {
    "bar": bar.text_auto(".1f").mean().median().trendline().grid_at(4, label="Goal").threshold_crossings(3)
              .callout(1, "Top").gradient("viridis").heatify().pattern_overlay("dots").dim_above(8).group_hover(0.3)
              .pick().crosshair().cut_bars(10).corner_radius_bars("4").void_bg().trace(values=[1, 3, 2]).html,
    "scatter": scatter.mean().median().threshold_crossings(2.5).callout(2, "x").gradient().dim_below(2).pick()
              .zoom().crosshair().draw_tool().trace(0.1, 0.1, 0.9, 0.9, dash="dotted").html,
    "line": line.mean().trendline().text_font("serif", 12, "#333").text_auto().legend("top").flip().html,
    "heat": heat.cadrage(["B", "C"]).heatify("bottom").html,
    "grouped": grouped.legend("right").sort_by("asc").flip().bar_gap(0.4).group_hover_opacity(0.2).html,
  },
  "mean": series.mean().median().html,
  "trend": page("bar", labels=["a", "b", "c"], values=[2, 4, 6]).trendline().grid_at(4).html,
  "cross": page("bar", labels=["a", "b", "c"], values=[1, 5, 2]).threshold_crossings(3).html,
  "sort": bar.sort_by("desc").html,
  "sort_h": page("bar", labels=["B", "A", "C"], values=[5, 9, 1], variant="horizontal").sort_by("asc").html,
  "gap_h": page("bar", labels=["B", "A", "C"], values=[5, 9, 1], variant="horizontal").bar_gap(0.5).html,
  "sort_wide": page("bar", labels=["B", "A", "C"], values=[1, 9, 5], hover_json=json.dumps(tips)).sort_by("desc").html,
  "legend": page("area", labels=["Q1", "Q2", "Q3"], series=[[4, 6, 5], [3, 2, 7]], series_names=["North", "South"],
                 title="Areas").legend("top").html,
  "legend_cat": series.legend("right").html,
  "zoom": series.zoom().html,
  "draw": series.draw_tool("").html,
  "flip": page("bar", labels=["a", "b", "c"], values=[10, -5, 20]).flip().html,
  "gap": page("bar", labels=["a", "b", "c", "d"], values=[1, 2, 3, 4]).bar_gap(0.3).html,
  "dim": series.dim_above(2).html,
  "labels": series.text_auto(".1f").html,
  "pick": series.pick().html,
  "cadrage": heat.cadrage(["A", "C"]).html,
  "void": series.void_bg().html,
  "colours": page("bar", labels=["a", "b", "c"], values=[0, 5, 10]).gradient().pattern_overlay("grid", 0.5).html,
  "viridis": page("bar", labels=["a", "b", "c"], values=[0, 5, 10]).gradient("viridis").html,
  "hover_groups": page("bar", labels=["Q1", "Q2"], series=[[4, 6], [3, 2]], series_names=["N", "S"], variant="grouped")
                  .group_hover_opacity(0.4).html,
  "callout": series.callout(3, "Ten chars!").html,
  "group": [series.group("sales").html, bar.tab_group("sales").html,
            page("bar", labels=["x", "y"], values=[1, 2]).group("sales").html],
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

async function open(html) { return openPage(browser, { html }); }
async function openUnsettled(html) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  await page.setContent(html, { waitUntil: 'load' });
  await page.waitForTimeout(800);
  return { page, errors, close: () => context.close() };
}
const plot = (page) => page.evaluate(() => document.querySelector('svg').getAttribute('data-zk').split(',').map(Number));

test('chains of edits run without errors and tooltips still show', { skip: !haveModule }, async () => {
  for (const [name, html] of Object.entries(pages.chain)) {
    const { page, errors, close } = await open(html);
    const mark = name === 'heat' ? 'rect[data-c]' : '[data-idx]';
    await hoverMark(page, `svg ${mark}`);
    const card = await tooltipCard(page);
    assert.ok(card, `${name}: a tooltip shows`);
    assertNoErrors(errors);
    await close();
  }
});

test('a frame that loads after its later siblings joins their tabbed box', { skip: !haveModule }, async () => {
  // the first frame is held back until the other two have made their box
  const esc = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
  const frames = pages.group.map((p, i) => `<div class="out"><iframe id="f${i}" style="height:420px;width:920px"` +
    (i === 0 ? ' data-late="1"' : ` srcdoc="${esc(p)}"`) + '></iframe></div>').join('');
  const { page, errors, close } = await open('<html><head></head><body>' + frames + '</body></html>');
  await page.waitForFunction(() => document.querySelectorAll('.zk-group-tab').length === 2, null, { timeout: 120000 });
  await page.evaluate((p) => { document.getElementById('f0').srcdoc = p; }, pages.group[0]);
  await page.waitForFunction(() => document.querySelectorAll('.zk-group-tab').length === 3, null, { timeout: 120000 });
  assert.equal(await page.locator('.zk-group-wrap').count(), 1);
  assertNoErrors(errors);
  await close();
});

test('every gallery page of these methods loads cleanly and shows a tooltip', { skip: !haveModule }, async () => {
  const gallery = pythonJson(`
import importlib.util, json, sys, korvanth
spec = importlib.util.spec_from_file_location("part", sys.argv[1])
m = importlib.util.module_from_spec(spec); spec.loader.exec_module(m)
print(json.dumps({name: fin(korvanth.Chart(korvanth._korv_call(call, json.dumps(p)))).html for call, name, p, fin in m.demos()}))
`.replace('sys.argv[1]', JSON.stringify(galleryPart)));
  assert.ok(Object.keys(gallery).length >= 20);
  for (const [name, html] of Object.entries(gallery)) {
    // a pulsing page never ends its animations, so it is not waited on
    const { page, errors, close } = name.includes('pulse') ? await openUnsettled(html) : await open(html);
    const mark = name === 'methods_cadrage' ? 'svg rect[data-c]' : 'svg [data-idx]';
    await hoverMark(page, mark);
    assert.ok(await tooltipCard(page), `${name}: a tooltip shows`);
    assertNoErrors(errors);
    await close();
  }
});

test('mean and median lines sit at their values on the tick scale', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.mean);
  const r = await page.evaluate(() => {
    const svg = document.querySelector('svg');
    const ticks = [...svg.querySelectorAll('.zk-yt')].map((t) => parseFloat(t.textContent)).filter((n) => !isNaN(n));
    const lines = [...svg.querySelectorAll('line[stroke-dasharray="6,4"],line[stroke-dasharray="4,3"]')];
    const texts = [...svg.querySelectorAll('text')].map((t) => t.textContent).filter((t) => /^(μ|Med) /.test(t));
    return { lo: Math.min(...ticks), hi: Math.max(...ticks), ys: lines.map((l) => +l.getAttribute('y1')), texts };
  });
  const [, T, , H] = await plot(page);
  const y = (v) => T + H - (v - r.lo) / (r.hi - r.lo) * H;
  assert.deepEqual(r.texts, ['μ 3.50', 'Med 3.50']);
  assert.ok(Math.abs(r.ys[0] - y(3.5)) < 1e-6 && Math.abs(r.ys[1] - y(3.5)) < 1e-6);
  assertNoErrors(errors);
  await close();
});

test('the trend line runs from the fit at the first bar to the last; the value line lies behind the bars', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.trend);
  const r = await page.evaluate(() => {
    const svg = document.querySelector('svg');
    const t = svg.querySelector('line[stroke="#10b981"]');
    const g = svg.querySelector('line[stroke="#64748b"][stroke-opacity="0.75"]');
    const first = svg.querySelector('rect[data-idx]');
    return { y1: +t.getAttribute('y1'), y2: +t.getAttribute('y2'), gy: +g.getAttribute('y1'),
             behind: !!(g.compareDocumentPosition(first) & Node.DOCUMENT_POSITION_FOLLOWING) };
  });
  const [, T, , H] = await plot(page);
  assert.ok(Math.abs(r.y1 - (T + H - 2 / 6 * H)) < 1e-6);
  assert.ok(Math.abs(r.y2 - T) < 1e-6);
  assert.ok(Math.abs(r.gy - (T + H - 4 / 6 * H)) < 1e-6);
  assert.ok(r.behind);
  assertNoErrors(errors);
  await close();
});

test('threshold crossings mark one rise and one fall', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.cross);
  const arrows = await page.evaluate(() => [...document.querySelectorAll('svg text')].map((t) => t.textContent)
    .filter((t) => t === '↑' || t === '↓'));
  assert.deepEqual(arrows, ['↑', '↓']);
  assert.equal(await page.locator('svg circle[r="5"][stroke="#fff"]').count(), 2);
  assertNoErrors(errors);
  await close();
});

test('sorting moves the bars with their tooltips and relabels the ticks', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.sort);
  const order = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')]
    .sort((a, b) => +a.getAttribute('x') - +b.getAttribute('x')).map((r) => r.getAttribute('data-lbl')));
  assert.deepEqual(order, ['A', 'B', 'C']);
  const ticks = await page.evaluate(() => [...document.querySelectorAll('svg .zk-xt')].map((t) => t.textContent.trim()));
  assert.deepEqual(ticks.filter((t) => ['A', 'B', 'C'].includes(t)), ['A', 'B', 'C']);
  await hoverMark(page, 'svg rect[data-lbl="A"]');
  assert.equal((await tooltipCard(page)).title, 'tip-A');
  assertNoErrors(errors);
  await close();
});

test('wide, short vertical bars are sorted along x, not taken for horizontal ones', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.sort_wide);
  const r = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')]
    .map((b) => ({ l: b.getAttribute('data-lbl'), x: +b.getAttribute('x'), bottom: +b.getAttribute('y') + +b.getAttribute('height') })));
  assert.deepEqual([...r].sort((a, b) => a.x - b.x).map((b) => b.l), ['A', 'C', 'B']);
  assert.equal(new Set(r.map((b) => b.bottom)).size, 1, 'the bars keep their common baseline');
  assertNoErrors(errors);
  await close();
});

test('horizontal bars are sorted along y and laid out in horizontal slots', { skip: !haveModule }, async () => {
  let { page, errors, close } = await open(pages.sort_h);
  let r = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')]
    .map((b) => ({ l: b.getAttribute('data-lbl'), x: +b.getAttribute('x'), y: +b.getAttribute('y') })));
  assert.equal(new Set(r.map((b) => b.x)).size, 1, 'the bars keep their common left edge');
  assert.deepEqual([...r].sort((a, b) => a.y - b.y).map((b) => b.l), ['C', 'B', 'A']);
  assertNoErrors(errors); await close();

  ({ page, errors, close } = await open(pages.gap_h));
  r = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')]
    .map((b) => ({ y: +b.getAttribute('y'), h: +b.getAttribute('height') })));
  const [, T, , H] = await plot(page);
  const slot = H / 3;
  r.forEach((b, i) => assert.ok(Math.abs(b.y - (T + i * slot + slot / 4)) < 1e-6 && Math.abs(b.h - slot / 2) < 1e-6));
  assertNoErrors(errors); await close();
});

test('the legend grows the svg, hides a series on click and shows it again', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.legend);
  const before = await page.evaluate(() => ({ h: +document.querySelector('svg').getAttribute('height'),
    items: [...document.querySelectorAll('g[data-leg-se]')].map((g) => g.getAttribute('aria-label')) }));
  assert.deepEqual(before.items, ['North', 'South']);
  assert.equal(before.h, 522);
  const item = page.locator('g[data-leg-se] text').first();
  await item.click();
  await page.waitForTimeout(700);
  const hidden = await page.evaluate(() => {
    const se = document.querySelector('g[data-leg-se]').getAttribute('data-leg-se');
    const marks = [...document.querySelectorAll(`svg [data-series="${se}"][data-idx]`)];
    return { pressed: document.querySelector('g[data-leg-se]').getAttribute('aria-pressed'),
             n: marks.length, gone: marks.every((m) => m.style.display === 'none') };
  });
  assert.equal(hidden.pressed, 'true');
  assert.ok(hidden.n > 0 && hidden.gone);
  await page.locator('g[data-leg-se]').first().press('Enter');
  await page.waitForTimeout(500);
  const shown = await page.evaluate(() => [...document.querySelectorAll('svg [data-idx]')]
    .every((m) => m.style.display !== 'none'));
  assert.ok(shown);
  // hiding and showing again within the fade leaves the series shown
  await item.click();
  await page.locator('g[data-leg-se] text').first().click();
  await page.waitForTimeout(500);
  assert.ok(await page.evaluate(() => [...document.querySelectorAll('svg [data-idx]')].every((m) => m.style.display !== 'none')));
  assertNoErrors(errors);
  await close();
});

test('a category legend hides one of four bars and the rest fill the plot', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.legend_cat);
  await page.locator('g[data-leg-se="d"] text').click();
  await page.waitForTimeout(800);
  const r = await page.evaluate(() => {
    const bars = [...document.querySelectorAll('svg rect[data-idx][data-v]')].filter((b) => b.style.display !== 'none');
    return { n: bars.length, tall: Math.max(...bars.map((b) => +b.getAttribute('height'))),
             w: +document.querySelector('svg').getAttribute('width') };
  });
  const [, , , H] = await plot(page);
  assert.equal(r.n, 3);
  assert.ok(Math.abs(r.tall - H) < 1e-6, 'the largest visible bar fills the plot height');
  assert.ok(r.w > 900);
  assertNoErrors(errors);
  await close();
});

test('wheel zoom changes the view box about the pointer and double-click restores it', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.zoom);
  const vb = () => page.evaluate(() => document.querySelector('svg').getAttribute('viewBox'));
  const home = await vb();
  const box = await page.locator('svg').first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, -100);
  await page.waitForTimeout(50);
  const zoomed = (await vb()).split(' ').map(Number);
  const h = home.split(' ').map(Number);
  assert.ok(Math.abs(zoomed[2] - h[2] * 0.88) < 1e-6 && Math.abs(zoomed[3] - h[3] * 0.88) < 1e-6);
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await vb(), home);
  assertNoErrors(errors);
  await close();
});

test('the pen draws a path on pointer events and the toolbar steps widths', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.draw);
  const box = await page.locator('svg').first().boundingBox();
  await page.mouse.move(box.x + 200, box.y + 200);
  await page.mouse.down();
  await page.mouse.move(box.x + 240, box.y + 220, { steps: 4 });
  await page.mouse.up();
  const d = await page.evaluate(() => {
    const p = document.querySelector('#zk-draw-layer path[data-zk-draw="1"]');
    return p && { d: p.getAttribute('d'), stroke: p.getAttribute('stroke'), w: p.getAttribute('stroke-width') };
  });
  assert.ok(d && /^M[\d.]+,[\d.]+( Q[\d.]+,[\d.]+ [\d.]+,[\d.]+)+$/.test(d.d), d && d.d);
  assert.equal(d.stroke, '#ff0000');
  assert.equal(d.w, '2.5');
  // the pointer now rests on a bar, whose tooltip may cover the toolbar
  await page.mouse.move(0, 0);
  const press = (title) => page.locator(`.zk-draw-bar button[title="${title}"]`).evaluate((b) => b.click());
  await press('Thinner'); await press('Thinner');
  assert.equal(await page.locator('.zk-dr-width').textContent(), '1px');
  await press('Thinner');
  assert.equal(await page.locator('.zk-dr-width').textContent(), '1px');
  for (let i = 0; i < 6; i++) await press('Thicker');
  assert.equal(await page.locator('.zk-dr-width').textContent(), '9px');
  await press('Text'); await press('Text');
  assert.equal(await page.evaluate(() => document.querySelector('svg').style.cursor), 'crosshair');
  await press('Clear all');
  assert.equal(await page.locator('#zk-draw-layer [data-zk-draw]').count(), 0);
  assertNoErrors(errors);
  await close();
});

test('the pen tool writes text, selects, moves and erases drawings', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.draw);
  const box = await page.locator('svg').first().boundingBox();
  const press = (title) => page.locator(`.zk-draw-bar button[title="${title}"]`).evaluate((b) => b.click());
  const stroke = async (x, y) => {
    await page.mouse.move(box.x + x, box.y + y); await page.mouse.down();
    await page.mouse.move(box.x + x + 30, box.y + y + 10, { steps: 3 }); await page.mouse.up();
  };
  await stroke(150, 150);
  await stroke(400, 150);
  await press('Text');
  await page.mouse.click(box.x + 300, box.y + 300);
  await page.waitForSelector('.zk-draw-input');
  // the input takes the focus on the next tick: keys typed before it are lost
  await page.waitForFunction(() => document.activeElement?.classList.contains('zk-draw-input'), null, { timeout: 120000 });
  await page.keyboard.type('note');
  await page.keyboard.press('Enter');
  // a loaded machine may take a while to run the commit
  await page.waitForSelector('#zk-draw-layer text[data-zk-draw]', { timeout: 120000 });
  assert.equal(await page.evaluate(() => document.querySelector('#zk-draw-layer text[data-zk-draw]').textContent), 'note');
  await page.waitForTimeout(300);  // past the blur delay: Enter committed once
  assert.equal(await page.locator('#zk-draw-layer text[data-zk-draw]').count(), 1);
  await press('Select / Move');
  await page.mouse.click(box.x + 165, box.y + 155);
  await page.keyboard.down('Shift');
  await page.mouse.click(box.x + 415, box.y + 155);
  await page.keyboard.up('Shift');
  assert.equal(await page.locator('#zk-draw-layer .zk-draw-sel').count(), 2);
  await page.mouse.move(box.x + 415, box.y + 155); await page.mouse.down();
  await page.mouse.move(box.x + 455, box.y + 175, { steps: 4 }); await page.mouse.up();
  const moved = await page.evaluate(() => [...document.querySelectorAll('#zk-draw-layer path[data-zk-draw]')]
    .map((p) => p.getAttribute('transform')));
  assert.equal(moved.length, 2);
  assert.equal(moved[0], moved[1]);
  assert.match(moved[0], /^translate\(/);
  await page.keyboard.press('Delete');
  assert.equal(await page.locator('#zk-draw-layer path[data-zk-draw]').count(), 0);
  await press('Eraser');
  const t = await page.evaluate(() => { const r = document.querySelector('#zk-draw-layer text[data-zk-draw]').getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2]; });
  await page.mouse.move(t[0], t[1]); await page.mouse.down(); await page.mouse.up();
  assert.equal(await page.locator('#zk-draw-layer [data-zk-draw]').count(), 0);
  assertNoErrors(errors);
  await close();
});

test('flip lays the bars out horizontally on the value range', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.flip);
  const [L, , W, H] = await plot(page);
  const bars = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')]
    .map((r) => ({ x: +r.getAttribute('x'), w: +r.getAttribute('width'), h: +r.getAttribute('height') })));
  assert.ok(bars.every((b) => b.x === L));
  assert.ok(Math.abs(bars[0].w - 15 / 25 * W) < 1e-6);
  assert.ok(Math.abs(bars[0].h - 0.7 * H / 3) < 1e-6);
  assertNoErrors(errors);
  await close();
});

test('bar gap lays four bars out in equal slots', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.gap);
  const [L, , W] = await plot(page);
  const xs = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')]
    .map((r) => [+r.getAttribute('x'), +r.getAttribute('width')]));
  const slot = W / 4;
  xs.forEach(([x, w], i) => {
    assert.ok(Math.abs(w - slot * 0.7) < 1e-6);
    assert.ok(Math.abs(x - (L + i * slot + slot * 0.15)) < 1e-6);
  });
  assertNoErrors(errors);
  await close();
});

test('dimming, value labels, picking and the callout', { skip: !haveModule }, async () => {
  let { page, errors, close } = await open(pages.dim);
  const op = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')].map((r) => r.style.opacity));
  assert.deepEqual(op, ['1', '0.2', '1', '0.2']);
  assertNoErrors(errors); await close();

  ({ page, errors, close } = await open(pages.labels));
  const labels = await page.evaluate(() => [...document.querySelectorAll('svg text.zk-vt')].map((t) => t.textContent));
  assert.deepEqual(labels, ['1.0', '5.0', '2.0', '6.0']);
  assertNoErrors(errors); await close();

  ({ page, errors, close } = await open(pages.pick));
  await page.locator('svg rect[data-idx="1"]').click({ modifiers: ['Shift'] });
  assert.equal(await page.evaluate(() => document.querySelector('svg rect[data-idx="0"]').style.opacity), '0.18');
  await page.locator('svg rect[data-idx="3"]').click({ modifiers: ['Shift'] });
  const badge = await page.evaluate(() => document.querySelector('#zk-pick-g text').textContent);
  assert.equal(badge, 'd (6.00) >> b (5.00)');  // a drop of 1/6
  await page.locator('svg rect[data-idx="3"]').click({ modifiers: ['Shift'] });
  assert.equal(await page.locator('#zk-pick-g text').count(), 0);
  assertNoErrors(errors); await close();

  ({ page, errors, close } = await open(pages.callout));
  const bubble = await page.evaluate(() => {
    const t = [...document.querySelectorAll('svg text')].find((e) => e.textContent === 'Ten chars!');
    return +t.previousElementSibling.getAttribute('width');
  });
  assert.equal(bubble, 78);
  assertNoErrors(errors); await close();
});

test('the heatmap frame spans its columns and its arrow buttons step by a cell', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.cadrage);
  const r = await page.evaluate(() => {
    const cell = (c) => [...document.querySelectorAll('svg rect[data-c]')].filter((e) => e.getAttribute('data-c') === c);
    const a = cell('A')[0], c = cell('C')[0];
    const border = document.querySelector('.zk-cadrage rect[fill="none"]');
    return { ax: +a.getAttribute('x'), cr: +c.getAttribute('x') + +c.getAttribute('width'), cw: +a.getAttribute('width'),
             fx: +border.getAttribute('x'), fw: +border.getAttribute('width'),
             seps: document.querySelectorAll('.zk-cadrage line[opacity="0.3"]').length };
  });
  assert.equal(r.fx, r.ax - 4);
  assert.equal(r.fw, r.cr - r.ax + 8);
  assert.equal(r.seps, 1);
  await page.locator('.zk-cad-right').click();
  const fx = await page.evaluate(() => +document.querySelector('.zk-cadrage rect[fill="none"]').getAttribute('x'));
  assert.ok(Math.abs(fx - (r.fx + r.cw)) < 1e-6);
  assert.ok(await page.evaluate(() => document.querySelectorAll('.zk-cad-panel svg rect[data-c]').length > 0));
  // the east handle never makes the frame narrower than one cell
  await page.locator('.zk-cad-se').scrollIntoViewIfNeeded();
  const se = await page.locator('.zk-cad-se').boundingBox();
  await page.mouse.move(se.x + 4, se.y + 4); await page.mouse.down();
  await page.mouse.move(se.x - 600, se.y + 4, { steps: 5 }); await page.mouse.up();
  const fw = await page.evaluate(() => +document.querySelector('.zk-cadrage rect[fill="none"]').getAttribute('width'));
  assert.ok(Math.abs(fw - r.cw) < 1e-6, `width ${fw} after shrinking`);
  // the left arrow stops at 0
  for (let i = 0; i < 8; i++) await page.locator('.zk-cad-left').click();
  assert.equal(await page.evaluate(() => +document.querySelector('.zk-cadrage rect[fill="none"]').getAttribute('x')), 0);
  assertNoErrors(errors);
  await close();
});

test('value colours follow the scale; the texture lies over each bar; hovering fades other groups', { skip: !haveModule }, async () => {
  let { page, errors, close } = await open(pages.colours);
  const r = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')].map((b) => ({
    fill: b.style.getPropertyValue('fill'), next: b.nextElementSibling && b.nextElementSibling.getAttribute('fill'),
    op: b.nextElementSibling && b.nextElementSibling.getAttribute('opacity') })));
  assert.deepEqual(r.map((b) => b.fill), ['rgb(99, 102, 241)', 'rgb(34, 197, 94)', 'rgb(239, 68, 68)']);
  assert.ok(r.every((b) => b.next === 'url(#zk-texture-pat)' && b.op === '0.5'));
  assertNoErrors(errors); await close();

  ({ page, errors, close } = await open(pages.viridis));
  const v = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')].map((b) => b.style.fill));
  assert.deepEqual(v, ['rgb(68, 1, 84)', 'rgb(33, 144, 140)', 'rgb(253, 231, 37)']);
  assertNoErrors(errors); await close();

  ({ page, errors, close } = await open(pages.hover_groups));
  const first = page.locator('svg rect[data-idx][data-v]').first();
  const key = await first.evaluate((e) => e.getAttribute('data-group') || e.getAttribute('data-lbl'));
  await first.dispatchEvent('mouseenter');
  const ops = await page.evaluate((k) => [...document.querySelectorAll('svg [data-group],svg [data-lbl]')].map((e) =>
    [(e.getAttribute('data-group') || e.getAttribute('data-lbl')) === k, e.style.opacity]), key);
  assert.ok(ops.every(([same, op]) => (same ? op === '' : op === '0.4')));
  await first.dispatchEvent('mouseleave');
  assert.ok(await page.evaluate(() => [...document.querySelectorAll('svg [data-lbl]')].every((e) => e.style.opacity === '')));
  assertNoErrors(errors); await close();
});

test('the backdrop draws its starfield', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.void);
  const r = await page.evaluate(() => {
    const svg = document.querySelector('svg');
    const vb = (svg.getAttribute('viewBox') || '').split(/\s+/).map(Number);
    const w = vb[2] > 0 ? vb[2] : +svg.getAttribute('width'), h = vb[3] > 0 ? vb[3] : +svg.getAttribute('height');
    return { n: svg.querySelectorAll('circle[fill="#ffffff"]').length, want: Math.ceil(w * h / 3800),
             first: svg.firstElementChild.getAttribute('fill'), seen: getComputedStyle(svg.firstElementChild).fill };
  });
  assert.equal(r.n, r.want);
  assert.equal(r.first, '#07090f');
  assert.equal(r.seen, 'rgb(7, 9, 15)', 'the background rectangle shows the backdrop colour');
  assertNoErrors(errors);
  await close();
});

test('charts of one group in one document become one tabbed box', { skip: !haveModule }, async () => {
  const esc = (s) => s.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
  const html = '<html><head></head><body>' + pages.group.map((p) =>
    `<div class="out"><iframe style="height:420px;width:920px" srcdoc="${esc(p)}"></iframe></div>`).join('') + '</body></html>';
  const { page, errors, close } = await open(html);
  await page.waitForFunction(() => document.querySelectorAll('.zk-group-tab').length === 3, null, { timeout: 120000 });
  const tabs = () => page.evaluate(() => [...document.querySelectorAll('.zk-group-wrap .zk-group-tab')].map((b) => ({
    t: b.textContent, act: b.classList.contains('zk-group-act') })));
  const t = await tabs();
  // frames may load in any order; the untitled one is named by its tab number
  assert.deepEqual(t.map((x) => x.t.replace(/^Chart \d$/, 'Chart n')).sort(), ['Bars', 'Chart n', 'Series']);
  assert.equal(await page.locator('.zk-group-wrap').count(), 1);
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('button')].some((b) => b.hasAttribute('onclick'))), false);
  await page.locator('.zk-group-tab', { hasText: 'Bars' }).click();
  const shown = await page.evaluate(() => [...document.querySelectorAll('.zk-group-body iframe')].map((f) =>
    [f.getAttribute('data-zk-group-label'), getComputedStyle(f).display]));
  assert.deepEqual(shown.filter(([, d]) => d === 'block').map(([l]) => l), ['Bars']);
  assert.deepEqual((await tabs()).filter((x) => x.act).map((x) => x.t), ['Bars']);
  assertNoErrors(errors);
  await close();
});
