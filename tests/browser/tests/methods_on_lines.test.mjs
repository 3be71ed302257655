// Overlay methods that draw on bars draw on a line page too, on the line's
// points and on the line's own value scale.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, openPage, haveModule, pythonJson } from '../lib/harness.mjs';

const VALUES = [12, 30, 18, 42, 24];

function makePages() {
  const code = `
import json, korvanth
values = ${JSON.stringify(VALUES)}
line = korvanth.Chart(korvanth._korv_call("line", json.dumps({"labels": list("abcde"), "values": values})))
print(json.dumps({
  "hline": line.hline(30, label="Goal").html,
  "moving": line.moving_average(1, color="#123456").html,
  "moving3": line.moving_average(3, color="#123456").html,
  "max": line.annotate_max(color="#00aa00").html,
  "min": line.annotate_min(color="#aa0000").html,
  "band": line.bollinger_band(2, color="#654321").html,
  "forecast": line.forecast_line(3, color="#0000aa").html,
  "forecastDefault": korvanth.Chart(korvanth._korv_call("build_line_chart", json.dumps(
      {"labels": list("abcde"), "values": values}))).forecast_line(3, color="#0000aa").html,
  "forecastHigh": korvanth.Chart(korvanth._korv_call("line", json.dumps(
      {"labels": list("abcde"), "values": [10, 20, 30, 40, 50]}))).forecast_line(4, color="#0000aa").html,
}))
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

// The line's own points, [x, y] per value.
async function linePoints(page) {
  return page.evaluate(() => document.querySelector('polyline[data-pts]').getAttribute('points').trim()
    .split(/\s+/).map((p) => p.split(',').map(Number)));
}

async function open(html) {
  const o = await openPage(browser, { html });
  assertNoErrors(o.errors);
  return o;
}

test('a value line sits at the height of the line point with that value', { skip: !haveModule }, async () => {
  const { page, close } = await open(pages.hline);
  const pts = await linePoints(page);
  const line = await page.evaluate(() => {
    const l = [...document.querySelectorAll('svg line')].find((e) => e.getAttribute('stroke-dasharray') === '6,4');
    const t = [...document.querySelectorAll('svg text')].find((e) => e.textContent === 'Goal');
    return l && { x1: +l.getAttribute('x1'), x2: +l.getAttribute('x2'), y: +l.getAttribute('y1'), label: !!t };
  });
  assert.ok(line, 'no value line drawn');
  assert.ok(Math.abs(line.y - pts[1][1]) < 0.5, `y ${line.y} against ${pts[1][1]}`);  // values[1] is 30
  assert.ok(Math.abs(line.x1 - pts[0][0]) < 0.5 && Math.abs(line.x2 - pts[4][0]) < 0.5);
  assert.ok(line.label);
  await close();
});

test('a moving average runs through the line points (window 1) and smooths them', { skip: !haveModule }, async () => {
  const drawn = async (html) => {
    const { page, close } = await open(html);
    const pts = await linePoints(page);
    const avg = await page.evaluate(() => {
      const p = [...document.querySelectorAll('svg polyline')].find((e) => e.getAttribute('stroke') === '#123456');
      return p && p.getAttribute('points').trim().split(/\s+/).map((q) => q.split(',').map(Number));
    });
    await close();
    return { pts, avg };
  };
  const one = await drawn(pages.moving);
  assert.ok(one.avg, 'no average drawn');
  assert.equal(one.avg.length, VALUES.length);
  one.avg.forEach((p, i) => assert.ok(Math.abs(p[0] - one.pts[i][0]) < 0.5 && Math.abs(p[1] - one.pts[i][1]) < 0.5));
  // window 3: the third point is the mean of the first three values, 20, between the heights of 18 and 24
  const three = await drawn(pages.moving3);
  const y = (v) => one.pts[0][1] + (v - VALUES[0]) * (one.pts[1][1] - one.pts[0][1]) / (VALUES[1] - VALUES[0]);
  assert.ok(Math.abs(three.avg[2][1] - y(20)) < 0.5, `${three.avg[2][1]} against ${y(20)}`);
});

test('the largest and the smallest point are marked where they lie', { skip: !haveModule }, async () => {
  for (const [name, colour, at, text] of [['max', '#00aa00', 3, '42'], ['min', '#aa0000', 0, '12']]) {
    const { page, close } = await open(pages[name]);
    const pts = await linePoints(page);
    const mark = await page.evaluate((c) => {
      const d = [...document.querySelectorAll('svg circle')].find((e) => e.getAttribute('fill') === c);
      const t = [...document.querySelectorAll('svg text')].find((e) => e.getAttribute('fill') === c);
      return d && t && { cx: +d.getAttribute('cx'), cy: +d.getAttribute('cy'), text: t.textContent };
    }, colour);
    assert.ok(mark, `${name}: nothing marked`);
    assert.ok(Math.abs(mark.cx - pts[at][0]) < 0.5 && Math.abs(mark.cy - pts[at][1]) < 0.5, name);
    assert.equal(mark.text, text);
    await close();
  }
});

test('the volatility band wraps the line', { skip: !haveModule }, async () => {
  const { page, close } = await open(pages.band);
  const pts = await linePoints(page);
  const band = await page.evaluate(() => {
    const p = [...document.querySelectorAll('svg polygon')].find((e) => e.getAttribute('fill') === '#654321');
    return p && p.getAttribute('points').trim().split(/\s+/).map((q) => q.split(',').map(Number));
  });
  assert.ok(band && band.length === 2 * VALUES.length, 'no band drawn');
  assert.ok(band.every((p) => p.every(Number.isFinite)));
  // the first point's window holds only itself: the band closes on it
  assert.ok(Math.abs(band[0][1] - pts[0][1]) < 0.5 && Math.abs(band[band.length - 1][1] - pts[0][1]) < 0.5);
  // further on it opens around the line
  const up = band[3][1], down = band[band.length - 1 - 3][1];
  assert.ok(up < down, `${up} ${down}`);
  await close();
});

test('a forecast runs on from the line\'s last point on the line\'s own scale, inside the svg', { skip: !haveModule }, async () => {
  // least squares of the values against their position
  const fit = (v) => {
    const n = v.length, mx = (n - 1) / 2, my = v.reduce((a, b) => a + b, 0) / n;
    let sn = 0, sd = 0;
    v.forEach((y, i) => { sn += (i - mx) * (y - my); sd += (i - mx) ** 2; });
    return (p) => sn / sd * (n - 1 + p) + my - sn / sd * mx;
  };
  for (const [name, values, periods] of [['forecast', VALUES, 3], ['forecastDefault', VALUES, 3],
    ['forecastHigh', [10, 20, 30, 40, 50], 4]]) {
    const { page, close } = await open(pages[name]);
    const pts = await linePoints(page);
    const got = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const p = [...svg.querySelectorAll('polyline')].find((e) => e.getAttribute('stroke') === '#0000aa');
      const vb = svg.getAttribute('viewBox').split(' ').map(Number);
      return p && { pts: p.getAttribute('points').trim().split(/\s+/).map((q) => q.split(',').map(Number)), vb };
    });
    await close();
    assert.ok(got, `${name}: no forecast drawn`);
    assert.equal(got.pts.length, periods + 1, name);
    const last = pts[pts.length - 1], step = last[0] - pts[pts.length - 2][0];
    assert.ok(Math.abs(got.pts[0][0] - last[0]) < 0.5 && Math.abs(got.pts[0][1] - last[1]) < 0.5, `${name}: start`);
    // the line's value-to-y map, fitted over its points (they are whole pixels)
    const n = values.length, mv = values.reduce((a, b) => a + b, 0) / n, my = pts.reduce((a, p) => a + p[1], 0) / n;
    let sn = 0, sd = 0;
    values.forEach((v, k) => { sn += (v - mv) * (pts[k][1] - my); sd += (v - mv) ** 2; });
    const y = (v) => my + (v - mv) * sn / sd;
    const f = fit(values);
    for (let p = 1; p <= periods; p++) {
      assert.ok(Math.abs(got.pts[p][0] - (last[0] + p * step)) < 0.5, `${name}: x of period ${p}`);
      assert.ok(Math.abs(got.pts[p][1] - y(f(p))) < 0.5, `${name}: y of period ${p}`);
    }
    const [x0, y0, w, h] = got.vb;
    assert.ok(got.pts.every(([x, yy]) => x >= x0 && x <= x0 + w && yy >= y0 && yy <= y0 + h), `${name}: outside the svg`);
  }
});
