// Line, area, slope, default line and multi-line pages made by the built
// module load without console errors in every variant, and hovering a mark
// shows its tooltip. The long plain series draws on a canvas whose own
// tooltip names the nearest point.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const LINE = ['basic', 'multi', 'stepped', 'spline', 'filled', 'sparkline', 'dashed', 'connected_scatter',
  'gapped', 'band'];
const AREA = ['basic', 'stacked', 'percent', 'spline', 'step', 'gradient', 'ribbon', 'wave'];
const SLOPE = ['basic', 'monochrome', 'highlighted', 'bumps', 'curved', 'thick', 'diverging', 'stepped'];

function makePages() {
  const code = `
import json, korvanth
def kc(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
labels = ["a", "b", "c", "d"]
series = [[1, 3, 2, 4], [2, 2, 5, 1]]
out = {}
for v in ${JSON.stringify(LINE)}:
    n = 2 * 4 if v in ("multi", "band") else 4
    tips = json.dumps([{"title": f"tip-{v}-{i}", "kv": [["k", str(i)]]} for i in range(n)])
    if v in ("basic", "stepped", "spline"):
        out["line_" + v] = kc("line", variant=v, labels=labels, values=[1, 3, 2, 4], show_points=True,
                              hover_json=tips)
    else:
        out["line_" + v] = kc("line", variant=v, x_labels=labels, series=series, series_names=["lo", "hi"],
                              show_points=True, hover_json=tips, legend_position="left")
for v in ${JSON.stringify(AREA)}:
    tips = json.dumps([{"title": f"tip-{v}-{i}", "kv": []} for i in range(8)])
    out["area_" + v] = kc("area", variant=v, x_labels=labels, series=series, series_names=["lo", "hi"],
                          hover_json=tips)
for v in ${JSON.stringify(SLOPE)}:
    tips = json.dumps([{"title": f"tip-{v}-{i}", "kv": []} for i in range(3)])
    out["slope_" + v] = kc("slope", variant=v, labels=["x", "y", "z"], left=[1, 4, 2], right=[3, 2, 5],
                           hover_json=tips)
out["line_chart"] = kc("build_line_chart", labels=labels, values=[1, 3, 2, 4],
                       hover_json=json.dumps([{"title": f"tip-chart-{i}", "kv": []} for i in range(4)]))
out["multiline"] = kc("build_multiline_chart", x_labels=labels, series=series, series_names=["lo", "hi"],
                      hover_json=json.dumps([{"title": f"tip-ml-{i}", "kv": []} for i in range(8)]))
months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun"]
out["line_points"] = kc("build_line_chart", labels=months, values=[1, 3.5, 2, 4, 2.25, 5], show_points=False)
out["line_points_gap"] = kc("build_line_chart", labels=months, values=[1, 3.5, None, 4, 2.25, 5], show_points=False)
out["line_points_slots"] = kc("build_line_chart", labels=months, values=[1, 3.5, 2, 4, 2.25, 5], show_points=False,
                              hover_json=json.dumps([{"title": f"slot-{i}", "kv": []} for i in range(6)]))
out["canvas"] = kc("line", values=[float(i % 100) for i in range(5000)], title="Long")
out["canvas_gap"] = kc("line", values=[None if 2000 <= i < 3000 else float(i % 100) for i in range(5000)], title="Gap")
# Every pixel column spans 0 to 1; point 50001 alone reads 0.5.
out["canvas_long"] = kc("line", values=[0.5 if i == 50001 else float(i % 2) for i in range(100000)], title="Long")
print(json.dumps(out))
`;
  return pythonJson(code);
}

// Random walks on a canvas, scaled huge, tiny and negative, with their values.
function makeWalks() {
  return pythonJson(`
import json, random, korvanth
rnd = random.Random(7)
walk, v = [], 0.0
for _ in range(100000):
    v += rnd.gauss(0, 1)
    walk.append(v)
out = {}
for name, n, f in [("huge", 100000, lambda v: v * 1e10), ("tiny", 20000, lambda v: v * 1e-9),
                   ("negative", 20000, lambda v: -abs(v) - 1000.5)]:
    values = [f(v) for v in walk[:n]]
    out[name] = {"page": korvanth._korv_call("line", json.dumps({"title": name, "values": values})), "values": values}
print(json.dumps(out))
`);
}

// A point inside the mark: the middle of a circle or rect, a quarter of the
// way along a line, polyline or path (clear of the crossings in the middle of
// a slope chart).
async function hoverInside(page, selector) {
  const p = await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    if (!el) return null;
    let pt;
    if (typeof el.getTotalLength === 'function' && !['circle', 'rect'].includes(el.tagName)) {
      const q = el.getPointAtLength(el.getTotalLength() / 4);
      pt = new DOMPoint(q.x, q.y).matrixTransform(el.getScreenCTM());
    } else {
      const b = el.getBoundingClientRect();
      pt = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    }
    return { x: pt.x, y: pt.y };
  }, selector);
  assert.ok(p, `no mark ${selector}`);
  await page.mouse.move(p.x - 40, p.y - 40);
  await page.mouse.move(p.x, p.y, { steps: 12 });
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

// Marks that carry a slot of the page's hover data: what to hover and the title it shows.
const WITH_SLOTS = {
  line_basic: ['circle[data-idx="1"]', 'tip-basic-1'],
  line_multi: ['circle[data-idx="5"]', 'tip-multi-5'],
  line_band: ['circle[data-idx="2"]', 'tip-band-2'],
  line_chart: ['circle[data-idx="2"]', 'tip-chart-2'],
  multiline: ['circle[data-idx="6"]', 'tip-ml-6'],
};

test('every page loads cleanly and hovering a mark shows its tooltip', { skip: !haveModule }, async () => {
  const names = [...LINE.map((v) => 'line_' + v), ...AREA.map((v) => 'area_' + v),
    ...SLOPE.map((v) => 'slope_' + v), 'line_chart', 'multiline'];
  for (const name of names) {
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.ok(n > 0, name);
    let selector, title;
    if (WITH_SLOTS[name]) [selector, title] = WITH_SLOTS[name];
    else if (name.startsWith('area_')) [selector, title] = ['circle[data-idx="5"]', name.replace('area_', 'tip-') + '-5'];
    else if (name.startsWith('slope_')) [selector, title] = ['[data-idx="1"]', name.replace('slope_', 'tip-') + '-1'];
    else [selector, title] = ['[data-idx="0"]', null];
    await hoverInside(page, selector);
    const card = await tooltipCard(page);
    assert.ok(card, `${name}: no tooltip over ${selector}`);
    if (title) assert.equal(card.title, title, name);
    assertNoErrors(errors);
    await close();
  }
});

test('area hover markers stay invisible after the entry animation', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.area_basic });
  await page.waitForTimeout(600);
  const seen = await page.evaluate(() => [...document.querySelectorAll('circle[data-idx]')].map((c) => {
    const s = getComputedStyle(c);
    return Number(s.opacity) * Math.max(Number(s.fillOpacity), Number(s.strokeOpacity));
  }));
  assert.ok(seen.length > 0);
  assert.deepEqual(seen.filter((v) => v > 0), []);
  assertNoErrors(errors);
  await close();
});

test('the line of a multi-line chart shows the slot of its own point under the pointer', { skip: !haveModule }, async () => {
  // point j of series s (of 4 labels) is slot s * 4 + j, as its marker is
  const { page, errors, close } = await openPage(browser, { html: pages.multiline });
  await hoverInside(page, 'polyline[data-series="1"]');
  const card = await tooltipCard(page);
  assert.ok(card);
  assert.ok(['tip-ml-4', 'tip-ml-5', 'tip-ml-6', 'tip-ml-7'].includes(card.title), card.title);
  assertNoErrors(errors);
  await close();
});

test('the canvas page draws and its tooltip reads the nearest point', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.canvas });
  const id = await page.evaluate(() => document.querySelector('canvas').id);
  assert.match(id, /^zkcv\d+$/);
  const painted = await page.evaluate(() => {
    const cv = document.querySelector('canvas');
    const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
    let coloured = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] < 200 && d[i + 2] > 200) coloured++;
    return coloured;
  });
  assert.ok(painted > 500, `line pixels: ${painted}`);
  const box = await page.locator('canvas').boundingBox();
  await page.mouse.move(box.x + 300, box.y + 200, { steps: 4 });
  const tip = await page.evaluate(() => {
    const t = document.querySelector('[id^="zktip"]');
    return { opacity: t.style.opacity, html: t.innerHTML };
  });
  assert.equal(tip.opacity, '1');
  assert.match(tip.html, /^<b>\d+<\/b>, \d+\.00$/);
  await page.mouse.wheel(0, -200);
  assertNoErrors(errors);
  await close();
});

test('the canvas card names one point: its index and that point\'s own value', { skip: !haveModule }, async () => {
  const walks = makeWalks();
  for (const [name, { page: html, values }] of Object.entries(walks)) {
    const { page, errors, close } = await openPage(browser, { html });
    const box = await page.locator('canvas').boundingBox();
    const cardAt = async (fx, fy) => {
      await page.mouse.move(box.x + 56 + fx * (box.width - 76), box.y + 36 + fy * (box.height - 84));
      await page.waitForFunction(() => document.querySelector('[id^="zktip"]').style.opacity === '1');
      return page.evaluate(() => document.querySelector('[id^="zktip"]').innerHTML);
    };
    const seen = new Set();
    const check = (card, where) => {
      // the value writer's text: digits, a point, an exponent; no grouping
      const m = /^<b>(\d+)<\/b>, (-?\d+(?:\.\d+)?(?:e-?\d+)?)$/.exec(card);
      assert.ok(m, `${name} ${where}: ${card}`);
      const i = Number(m[1]);
      assert.ok(i < values.length, `${name} ${where}: ${card}`);
      assert.equal(Number(m[2]), values[i], `${name} ${where}: ${card} where point ${i} is ${values[i]}`);
      seen.add(i);
    };
    for (const fx of [0.05, 0.3, 0.5, 0.7, 0.95])
      for (const fy of [0.2, 0.8]) check(await cardAt(fx, fy), `at ${fx}, ${fy}`);
    // zoomed in, the cards still name their own points
    for (let k = 0; k < 5; ++k) await page.mouse.wheel(0, -100);
    for (const fx of [0.4, 0.6]) check(await cardAt(fx, 0.5), `zoomed, at ${fx}`);
    assert.ok(seen.size >= 5, `${name}: ${[...seen]}`);
    assertNoErrors(errors);
    await close();
  }
});

test('a long line with missing values leaves its gap empty on the canvas', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.canvas_gap });
  // Line pixels per column band: left of, inside and right of the gap
  // (indices 2000..2999 of 5000 on a plot from x 56, 824 wide).
  const bands = await page.evaluate(() => {
    const cv = document.querySelector('canvas');
    const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
    const count = (x0, x1) => {
      let n = 0;
      for (let y = 36; y < cv.height - 48; y++)
        for (let x = x0; x < x1; x++) {
          const i = 4 * (y * cv.width + x);
          if (d[i] < 200 && d[i + 2] > 200) n++;
        }
      return n;
    };
    return [count(120, 370), count(400, 535), count(570, 860)];
  });
  assert.ok(bands[0] > 200 && bands[2] > 200, `line pixels beside the gap: ${bands}`);
  assert.equal(bands[1], 0, `line pixels inside the gap: ${bands}`);
  // The nearest point of a hover in the gap is a drawn one, never a missing one.
  const box = await page.locator('canvas').boundingBox();
  await page.mouse.move(box.x + 470, box.y + 200, { steps: 4 });
  const tip = await page.evaluate(() => document.querySelector('[id^="zktip"]').innerHTML);
  const m = /^<b>(\d+)<\/b>, ([\d.]+)$/.exec(tip);
  assert.ok(m, tip);
  const x = Number(m[1]);
  assert.ok(x < 2000 || x >= 3000, tip);
  assert.equal(Number(m[2]), x % 100, tip);
  assertNoErrors(errors);
  await close();
});

// A canvas page whose strokes are counted: window.__segs is the number of
// lineTo calls since it was last set to 0.
async function openCounting(html) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  await page.addInitScript(() => {
    const lineTo = CanvasRenderingContext2D.prototype.lineTo;
    window.__segs = 0;
    CanvasRenderingContext2D.prototype.lineTo = function (...a) { window.__segs += 1; return lineTo.apply(this, a); };
  });
  // Served as a document of its own, so that the init script runs in it.
  await page.route('http://korv.test/', (route) => route.fulfill({ contentType: 'text/html', body: html }));
  await page.goto('http://korv.test/', { waitUntil: 'load' });
  return { page, errors, close: () => context.close() };
}

test('a long line draws at most four points per pixel column, and its tooltip reads the nearest real point', { skip: !haveModule }, async () => {
  for (const name of ['canvas_long', 'canvas_gap']) {
    const { page, errors, close } = await openCounting(pages[name]);
    const W = await page.evaluate(() => document.querySelector('canvas').width);
    const bound = 4 * W;
    // Segments of the one draw an action makes.
    const segs = async (act) => {
      await page.evaluate(() => { window.__segs = 0; });
      await act();
      await page.waitForFunction(() => window.__segs > 0);
      return page.evaluate(() => window.__segs);
    };
    const loaded = await page.evaluate(() => window.__segs);
    assert.ok(loaded > 0 && loaded <= bound, `${name}: ${loaded} segments in the first draw, ${bound} at most`);
    const box = await page.locator('canvas').boundingBox();
    // Canvas pixel of point 50001 of 100,000 on a plot 824 x 396 from (56, 36):
    // column trunc(50001 * 824 / 99999), row 396 - 0.5 * 396.
    const at = { x: box.x + 56 + 412, y: box.y + 36 + 198 };
    const tipAt = async () => {
      await page.mouse.move(at.x, at.y);
      return page.evaluate(() => document.querySelector('[id^="zktip"]').innerHTML);
    };
    const expectTip = (tip, when) => {
      // the point itself: its index and its value
      assert.equal(tip, '<b>50001</b>, 0.50', when);
    };
    if (name === 'canvas_long') {
      // Every column still shows the whole 0 to 1 span of its points.
      const bare = await page.evaluate(() => {
        const cv = document.querySelector('canvas');
        const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
        const inked = (x, y0, y1) => {
          for (let y = y0; y < y1; y++) {
            const i = 4 * (y * cv.width + x);
            if (d[i] < 200 && d[i + 2] > 200) return true;
          }
          return false;
        };
        const out = [];
        for (let x = 58; x < 56 + 824 - 2; x++) if (!inked(x, 36, 40) || !inked(x, 428, 432)) out.push(x);
        return out;
      });
      assert.deepEqual(bare, [], `${name}: columns without the top or the bottom of the line`);
      expectTip(await tipAt(), 'at rest');
    }
    // The wheel zooms about the pointer, which keeps point 50001 under it.
    await page.mouse.move(at.x, at.y);
    for (let k = 0; k < 6; ++k) {
      const n = await segs(() => page.mouse.wheel(0, -100));
      assert.ok(n <= bound, `${name}: ${n} segments after zoom step ${k + 1}`);
    }
    if (name === 'canvas_long') expectTip(await tipAt(), 'zoomed');
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    for (const dx of [30, 60, -200]) {
      const n = await segs(() => page.mouse.move(at.x + dx, at.y + dx / 4));
      assert.ok(n <= bound, `${name}: ${n} segments in a pan to ${dx}`);
    }
    await page.mouse.up();
    assert.deepEqual(errors, [], name);
    await close();
  }
});

// The pointer on the line a third of the way from point k toward its
// neighbour `toward`, in viewport pixels.
async function onLineNear(page, k, toward) {
  return page.evaluate(([k, toward]) => {
    for (const pl of document.querySelectorAll('polyline[data-pts]')) {
      const base = +pl.getAttribute('data-idx'), n = pl.points.numberOfItems;
      const i = k - base, j = toward - base;
      if (i < 0 || i >= n || j < 0 || j >= n) continue;
      const a = pl.points.getItem(i), b = pl.points.getItem(j);
      const q = new DOMPoint(a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3).matrixTransform(pl.getScreenCTM());
      return { x: q.x, y: q.y };
    }
    return null;
  }, [k, toward]);
}

test('the line tooltip names the point nearest the pointer', { skip: !haveModule }, async () => {
  const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun'];
  const values = ['1.00', '3.50', '2.00', '4.00', '2.25', '5.00'];
  // [page, point, neighbour the pointer leans toward, the card's title and rows]
  const cases = [
    ['line_points', 0, 1, 'Jan', [['Valeur', '1.00']]],
    ['line_points', 2, 1, 'Mar', [['Valeur', '2.00']]],
    ['line_points', 2, 3, 'Mar', [['Valeur', '2.00']]],
    ['line_points', 5, 4, 'Jun', [['Valeur', '5.00']]],
    // beside the missing March value: the nearest drawn point of each side
    ['line_points_gap', 1, 0, 'Feb', [['Valeur', '3.50']]],
    ['line_points_gap', 3, 4, 'Apr', [['Valeur', '4.00']]],
    ['line_points_gap', 4, 5, 'May', [['Valeur', '2.25']]],
    // the caller's slot of that point wins
    ['line_points_slots', 3, 2, 'slot-3', []],
    ['line_points_slots', 4, 5, 'slot-4', []],
  ];
  for (const [name, k, toward, title, rows] of cases) {
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const p = await onLineNear(page, k, toward);
    assert.ok(p, `${name}: no line through ${k}`);
    await page.mouse.move(p.x - 30, p.y + 40);
    await page.mouse.move(Math.round(p.x), Math.round(p.y), { steps: 6 });
    const card = await tooltipCard(page);
    assert.ok(card, `${name}: no tooltip near ${months[k]}`);
    assert.deepEqual([card.title, card.rows], [title, rows], `${name} near ${months[k]} (${values[k]})`);
    assertNoErrors(errors);
    await close();
  }
});

test('hovering along the line moves the tooltip from point to point', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.line_points });
  const seen = [];
  let at = null;
  for (let k = 0; k < 6; ++k) {
    const p = await onLineNear(page, k, k < 5 ? k + 1 : k - 1);
    // small steps, passing over the line between the points
    const steps = at ? Math.max(1, Math.ceil(Math.hypot(p.x - at.x, p.y - at.y) / 6)) : 1;
    await page.mouse.move(Math.round(p.x), Math.round(p.y), { steps });
    at = p;
    const card = await tooltipCard(page);
    seen.push(card && card.title);
  }
  assert.deepEqual(seen, ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun']);
  assertNoErrors(errors);
  await close();
});

// Lines whose axis leaves names unwritten name each point on its card from
// the svg's lists of x names and series names: the card composes
// "series — x name" (markup in either shown as text), a run after a gap
// reading its names from its own first point.
test('a point card composes its series and x names', { skip: !haveModule }, async () => {
  const made = pythonJson(`
import json, korvanth
xs = [f"<i>x&{i}</i> long name" for i in range(60)]
low = [1 + (i % 3) for i in range(60)]
high = [100 + (i % 5) if not 20 <= i < 25 else None for i in range(60)]
named = ['A "<b>" & co', "hi"]
def kc(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
print(json.dumps({
    "line": kc("line", variant="multi", x_labels=xs, series=[low, high], series_names=named),
    "area": kc("area", variant="basic", x_labels=xs, series=[low], series_names=named[:1]),
    "stackplot": kc("stackplot", variant="basic", x_labels=xs, series=[low], series_names=named[:1]),
    "parallel": kc("parallel", axes=xs, series=[low], series_names=named[:1]),
    "unnamed": kc("build_line_chart", labels=xs, values=low, show_points=False),
}))
`);
  // [page, series, point, title]
  const cases = [
    ['line', 0, 7, 'A "<b>" & co \u2014 <i>x&7</i> long name'],
    ['line', 1, 3, 'hi \u2014 <i>x&3</i> long name'],
    // past the gap in the second series: a run of its own
    ['line', 1, 31, 'hi \u2014 <i>x&31</i> long name'],
    ['area', 0, 9, 'A "<b>" & co \u2014 <i>x&9</i> long name'],
    ['stackplot', 0, 11, 'A "<b>" & co \u2014 <i>x&11</i> long name'],
    ['parallel', 0, 13, 'A "<b>" & co \u2014 <i>x&13</i> long name'],
    ['unnamed', 0, 5, '<i>x&5</i> long name'],
  ];
  for (const [name, s, k, title] of cases) {
    const { page, errors, close } = await openPage(browser, { html: made[name] });
    const p = await page.evaluate(([s, k]) => {
      for (const pl of document.querySelectorAll('polyline[data-card]')) {
        const [ps, a] = pl.getAttribute('data-card').split(',').map(Number);
        const i = k - a;
        if (ps !== s || i < 0 || i >= pl.points.numberOfItems) continue;
        const q = new DOMPoint(pl.points.getItem(i).x, pl.points.getItem(i).y).matrixTransform(pl.getScreenCTM());
        return { x: q.x, y: q.y };
      }
      return null;
    }, [s, k]);
    assert.ok(p, `${name}: no card line through point ${k} of series ${s}`);
    await page.mouse.move(p.x - 20, p.y + 30);
    await page.mouse.move(Math.round(p.x), Math.round(p.y), { steps: 6 });
    const card = await tooltipCard(page);
    assert.ok(card, `${name}: no card at point ${k} of series ${s}`);
    assert.equal(card.title, title, `${name}: point ${k} of series ${s}`);
    assertNoErrors(errors);
    await close();
  }
});
