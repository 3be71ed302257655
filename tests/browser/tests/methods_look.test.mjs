// Layout nudges, interactive add-ons, recolouring and the developer panel
// on real chart pages: scripts run without errors and do what they say.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, hoverMark, tooltipCard, openPage, haveModule, pythonJson, svgPoint, sleep } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, korvanth
def page(name, **kw): return korvanth.Chart(korvanth._korv_call(name, json.dumps(kw)))
tips = [{"title": t} for t in ["tip-a", "tip-b", "tip-c", "tip-d"]]
bar = page("bar", labels=["a", "b", "c", "d"], values=[3, 1, 4, 2], title="Bars", hover_json=json.dumps(tips))
dated = page("bar", labels=["2023-12-01", "2024-03-01", "2024-07-01", "2024-12-01"], values=[1, 2, 3, 4])
pts = page("scatter", x=[1, 2, 3, 4, 5], y=[5, 3, 4, 1, 2])
grouped = page("grouped_bar", labels=["a", "b"], values=[1, 2, 3, 4], series_names=["s1", "s2"])
out = {
  "legends": [korvanth.Chart(p).legend_offset(10, -5).html for p in [
      '<html><head></head><body><svg><g class="zk-leg-grp" transform="translate(100, 40) scale(2)"></g></svg></body></html>',
      '<html><head></head><body><svg><g class="zk-leg-grp"></g></svg></body></html>',
      '<html><head></head><body><svg><g id="a" data-legend="0"></g><g id="b" data-legend="1"></g></svg></body></html>']],
  "nudged": bar.title_offset(10, -5).x_labels_rotation(45).y_labels_rotation(0).legend_offset(3, 4).html,
  "slider": bar.range_slider().html,
  "buttons": dated.range_buttons().html,
  "frames": bar.frames([[1, 2, 3, 4], [4, 3, 2, 1]], speed_ms=60, labels=["first", "second"]).html,
  "second": bar.secondary_y([10, 20, 30, 40], label="Rate").html,
  "scaled": bar.bar_scale([1.0, 2.0]).html,
  "lasso": pts.lasso().html,
  "png": bar.png_button().png_button().html,
  "dev": bar.dev().html,
  "palette": grouped.palette([0xff0000, 0x00ff00]).html,
  "chained": bar.palette([0x123456]).glow().title_offset(0, 4).range_slider().dev().html,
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

const attrs = (page, sel, names) => page.evaluate(([s, n]) => [...document.querySelectorAll(s)]
  .map((e) => n.map((a) => e.getAttribute(a))), [sel, names]);
const opacities = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.style.opacity), sel);

test('nudges move the title and turn the labels', { skip: !haveModule }, async () => {
  const original = await openPage(browser, { html: pages.nudged.replace(/<script>window\.__zk_(ttl_off|xlrot|ylrot|leg_off)__[\s\S]*?<\/script>/g, '') });
  const [[x0, y0]] = await attrs(original.page, '.zk-ttl', ['x', 'y']);
  await original.close();
  const { page, errors, close } = await openPage(browser, { html: pages.nudged });
  assertNoErrors(errors);
  const [[x, y]] = await attrs(page, '.zk-ttl', ['x', 'y']);
  assert.equal(+x, +x0 + 10);
  assert.equal(+y, +y0 - 5);
  for (const [tr, anchor, tx, ty] of await attrs(page, '.zk-xt', ['transform', 'text-anchor', 'x', 'y'])) {
    assert.equal(tr, `rotate(45,${+tx},${+ty})`);
    assert.equal(anchor, 'end');
  }
  for (const [tr, anchor] of await attrs(page, '.zk-yt', ['transform', 'text-anchor'])) {
    assert.equal(tr, null);
    assert.equal(anchor, 'end');
  }
  await hoverMark(page, 'rect[data-idx="0"]');
  assert.equal((await tooltipCard(page)).title, 'tip-a');
  await close();
});

test('legend shifts keep the rest of the transform or wrap the legend groups', { skip: !haveModule }, async () => {
  const want = ['translate(110,35) scale(2)', 'translate(10,-5)'];
  for (let i = 0; i < 2; ++i) {
    const { page, errors, close } = await openPage(browser, { html: pages.legends[i] });
    assertNoErrors(errors);
    assert.equal(await page.locator('.zk-leg-grp').getAttribute('transform'), want[i]);
    await close();
  }
  const { page, errors, close } = await openPage(browser, { html: pages.legends[2] });
  assertNoErrors(errors);
  const wrap = await page.evaluate(() => {
    const g = document.getElementById('a').parentNode;
    return [g.tagName, g.getAttribute('transform'), [...g.children].map((c) => c.id)];
  });
  assert.deepEqual(wrap, ['g', 'translate(10,-5)', ['a', 'b']]);
  await close();
});

test('the range slider filters marks by index', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.slider });
  assertNoErrors(errors);
  const inputs = page.locator('input[type=range]');
  assert.equal(await inputs.count(), 2);
  await inputs.nth(0).evaluate((i) => { i.value = 1; i.dispatchEvent(new Event('input')); });
  await inputs.nth(1).evaluate((i) => { i.value = 2; i.dispatchEvent(new Event('input')); });
  assert.deepEqual(await opacities(page, 'svg rect[data-idx][data-v]'), ['0.06', '1', '1', '0.06']);
  assert.ok(await page.evaluate(() => [...document.querySelectorAll('span')].some((s) => s.textContent === '1\u20132')));
  await close();
});

test('range buttons use calendar windows when labels are dates', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.buttons });
  assertNoErrors(errors);
  const names = await page.evaluate(() => [...document.querySelectorAll('button')].map((b) => b.textContent));
  assert.deepEqual(names, ['1M', '6M', 'YTD', '1Y', 'All']);
  const shown = () => page.evaluate(() => [...document.querySelectorAll('svg [data-idx]')]
    .sort((a, b) => a.getAttribute('data-idx') - b.getAttribute('data-idx')).map((e) => e.style.opacity));
  for (const [name, want] of [['1M', ['0.06', '0.06', '0.06', '1']], ['YTD', ['0.06', '1', '1', '1']],
    ['All', ['1', '1', '1', '1']], ['6M', ['0.06', '0.06', '1', '1']]]) {
    await page.getByText(name, { exact: true }).click();
    assert.deepEqual(await shown(), want, name);
  }
  assert.equal(await page.getByText('6M', { exact: true }).evaluate((b) => b.dataset.act), '1');
  await close();
});

test('the frame player steps bar heights', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.frames });
  assertNoErrors(errors);
  assert.ok(await page.getByText('first', { exact: true }).count());
  await page.locator('button[title="Next frame"]').click();
  const vals = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')].map((r) => r.getAttribute('data-v')));
  assert.deepEqual(vals, ['4', '3', '2', '1']);
  const h = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx][data-v]')].map((r) => +r.getAttribute('height')));
  assert.ok(h[0] > h[1] && h[1] > h[2] && h[2] > h[3]);
  assert.ok(await page.getByText('second', { exact: true }).count());
  await page.locator('button[title="Play / Pause"]').click();
  assert.equal(await page.locator('button[title="Play / Pause"]').textContent(), '\u23F8');
  await sleep(150);
  await page.locator('button[title="Play / Pause"]').click();
  assert.equal(await page.locator('button[title="Play / Pause"]').textContent(), '\u25B6');
  assertNoErrors(errors);
  await close();
});

test('the secondary axis, the bar factors and the PNG button', { skip: !haveModule }, async () => {
  {
    const { page, errors, close } = await openPage(browser, { html: pages.second });
    assertNoErrors(errors);
    const pts = await page.evaluate(() => [...document.querySelectorAll('svg polyline')].map((p) => p.getAttribute('points').split(' ').length));
    assert.deepEqual(pts.slice(-2), [4, 4]);
    assert.ok(await page.evaluate(() => [...document.querySelectorAll('svg text')].some((t) => t.textContent === 'Rate')));
    await close();
  }
  {
    const plain = await openPage(browser, { html: pages.scaled.replace(/<script>window\.__zk_bar_scale__[\s\S]*?<\/script>/, '') });
    const before = await attrs(plain.page, 'svg rect[data-idx][data-v]', ['y', 'height']);
    await plain.close();
    const { page, errors, close } = await openPage(browser, { html: pages.scaled });
    assertNoErrors(errors);
    const afterScale = await attrs(page, 'svg rect[data-idx][data-v]', ['y', 'height']);
    assert.deepEqual(afterScale[0], before[0]);
    assert.equal(+afterScale[1][1], 2 * +before[1][1]);
    assert.equal(+afterScale[1][0] + +afterScale[1][1], +before[1][0] + +before[1][1]);
    assert.deepEqual(afterScale.slice(2), before.slice(2));
    await close();
  }
  {
    const { page, errors, close } = await openPage(browser, { html: pages.png });
    assertNoErrors(errors);
    assert.equal(await page.locator('button[title="Download PNG"]').count(), 1);
    const download = page.waitForEvent('download');
    await page.locator('button[title="Download PNG"]').click();
    assert.equal((await download).suggestedFilename(), 'chart.png');
    await close();
  }
});

test('box selection dims the points outside the box', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.lasso });
  assertNoErrors(errors);
  const circles = await attrs(page, 'circle[data-idx]', ['cx', 'cy']);
  const [cx0, cy0] = circles[0].map(Number);
  const a = await svgPoint(page, cx0 - 6, cy0 - 6);
  const b = await svgPoint(page, cx0 + 6, cy0 + 6);
  await page.keyboard.down('Shift');
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  const ops = await opacities(page, 'circle[data-idx]');
  assert.equal(ops[0], '1');
  assert.ok(ops.slice(1).every((o) => o === '0.12'), ops.join(','));
  assertNoErrors(errors);
  await close();
});

test('the developer panel opens and writes the method chain', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.dev });
  assertNoErrors(errors);
  assert.ok(await page.getByText('DEV MODE').isVisible());
  const code = () => page.locator('pre').last().textContent();
  assert.equal(await code(), '# move elements to generate code');
  await page.getByText('ROTATE', { exact: true }).click();
  const x = page.locator('input[type=number]').first();
  await x.fill('45');
  assert.equal(await code(), 'chart\n    .x_labels_rotation(45)\n    .dev()');
  const anchors = await attrs(page, '.zk-xt', ['text-anchor']);
  assert.ok(anchors.every(([a]) => a === 'end'));
  await page.getByText('STYLE', { exact: true }).click();
  await page.locator('input[type=number]').nth(2).fill('14');
  assert.equal(await code(), 'chart\n    .x_labels_rotation(45)\n    .set_font_size(14)\n    .dev()');
  // dragging the title in MOVE writes its offset first in the chain
  await page.getByText('MOVE', { exact: true }).click();
  const t = await page.locator('.zk-ttl').boundingBox();
  await page.mouse.move(t.x + t.width / 2, t.y + t.height / 2);
  await page.mouse.down();
  await page.mouse.move(t.x + t.width / 2 + 20, t.y + t.height / 2, { steps: 4 });
  await page.mouse.up();
  assert.match(await code(), /^chart\n {4}\.title_offset\(\d+, 0\)\n {4}\.x_labels_rotation\(45\)/);
  await page.getByText('x', { exact: true }).click();
  assert.equal(await page.getByText('DEV MODE').isVisible(), false);
  assertNoErrors(errors);
  await close();
});

test('the developer panel stretches bars, recolours marks and sets the background', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.dev });
  const code = () => page.locator('pre').last().textContent();
  await page.getByText('SCALE', { exact: true }).click();
  assert.ok(await page.getByText('no overrides').first().isVisible());
  const bar = page.locator('rect[data-idx="1"][data-v]');
  const [y0, h0] = (await attrs(page, 'rect[data-idx="1"][data-v]', ['y', 'height']))[0].map(Number);
  const box = await bar.boundingBox();
  const k = await page.evaluate(() => { const s = document.querySelector('svg'); return s.getBoundingClientRect().height / s.viewBox.baseVal.height || 1; });
  await page.mouse.move(box.x + box.width / 2, box.y + 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + 2 - (h0 / 2) * k, { steps: 5 });
  await page.mouse.up();
  const [y1, h1] = (await attrs(page, 'rect[data-idx="1"][data-v]', ['y', 'height']))[0].map(Number);
  assert.ok(Math.abs(h1 - 1.5 * h0) < 1.5, `${h0} -> ${h1}`);
  assert.ok(Math.abs(y1 + h1 - (y0 + h0)) < 1e-6, 'the base stays');
  assert.match(await code(), /^chart\n {4}\.bar_scale\(\[1\.000, 1\.[45]\d\d, 1\.000, 1\.000\]\)\n {4}\.dev\(\)$/);
  assert.match(await page.locator('span', { hasText: ': x1.' }).first().textContent(), /^b: x1\.[45]\d$/);
  // COLOR: clicking marks 3 then 1 and picking colours lists index 1 first
  await page.getByText('COLOR', { exact: true }).click();
  const pick = async (idx, colour) => {
    await page.locator(`rect[data-idx="${idx}"][data-v]`).click({ force: true });
    await page.evaluate((c) => { const i = [...document.querySelectorAll('input[type=color]')].pop(); i.value = c; i.dispatchEvent(new Event('input')); }, colour);
  };
  await pick(3, '#ff0000');
  await pick(1, '#00ff00');
  const lines = (await code()).split('\n');
  assert.deepEqual(lines.filter((l) => l.includes('.highlight(')), ["    .highlight(1, '#00ff00')", "    .highlight(3, '#ff0000')"]);
  assert.equal(await page.locator('rect[data-idx="3"][data-v]').evaluate((r) => r.style.getPropertyValue('fill')), 'rgb(255, 0, 0)');
  await page.locator('button', { hasText: 'Reset all' }).nth(1).click();
  assert.equal(await page.locator('rect[data-idx="3"][data-v]').evaluate((r) => r.style.getPropertyValue('fill')), '');
  // BG: a colour, then Reset gives white whatever it was
  await page.getByText('BG', { exact: true }).click();
  await page.evaluate(() => { const i = document.querySelectorAll('input[type=color]')[0]; i.value = '#112233'; i.dispatchEvent(new Event('input')); });
  assert.match(await code(), /\.set_bg\('#112233'\)/);
  await page.locator('button', { hasText: /^Reset$/ }).click();
  assert.equal(await page.locator('.zk-bg').first().getAttribute('fill'), '#ffffff');
  assert.doesNotMatch(await code(), /set_bg/);
  assertNoErrors(errors);
  await close();
});

test('palette colours reach the page and chained methods run together', { skip: !haveModule }, async () => {
  {
    const { page, errors, close } = await openPage(browser, { html: pages.palette });
    assertNoErrors(errors);
    const fills = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-series][data-idx]')]
      .map((r) => [r.getAttribute('data-series'), getComputedStyle(r).fill]));
    for (const [s, f] of fills) assert.equal(f, s === '0' ? 'rgb(255, 0, 0)' : 'rgb(0, 255, 0)');
    await close();
  }
  const { page, errors, close } = await openPage(browser, { html: pages.chained });
  assertNoErrors(errors);
  assert.ok(await page.getByText('DEV MODE').isVisible());
  assert.equal(await page.locator('input[type=range]').count() >= 2, true);
  await hoverMark(page, 'rect[data-idx="2"]');
  assert.equal((await tooltipCard(page)).title, 'tip-c');
  await close();
});
