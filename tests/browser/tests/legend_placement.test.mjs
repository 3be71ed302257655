// The legend placement script: room for the legend, entry layout, series
// toggling and the re-layout of the bars.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  launch, openPage, chartPage, fixturesDir, assertNoErrors, drag, svgPoint, sleep, legendScript,
} from '../lib/harness.mjs';

const barsSvg = readFileSync(join(fixturesDir, 'bars.svg'), 'utf8');

function svgOf(inner, { w = 600, h = 400, zk = '60,40,480,300' } = {}) {
  return `<svg xmlns="http://www.w3.org/2000/svg" role="group" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}"` +
    ` data-zk="${zk}"><rect class="zk-bg" width="100%" height="100%"/>${inner}</svg>`;
}

// Four equal vertical bars labelled a to d, no legend groups.
const fourBars = svgOf(
  '<text class="zk-yt" x="56" y="343">0.00</text><line class="zk-gl" x1="60" x2="540" y1="190" y2="190"/>' +
  '<text class="zk-yt" x="56" y="193">2.50</text><line class="zk-gl" x1="60" x2="540" y1="40" y2="40"/>' +
  '<text class="zk-yt" x="56" y="43">5.00</text>' +
  ['a', 'b', 'c', 'd'].map((l, i) =>
    `<text class="zk-xt" x="${120 + i * 120}" y="356">${l}</text>` +
    `<rect x="${72 + i * 120}" y="40" width="96" height="300" fill="#123456" data-idx="${i}" data-lbl="${l}" data-v="5"/>`).join(''));

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const open = (opts) => openPage(browser, { html: chartPage(opts) });
const attrs = (page, sel, names) => page.$$eval(sel, (els, names) =>
  els.map((e) => names.map((n) => e.getAttribute(n))), names);
const entry = (key) => `g.zk-leg-grp g[data-leg-se="${key}"]`;

for (const [pos, want] of [
  ['right', { size: ['684', '400', '0 0 684 400'], shift: null, swatches: [['610', '57'], ['610', '89']] }],
  ['Top', { size: ['684', '400', '0 0 684 400'], shift: null, swatches: [['610', '57'], ['610', '89']] }],
  [null, { size: ['684', '400', '0 0 684 400'], shift: null, swatches: [['610', '57'], ['610', '89']] }],
  ['left', { size: ['684', '400', '0 0 684 400'], shift: 'translate(84,0)', swatches: [['10', '57'], ['10', '89']] }],
  ['top', { size: ['600', '442', '0 0 600 442'], shift: 'translate(0,42)', swatches: [['60', '20'], ['124', '20']] }],
  ['bottom', { size: ['600', '442', '0 0 600 442'], shift: null, swatches: [['60', '416'], ['124', '416']] }],
]) {
  test(`legend at ${pos}: room, shift and entries`, async () => {
    const { page, errors, close } = await open({ charts: [{ svg: barsSvg }], legend: pos });
    assert.deepEqual((await attrs(page, 'svg', ['width', 'height', 'viewBox']))[0], want.size);
    const kids = await page.$$eval('svg > *', (k) => k.map((e) => e.tagName.toLowerCase() + '.' + (e.getAttribute('class') || '')));
    // the page's ground stays in place under the whole widened view
    assert.deepEqual(kids, ['style.', 'rect.zk-bg', 'g.', 'g.zk-leg-grp'],
      'style first, the ground, the chart in one group, the legend last');
    assert.equal(await page.getAttribute('svg > g:not(.zk-leg-grp)', 'transform'), want.shift);
    assert.deepEqual(await attrs(page, '.zk-leg-sw', ['x', 'y']), want.swatches);
    assert.deepEqual(await attrs(page, '.zk-leg-sw', ['fill', 'width', 'rx']), [['#636efa', '10', '2'], ['#ef553b', '10', '2']]);
    assert.deepEqual(await page.$$eval('.zk-leg-tx', (t) => t.map((e) => [e.textContent, e.getAttribute('font-size')])),
      [['North', '11'], ['South', '11']]);
    assert.deepEqual(await page.$$eval('g.zk-leg-grp > g', (g) => g.map((e) => e.getAttribute('data-leg-se'))), ['0', '1']);
    assert.deepEqual(await page.$$eval('g[data-legend]', (g) => g.map((e) => e.style.display)), ['none', 'none']);
    assertNoErrors(errors);
    await close();
  });
}

test('without legend groups the entries come from distinct mark labels, as text', async () => {
  const bad = '<img src=x onerror="window.__bad=1">';
  const esc = bad.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  const inner = `<circle cx="100" cy="100" r="5" fill="#ff0000" data-idx="0" data-lbl="a"/>` +
    `<circle cx="150" cy="100" r="5" stroke="#00ff00" data-idx="1" data-lbl="Abcdefghij"/>` +
    `<circle cx="200" cy="100" r="5" fill="#0000ff" data-idx="2" data-lbl="a"/>` +
    `<circle cx="250" cy="100" r="5" data-idx="3" data-lbl="${esc}"/>`;
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner) }], legend: 'left' });
  assert.deepEqual(await page.$$eval('.zk-leg-tx', (t) => t.map((e) => e.textContent)), ['a', 'Abcdefghij', bad]);
  assert.deepEqual(await page.$$eval('.zk-leg-sw', (t) => t.map((e) => e.getAttribute('fill'))), ['#ff0000', '#00ff00', '#888']);
  // The longest label decides the room: 35 characters * 8 + 10 + 10 + 24.
  assert.equal(await page.getAttribute('svg > g:not(.zk-leg-grp)', 'transform'), `translate(${bad.length * 8 + 44},0)`);
  assert.equal(await page.$$eval('svg img', (i) => i.length), 0);
  await sleep(50);
  assert.equal(await page.evaluate(() => window.__bad), undefined);
  assertNoErrors(errors);
  await close();
});

test('a ten-character label on the left widens the drawing by 124', async () => {
  const inner = '<rect x="100" y="100" width="20" height="20" data-idx="0" data-lbl="Abcdefghij"/>';
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner) }], legend: 'left' });
  assert.equal(await page.getAttribute('svg', 'width'), '724');
  assert.equal(await page.getAttribute('svg > g:not(.zk-leg-grp)', 'transform'), 'translate(124,0)');
  assertNoErrors(errors);
  await close();
});

test('hiding one of four bars re-lays the others over the plot width, and back', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: fourBars }], legend: 'right' });
  const bars = () => attrs(page, 'rect[data-idx]', ['x', 'width', 'y', 'height']);
  const xTicks = () => page.$$eval('.zk-xt', (t) => t.map((e) => [e.textContent, e.getAttribute('x'), e.style.display]));
  await page.click(entry('b') + ' rect');
  assert.equal(await page.$eval(entry('b'), (e) => e.style.opacity), '0.35');
  await sleep(400);
  const after = await bars();
  assert.deepEqual([after[0], after[2], after[3]],
    [['76', '128', '40', '300'], ['236', '128', '40', '300'], ['396', '128', '40', '300']]);
  assert.equal(await page.$eval('rect[data-idx="1"]', (e) => e.style.display), 'none');
  assert.deepEqual(await xTicks(), [['a', '140', ''], ['b', '240', 'none'], ['c', '300', ''], ['d', '460', '']]);
  assert.deepEqual(await page.$$eval('.zk-yt', (t) => t.map((e) => [e.textContent, e.getAttribute('y')])),
    [['0.00', '344'], ['2.50', '194'], ['5.00', '44']]);
  assert.deepEqual(await attrs(page, '.zk-gl', ['y1', 'y2']), [['340', '340'], ['40', '40']]);
  await page.click(entry('b') + ' rect');
  await sleep(100);
  assert.deepEqual((await bars()).map((b) => b[0]), ['72', '192', '312', '432']);
  assert.deepEqual(await xTicks(), [['a', '120', ''], ['b', '240', ''], ['c', '360', ''], ['d', '480', '']]);
  assert.equal(await page.$eval(entry('b'), (e) => e.style.opacity), '');
  assertNoErrors(errors);
  await close();
});

test('hiding a series or a category leaves the ticks whose text only happens to equal its key', async () => {
  // Series keys "0" and "1" against the value tick "0"; category labels
  // "1", "2", "4" against the value ticks "0", "2", "4".
  const numeric = svgOf(
    ['0', '2', '4'].map((t, j) => `<text class="zk-yt" x="56" y="${343 - j * 150}">${t}</text>`).join('') +
    [['1', 1], ['2', 2], ['4', 4]].map(([l, v], i) =>
      `<text class="zk-xt" x="${140 + i * 160}" y="356">${l}</text>` +
      `<rect x="${110 + i * 160}" y="${340 - v * 75}" width="60" height="${v * 75}" data-idx="${i}" data-lbl="${l}" data-v="${v}"/>`).join(''));
  const cases = [
    { svg: barsSvg, key: '0', hidden: { xt: [], yt: [] } },
    { svg: numeric, key: '2', hidden: { xt: ['2'], yt: [] } },
  ];
  for (const c of cases) {
    const { page, errors, close } = await open({ charts: [{ svg: c.svg }], legend: 'right' });
    const ticks = (cls) => page.$$eval(cls, (t) => t.filter((e) => e.style.display === 'none' || e.style.opacity === '0')
      .map((e) => e.textContent));
    const yBefore = await page.$$eval('.zk-yt', (t) => t.length);
    await page.click(entry(c.key) + ' rect');
    await sleep(400);
    assert.deepEqual(await ticks('.zk-xt'), c.hidden.xt, c.key);
    assert.deepEqual(await ticks('.zk-yt'), c.hidden.yt, c.key);
    assert.equal(await page.$$eval('.zk-yt', (t) => t.length), yBefore);
    await page.click(entry(c.key) + ' rect');
    await sleep(100);
    assert.deepEqual(await ticks('.zk-xt, .zk-yt'), [], c.key);
    assertNoErrors(errors);
    await close();
  }
});

test('a click that shows a series again before it is gone leaves it shown', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: fourBars }], legend: 'right' });
  await page.click(entry('c') + ' rect');
  await page.click(entry('c') + ' rect');
  await sleep(400);
  const st = await page.$$eval('[data-lbl="c"], .zk-xt', (m) => m.map((e) => e.style.display + '|' + e.style.opacity));
  assert.deepEqual(st, ['|', '|', '|', '|', '|']);
  assert.deepEqual((await attrs(page, 'rect[data-idx]', ['x'])).flat(), ['72', '192', '312', '432']);
  assertNoErrors(errors);
  await close();
});

test('a first bar twice as wide as high is laid out as a horizontal bar chart', async () => {
  const inner = '<text class="zk-xt" x="60" y="356">0</text><text class="zk-xt" x="300" y="356">2</text>' +
    '<text class="zk-xt" x="540" y="356">4</text>' +
    [['p', 1], ['q', 2], ['r', 4]].map(([l, v], i) =>
      `<text class="zk-yt" x="56" y="${94 + i * 100}">${l}</text>` +
      `<rect x="60" y="${70 + i * 100}" width="${v * 120}" height="40" data-idx="${i}" data-lbl="${l}" data-v="${v}"/>`).join('');
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner) }], legend: 'bottom' });
  await page.click(entry('q') + ' rect');
  await sleep(400);
  const b = await attrs(page, 'rect[data-idx]', ['x', 'width', 'y', 'height']);
  assert.deepEqual([b[0], b[2]], [['60', '120', '85', '60'], ['60', '480', '235', '60']]);
  assert.deepEqual(await page.$$eval('.zk-yt', (t) => t.map((e) => [e.textContent, e.getAttribute('y'), e.style.display])),
    [['p', '119', ''], ['q', '194', 'none'], ['r', '269', '']]);
  assert.deepEqual(await page.$$eval('.zk-xt', (t) => t.map((e) => [e.textContent, e.getAttribute('x')])),
    [['0.00', '60'], ['2.00', '300'], ['4.00', '540']]);
  assertNoErrors(errors);
  await close();
});

test('a second copy of the script, or a chart without items, changes nothing', async () => {
  const twice = chartPage({ charts: [{ svg: barsSvg }], legend: 'right' })
    .replace('</body>', '<script>window.__zk_legend_pos__="top";' + legendScript() + ';</script></body>');
  let { page, errors, close } = await openPage(browser, { html: twice });
  assert.equal(await page.$$eval('.zk-leg-grp', (g) => g.length), 1);
  assert.deepEqual((await attrs(page, 'svg', ['width', 'height']))[0], ['684', '400']);
  assertNoErrors(errors);
  await close();

  ({ page, errors, close } = await open({ charts: [{ svg: svgOf('<rect x="1" y="1" width="5" height="5" data-idx="0"/>') }], legend: 'right' }));
  assert.deepEqual((await attrs(page, 'svg', ['width', 'viewBox']))[0], ['600', '0 0 600 400']);
  assert.equal(await page.$$eval('svg style, .zk-leg-grp', (g) => g.length), 0);
  assert.equal(await page.evaluate(() => window.__zkleg__), 1);
  assertNoErrors(errors);
  await close();
});

test('resetting a zoom keeps the room made for the legend', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: barsSvg }], legend: 'right' });
  await drag(page, await svgPoint(page, 90, 250), await svgPoint(page, 175, 345));
  assert.notEqual(await page.getAttribute('svg', 'viewBox'), '0 0 684 400');
  await page.click('.zk-cpanel .zk-cls-x');
  assert.equal(await page.getAttribute('svg', 'viewBox'), '0 0 684 400');
  assertNoErrors(errors);
  await close();
});
