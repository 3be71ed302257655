// The chart page script in a real browser: tooltips, keyboard, pinning,
// selection zoom, double-click zoom, legend toggling and re-scaling.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  launch, openPage, chartPage, fixturesDir, assertNoErrors, hoverMark, clickMark,
  tooltipCard, drag, svgPoint, sleep, tipBox,
} from '../lib/harness.mjs';

const barsSvg = readFileSync(join(fixturesDir, 'bars.svg'), 'utf8');
const scatterSvg = readFileSync(join(fixturesDir, 'scatter.svg'), 'utf8');
const barsHover = [
  { title: 'North — A', kv: [['Series', 'North'], ['Value', '10']] },
  { title: 'South — A', kv: [['Value', '20']], html: '<em class="raw">twenty</em>' },
  { title: 'North — B', kv: [['Value', '30']] },
  { title: 'South — B', kv: [['Value', '40']] },
];

function svgOf(inner, { w = 600, h = 400, zk = '60,40,480,300', viewBox = true } = {}) {
  return `<svg xmlns="http://www.w3.org/2000/svg" role="group" width="${w}" height="${h}"` +
    (viewBox ? ` viewBox="0 0 ${w} ${h}"` : '') + (zk ? ` data-zk="${zk}"` : '') +
    `><rect class="zk-bg" width="100%" height="100%"/>${inner}</svg>`;
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

async function open(opts, viewport) {
  return openPage(browser, { html: chartPage(opts), viewport });
}

const attrs = (page, sel, names) => page.$$eval(sel, (els, names) =>
  els.map((e) => Object.fromEntries(names.map((n) => [n, e.getAttribute(n)]))), names);

test('start-up gives marks one tab stop, roles and spoken labels', async () => {
  const marks = [
    ['data-lbl="North" data-v="10"', 'North 10'],
    ['data-v="7"', '7'],
    ['data-lbl="Only"', 'Only'],
    ['data-x="1" data-y="2"', 'x 1, y 2'],
    ['data-x="1"', 'x 1, y'],
    ['', 'Data point 6'],
    ['role="button"', 'Data point 7'],
  ];
  const inner = marks.map(([a], i) =>
    `<rect x="${70 + i * 60}" y="100" width="40" height="40" data-idx="${i}" ${a}/>`).join('');
  const { page, errors, close } = await open({ charts: [{ id: 5, svg: svgOf(inner) }] });
  const got = await attrs(page, '[data-idx]', ['tabindex', 'role', 'aria-label']);
  assert.deepEqual(got.map((g) => g['aria-label']), marks.map((m) => m[1]));
  assert.deepEqual(got.map((g) => g.tabindex), ['0', '-1', '-1', '-1', '-1', '-1', '-1']);
  assert.deepEqual(got.map((g) => g.role), ['img', 'img', 'img', 'img', 'img', 'img', 'button']);
  assert.equal(await page.$('#zkp5'), null, 'the wrapper id is removed');
  const tip = await attrs(page, '#zk-tip', ['role', 'aria-live', 'aria-atomic']);
  assert.deepEqual(tip, [{ role: 'status', 'aria-live': 'polite', 'aria-atomic': 'true' }]);
  assertNoErrors(errors);
  await close();
});

test('hovering a mark shows its card; leaving the marks hides it', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: barsSvg, hover: barsHover }] });
  await hoverMark(page, '[data-idx="0"]');
  assert.deepEqual(await tooltipCard(page),
    { title: 'North — A', rows: [['Series', 'North'], ['Value', '10']], counter: null });
  await hoverMark(page, '[data-idx="1"]');
  assert.equal((await tooltipCard(page)).title, 'South — A');
  assert.equal(await page.textContent('#zk-tip .zk-html em.raw'), 'twenty', 'the html field is markup');
  const empty = await svgPoint(page, 300, 70);
  await page.mouse.move(empty.x, empty.y);
  assert.equal(await tooltipCard(page), null);
  await hoverMark(page, '[data-idx="1"]');
  await page.mouse.move(2, 2);
  assert.equal(await tooltipCard(page), null, 'leaving the wrapper hides the card');
  await hoverMark(page, '[data-idx="1"]');
  assert.equal((await tooltipCard(page)).title, 'South — A', 'coming back shows it again');
  assertNoErrors(errors);
  await close();
});

test('page texts in the tooltip stay text', async () => {
  const hover = [{
    title: '<img src=x onerror="window.__bad=1">',
    kv: [['<b>k</b>', 'a & <i>b</i>']],
    image: "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'/%3E\" onerror=\"window.__bad=2",
  }];
  const inner = '<rect x="100" y="100" width="60" height="60" data-idx="0"/>' +
    '<rect x="300" y="100" width="60" height="60" data-idx="1" data-lbl="&lt;svg onload=&quot;window.__bad=3&quot;&gt;" data-kv-note="&lt;u&gt;x&lt;/u&gt;"/>';
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner), hover }] });
  await hoverMark(page, '[data-idx="0"]');
  assert.deepEqual(await tooltipCard(page),
    { title: hover[0].title, rows: [['<b>k</b>', 'a & <i>b</i>']], counter: null });
  const tags = await page.$$eval('#zk-tip *', (els) => els.map((e) => e.tagName.toLowerCase()));
  assert.deepEqual(tags.filter((t) => !['div', 'span'].includes(t)), ['img']);
  assert.equal(await page.getAttribute('#zk-tip img', 'onerror'), null);
  await hoverMark(page, '[data-idx="1"]');
  assert.deepEqual(await tooltipCard(page),
    { title: '<svg onload="window.__bad=3">', rows: [['note', '<u>x</u>']], counter: null });
  await sleep(100);
  assert.equal(await page.evaluate(() => window.__bad), undefined);
  assertNoErrors(errors);
  await close();
});

test('cards show the slot image, the page image list entry and the video', async () => {
  const gif = 'data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=';
  const hover = [
    { title: 'own', kv: [], image: gif + '#own' },
    { title: 'listed', kv: [], imgIdx: 1 },
    { title: 'clip', kv: [], video: 'data:video/mp4;base64,AAAA' },
  ];
  const inner = hover.map((_, i) => `<rect x="${100 + i * 120}" y="100" width="60" height="60" data-idx="${i}"/>`).join('');
  const extraHead = `<script>var _hsImgs=["${gif}#a","${gif}#b"];</script>`;
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner), hover }], extraHead });
  const media = () => page.$$eval('#zk-tip img, #zk-tip video', (m) => m.map((e) =>
    [e.tagName.toLowerCase(), e.getAttribute('src'), e.getAttribute('alt'), e.getAttribute('loading'),
      e.hasAttribute('controls') && e.hasAttribute('muted') && e.hasAttribute('playsinline')]));
  await hoverMark(page, '[data-idx="0"]');
  assert.deepEqual(await media(), [['img', gif + '#own', '', 'lazy', false]]);
  await hoverMark(page, '[data-idx="1"]');
  assert.deepEqual(await media(), [['img', gif + '#b', '', 'lazy', false]]);
  await hoverMark(page, '[data-idx="2"]');
  assert.deepEqual(await media(), [['video', 'data:video/mp4;base64,AAAA', null, null, true]]);
  assertNoErrors(errors);
  await close();
});

test('without a hover slot the card comes from the mark attributes', async () => {
  // Numbers read as the mark writes them, digit for digit; a text that is
  // no number stays as it is.
  const cases = [
    ['data-x="1.5" data-y="2"', 'Point 1', [['X', '1.5'], ['Valeur', '2']]],
    ['data-x="Mon" data-y="3.00"', 'Point 2', [['X', 'Mon'], ['Valeur', '3.00']]],
    ['data-v="0.1234" data-r="R1" data-c="C2"', 'R1 × C2',
      [['Valeur', '0.1234'], ['Ligne', 'R1'], ['Colonne', 'C2']]],
    ['data-lbl="L" data-v="-2.966" data-z="7.25"', 'L', [['Valeur', '-2.966'], ['Z', '7.25']]],
    ['data-kv-city="Oslo" data-kv-pop="700k"', 'Point 5', [['city', 'Oslo'], ['pop', '700k']]],
    ['data-v="1.85e17"', 'Point 6', [['Valeur', '1.85e17']]],
    ['data-x="0.0617" data-y="n/a"', 'Point 7', [['X', '0.0617'], ['Valeur', 'n/a']]],
  ];
  const inner = cases.map(([a], i) =>
    `<circle cx="${80 + i * 70}" cy="200" r="12" data-idx="${i}" ${a}/>`).join('');
  // Slot 0 exists as null in the array; that counts as no slot.
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner), hover: '[null]' }] });
  for (const [i, [, title, rows]] of cases.entries()) {
    await hoverMark(page, `[data-idx="${i}"]`);
    assert.deepEqual(await tooltipCard(page), { title, rows, counter: null }, `mark ${i}`);
  }
  assertNoErrors(errors);
  await close();
});

test('tooltip keys show in the letter case the page lists them in', async () => {
  // kvKeys stands after the data statement as the page tail writes it; a key
  // it does not list keeps the parser's lower case.
  const inner = '<circle cx="150" cy="200" r="14" data-idx="0" data-kv-LowerVal="1" data-kv-Group="G" data-kv-pop="7"/>';
  const cases = [
    ['[];\n\nvar kvKeys=["LowerVal","Group"]', [['LowerVal', '1'], ['Group', 'G'], ['pop', '7']]],
    ['[]', [['lowerval', '1'], ['group', 'G'], ['pop', '7']]],
  ];
  for (const [hover, rows] of cases) {
    const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner), hover }] });
    await hoverMark(page, '[data-idx="0"]');
    assert.deepEqual((await tooltipCard(page)).rows, rows);
    assertNoErrors(errors);
    await close();
  }
});

test('stacked marks show a navigator; a pinned card steps through them', async () => {
  const inner = '<rect x="200" y="100" width="80" height="80" data-idx="0"/>' +
    '<rect x="200" y="100" width="80" height="80" data-idx="1"/>';
  const hover = [{ title: 'under', kv: [] }, { title: 'over', kv: [] }];
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner), hover }] });
  await hoverMark(page, '[data-idx="1"]');
  assert.deepEqual(await tooltipCard(page), { title: 'over', rows: [], counter: '1 / 2' });
  const dis = () => page.$$eval('#zk-tip .zk-nav-btn', (b) => b.map((x) => x.classList.contains('zk-nav-dis')));
  assert.deepEqual(await dis(), [true, false]);
  await clickMark(page, '[data-idx="1"]');
  await page.click('#zk-tip .zk-nav-btn[data-d="1"]');
  assert.deepEqual(await tooltipCard(page), { title: 'under', rows: [], counter: '2 / 2' });
  assert.deepEqual(await dis(), [false, true]);
  await page.click('#zk-tip .zk-nav-btn[data-d="-1"]');
  assert.equal((await tooltipCard(page)).counter, '1 / 2');
  assertNoErrors(errors);
  await close();
});

test('arrow keys, Home and End move the focus between marks and wrap', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: barsSvg, hover: barsHover }] });
  await page.keyboard.press('Tab');
  const focused = () => page.evaluate(() => document.activeElement.getAttribute('data-idx'));
  assert.equal(await focused(), '0');
  assert.equal((await tooltipCard(page)).title, 'North — A', 'focus shows the card');
  const steps = [
    ['ArrowRight', '1'], ['ArrowDown', '2'], ['End', '3'], ['ArrowRight', '0'],
    ['ArrowLeft', '3'], ['Home', '0'], ['ArrowUp', '3'], ['ArrowDown', '0'],
  ];
  for (const [key, want] of steps) {
    await page.keyboard.press(key);
    assert.equal(await focused(), want, `after ${key}`);
    assert.equal((await tooltipCard(page)).title, barsHover[+want].title);
  }
  const tabs = await attrs(page, '[data-idx]', ['tabindex']);
  assert.deepEqual(tabs.map((t) => t.tabindex), ['0', '-1', '-1', '-1'], 'one tab stop follows the focus');
  await page.keyboard.press('Tab');
  assert.equal(await tooltipCard(page), null, 'blur hides the card');
  assertNoErrors(errors);
  await close();
});

test('a click pins the card; Escape or a click beside the marks unpins it', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: barsSvg, hover: barsHover }] });
  for (const unpin of ['Escape', 'click']) {
    await clickMark(page, '[data-idx="0"]');
    await hoverMark(page, '[data-idx="3"]');
    assert.equal((await tooltipCard(page)).title, 'North — A', 'hovering does not replace a pinned card');
    await page.mouse.move(2, 2);
    assert.notEqual(await tooltipCard(page), null, 'leaving keeps a pinned card');
    if (unpin === 'Escape') {
      await page.keyboard.press('Escape');
    } else {
      const empty = await svgPoint(page, 300, 70);
      await page.mouse.move(empty.x, empty.y);
      await page.mouse.down();
      await page.mouse.up();
    }
    assert.equal(await tooltipCard(page), null, unpin);
    await hoverMark(page, '[data-idx="3"]');
    assert.equal((await tooltipCard(page)).title, 'South — B', `hover works again after ${unpin}`);
    await page.mouse.move(2, 2);
  }
  assertNoErrors(errors);
  await close();
});

test('a rubber band selects marks, zooms, regenerates ticks and shows statistics', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: scatterSvg }] });
  const xTicks = () => page.$$eval('.zk-xt', (t) => t.map((e) => [+e.getAttribute('x'), e.textContent]));
  const before = await xTicks();
  await drag(page, await svgPoint(page, 90, 230), await svgPoint(page, 220, 330));
  assert.equal(await page.$eval('.zk-cpanel', (p) => p.style.display), 'block');
  assert.equal(await page.$eval('.zk-cpanel', (p) => p.textContent),
    '3 pts · X\u0304 2.00 ±0.82 · Y\u0304 20.00 ±8.16 ✕');
  const vb = (await page.getAttribute('svg', 'viewBox')).split(' ').map(Number);
  assert.notDeepEqual(vb, [0, 0, 600, 400]);
  assert.ok(vb[0] > 0 && vb[2] < 600, 'the view narrows to the selection');
  await sleep(350);
  const marks = await page.$$eval('[data-idx]', (m) => m.map((e) => [e.style.display, e.style.stroke]));
  assert.deepEqual(marks.map((m) => m[0]), ['', '', '', 'none', 'none']);
  assert.equal(marks[0][1], 'rgb(99, 102, 241)');
  // x labels follow the line through the original first and last tick.
  const ticks = await xTicks();
  for (const [x, t] of ticks) assert.equal(t, ((x - 60) / 48).toFixed(2));
  assert.ok(ticks.every(([x]) => x > vb[0] && x < vb[0] + vb[2]), 'ticks spread over the new view');
  await page.click('.zk-cpanel .zk-cls-x');
  assert.equal(await page.getAttribute('svg', 'viewBox'), '0 0 600 400');
  assert.deepEqual(await xTicks(), before);
  assert.equal(await page.$eval('.zk-cpanel', (p) => p.style.display), 'none');
  const after = await page.$$eval('[data-idx]', (m) => m.map((e) => e.style.display + e.style.stroke));
  assert.deepEqual(after, ['', '', '', '', '']);
  assertNoErrors(errors);
  await close();
});

test('a rubber band around no mark centre changes nothing', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: scatterSvg }] });
  await drag(page, await svgPoint(page, 250, 60), await svgPoint(page, 400, 140));
  await sleep(350);
  assert.equal(await page.getAttribute('svg', 'viewBox'), '0 0 600 400');
  assert.equal(await page.$eval('.zk-cpanel', (p) => p.style.display), '');
  const shown = await page.$$eval('[data-idx]', (m) => m.every((e) => e.style.display === ''));
  assert.ok(shown);
  assertNoErrors(errors);
  await close();
});

for (const [ending, svg] of [['double-click', scatterSvg], ['Escape', scatterSvg],
  ['Escape without a view box', scatterSvg.replace(' viewBox="0 0 600 400"', '')]]) {
  test(`double-click zooms to one mark; ${ending} resets`, async () => {
    const { page, errors, close } = await open({ charts: [{ svg }] });
    const p = await svgPoint(page, 108, 310);
    await page.mouse.dblclick(p.x, p.y);
    // circle r=5: box 10 x 10 at (103,305), pad 1.5*10+30 = 45
    assert.equal(await page.getAttribute('svg', 'viewBox'), '58 260 100 100');
    const st = await page.$$eval('[data-idx]', (m) => m.map((e) => [e.style.display, e.style.opacity]));
    assert.deepEqual(st, [['', '1'], ['none', ''], ['none', ''], ['none', ''], ['none', '']]);
    if (ending === 'double-click') await page.mouse.dblclick(p.x, p.y);
    else await page.keyboard.press('Escape');
    const vb = await page.getAttribute('svg', 'viewBox');
    assert.equal(vb, svg.includes('viewBox') ? '0 0 600 400' : null);
    const shown = await page.$$eval('[data-idx]', (m) => m.map((e) => e.style.display + e.style.opacity));
    assert.deepEqual(shown, ['', '', '', '', '']);
    assert.deepEqual(await page.$$eval('.zk-xt', (t) => t.map((e) => e.textContent)),
      ['0.00', '2.50', '5.00', '7.50', '10.00']);
    assertNoErrors(errors);
    await close();
  });
}

test('a legend click hides a series and re-scales the value axis', async () => {
  const { page, errors, close } = await open({ charts: [{ svg: barsSvg, hover: barsHover }] });
  // Make the renderer's legend entries clickable, as pages with shown legends have them.
  await page.$$eval('g[data-legend]', (g) => g.forEach((e) => { e.style.display = ''; }));
  const bars = () => attrs(page, 'rect[data-idx]', ['y', 'height']);
  const yTicks = () => page.$$eval('.zk-yt', (t) => t.map((e) => [e.textContent, e.getAttribute('y')]));
  await page.click('g[data-legend][data-series="1"]');
  assert.equal(await page.getAttribute('g[data-legend][data-series="1"]', 'data-hidden'), '1');
  assert.equal(await page.$eval('g[data-legend][data-series="1"]', (g) => g.style.opacity), '0.3');
  // Left: 10 and 30 on 0..30 over 300 px from y 40.
  assert.deepEqual((await bars()).filter((_, i) => i % 2 === 0),
    [{ y: '240', height: '100' }, { y: '40', height: '300' }]);
  assert.deepEqual(await yTicks(), [['0.00', '343'], ['6.00', '283'], ['12.00', '223'],
    ['18.00', '163'], ['24.00', '103'], ['30.00', '43']]);
  assert.deepEqual(await page.$$eval('.zk-gl', (l) => l.map((e) => e.getAttribute('y1'))),
    ['280', '220', '160', '100', '40']);
  await sleep(400);
  assert.deepEqual(await page.$$eval('[data-series="1"]:not([data-legend])', (m) => m.map((e) => e.style.display)),
    ['none', 'none']);
  await page.click('g[data-legend][data-series="1"]');
  assert.equal(await page.getAttribute('g[data-legend][data-series="1"]', 'data-hidden'), null);
  assert.deepEqual(await bars(), [{ y: '265', height: '75' }, { y: '190', height: '150' },
    { y: '115', height: '225' }, { y: '40', height: '300' }]);
  await sleep(400);
  assert.deepEqual(await page.$$eval('[data-series="1"]:not([data-legend])', (m) => m.map((e) => e.style.display)),
    ['', ''], 'a shown series stays shown');
  assertNoErrors(errors);
  await close();
});

test('hiding the only positive series puts negative bars under the zero line', async () => {
  const inner = '<text class="zk-yt" x="56" y="343">a</text><text class="zk-yt" x="56" y="43">b</text>' +
    '<rect x="100" y="200" width="50" height="50" data-idx="0" data-series="0" data-v="-10"/>' +
    '<rect x="200" y="200" width="50" height="50" data-idx="1" data-series="0" data-v="-20"/>' +
    '<rect x="300" y="100" width="50" height="100" data-idx="2" data-series="1" data-v="30"/>' +
    '<g data-legend="1" data-series="1"><rect x="550" y="50" width="12" height="12"/></g>';
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner) }] });
  await page.click('g[data-legend]');
  // -20..-10 over 300 px: y(-10) = 40, y(-20) = 340, zero line y(0) = 40 - 300 = -260.
  assert.deepEqual((await attrs(page, 'rect[data-idx]', ['y', 'height'])).slice(0, 2),
    [{ y: '-260', height: '300' }, { y: '-260', height: '600' }]);
  assert.deepEqual(await page.$$eval('.zk-yt', (t) => t.map((e) => e.textContent)), ['-20.00', '-10.00']);
  assertNoErrors(errors);
  await close();
});

test('near the window edges the card flips left and stays inside', async () => {
  const inner = '<rect x="570" y="360" width="30" height="40" data-idx="0" data-lbl="corner" data-v="1" data-kv-a="1" data-kv-b="2" data-kv-c="3"/>';
  const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner) }] }, { width: 640, height: 400 });
  const p = await hoverMark(page, '[data-idx="0"]');
  const box = await tipBox(page);
  assert.ok(box.right <= p.x - 16 + 0.5, `card left of the pointer (${box.right} vs ${p.x})`);
  assert.ok(Math.abs(box.bottom - (400 - 6)) < 0.5, `card 6 px above the bottom (${box.bottom})`);
  assertNoErrors(errors);
  await close();
});

test('two charts on one page each find their marks and share one tooltip', async () => {
  const a = svgOf('<rect x="100" y="100" width="60" height="60" data-idx="0"/>', { w: 300, h: 300 });
  const b = svgOf('<rect x="100" y="100" width="60" height="60" data-idx="0"/>', { w: 300, h: 300 });
  const { page, errors, close } = await open({
    charts: [{ id: 11, svg: a, hover: [{ title: 'first chart' }] }, { id: 12, svg: b, hover: [{ title: 'second chart' }] }],
  }, { width: 800, height: 500 });
  const marks = await page.$$('[data-idx]');
  for (const [i, want] of [[0, 'first chart'], [1, 'second chart']]) {
    const box = await marks[i].boundingBox();
    await page.mouse.move(box.x + 30, box.y + 30);
    assert.equal((await tooltipCard(page)).title, want);
  }
  assert.equal(await page.$$eval('#zk-tip', (t) => t.length), 1);
  assert.equal(await page.$$eval('[id^="zkp"]', (t) => t.length), 0);
  assertNoErrors(errors);
  await close();
});

// A selection whose marks have no width (or no height) at the view's edge:
// the span counts as 1, so the paddings still open the view beyond the edge.
for (const c of [
  { name: 'zero width at the left edge', mark: '<line x1="0" y1="100" x2="0" y2="200" stroke="#333" data-idx="0"/>',
    from: [40, 210], to: [-10, 90], want: '-0.12 30 300.12 330' },
  { name: 'zero height at the bottom edge', mark: '<line x1="100" y1="400" x2="200" y2="400" stroke="#333" data-idx="0"/>',
    from: [210, 360], to: [90, 410], want: '30 120 370 280.2' },
]) {
  test(`a rubber band around one mark of ${c.name} pads by a span of 1`, async () => {
    const { page, errors, close } = await open({ charts: [{ svg: svgOf(c.mark) }] });
    await drag(page, await svgPoint(page, ...c.from), await svgPoint(page, ...c.to));
    assert.equal(await page.getAttribute('svg', 'viewBox'), c.want);
    assert.equal(await page.$eval('.zk-cpanel', (p) => p.textContent), '1 pts ✕');
    assertNoErrors(errors);
    await close();
  });
}

// Category ticks have no line to follow: a zoom leaves their texts and
// places, while the numeric axis is regenerated.
for (const zoom of ['double-click', 'rubber band']) {
  test(`ticks whose first text is not a number keep their texts on a ${zoom} zoom`, async () => {
    const inner = ['A', 'B', 'C'].map((t, i) => `<text class="zk-xt" x="${150 + i * 150}" y="354">${t}</text>`).join('') +
      '<text class="zk-yt" x="56" y="340">0</text><text class="zk-yt" x="56" y="40">100</text>' +
      '<rect x="130" y="200" width="40" height="140" data-idx="0" data-v="46"/>' +
      '<rect x="280" y="100" width="40" height="240" data-idx="1" data-v="80"/>';
    const { page, errors, close } = await open({ charts: [{ svg: svgOf(inner) }] });
    const ticks = (cls, a) => page.$$eval('.' + cls, (t, a) => t.map((e) => [e.getAttribute(a), e.textContent]), a);
    const xBefore = await ticks('zk-xt', 'x');
    if (zoom === 'double-click') {
      const p = await svgPoint(page, 150, 270);
      await page.mouse.dblclick(p.x, p.y);
    } else {
      await drag(page, await svgPoint(page, 110, 150), await svgPoint(page, 190, 360));
    }
    assert.notEqual(await page.getAttribute('svg', 'viewBox'), '0 0 600 400');
    assert.deepEqual(await ticks('zk-xt', 'x'), xBefore);
    const y = await ticks('zk-yt', 'y');
    assert.notDeepEqual(y, [['340', '0'], ['40', '100']]);
    // y labels follow the line through the original ticks: value = (340 - y) / 3.
    for (const [py, t] of y) assert.equal(t, ((340 - Number(py)) / 3).toFixed(2));
    assertNoErrors(errors);
    await close();
  });
}
