// A complete page from the shared page writers (tests/tools/fixture_page):
// what a person does with a finished chart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  launch, openPage, generated, assertNoErrors, hoverMark, tooltipCard, drag, sleep, legendScript, settle,
} from '../lib/harness.mjs';

const html = generated('fixture_page.html');
const skip = html === null ? 'fixture_page was not built' : false;

let browser;
before(async () => { if (!skip) browser = await launch(); });
after(async () => { await browser?.close(); });

// The hover data as the page carries it, read back from its own script.
async function hoverData(page) {
  return page.evaluate(() => {
    for (const s of document.scripts) {
      const m = /var data=([\s\S]*?);\n\nvar dpts=/.exec(s.textContent);
      if (m) return JSON.parse(m[1]);
    }
    return null;
  });
}

test('the page loads without script errors and every mark is reachable', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  const marks = await page.$$eval('[data-idx]', (m) => m.map((e) => [e.getAttribute('tabindex'), e.getAttribute('aria-label')]));
  assert.ok(marks.length > 0, 'the page has marks');
  assert.equal(marks.filter(([t]) => t === '0').length, 1, 'one tab stop');
  assert.ok(marks.every(([, l]) => l && l.length > 0), 'every mark has a spoken label');
  assert.equal(await page.$$eval('[id^="zkp"]', (w) => w.length), 0);
  assertNoErrors(errors);
  await close();
});

test('hovering each mark shows the card of its hover slot', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  const data = await hoverData(page);
  assert.ok(Array.isArray(data), 'hover data found in the page script');
  const idxs = await page.$$eval('[data-idx]', (m) => m.map((e) => +e.getAttribute('data-idx')));
  for (const [n, idx] of idxs.entries()) {
    await hoverMark(page, `[data-idx="${idx}"] >> nth=0`);
    const card = await tooltipCard(page);
    assert.ok(card, `a card for mark ${n}`);
    const slot = data[idx];
    if (slot) {
      if (slot.title) assert.equal(card.title, slot.title);
      assert.deepEqual(card.rows, slot.kv || []);
    }
  }
  assertNoErrors(errors);
  await close();
});

test('arrow keys walk the marks and wrap at the ends', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  const n = await page.$$eval('[data-idx]', (m) => m.length);
  const pos = () => page.evaluate(() => [...document.querySelectorAll('[data-idx]')].indexOf(document.activeElement));
  await page.keyboard.press('Tab');
  assert.equal(await pos(), 0);
  await page.keyboard.press('ArrowRight');
  assert.equal(await pos(), Math.min(1, n - 1));
  await page.keyboard.press('End');
  assert.equal(await pos(), n - 1);
  await page.keyboard.press('ArrowRight');
  assert.equal(await pos(), 0);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await pos(), n - 1);
  assert.notEqual(await tooltipCard(page), null, 'the focused mark shows its card');
  assertNoErrors(errors);
  await close();
});

test('a drag over the plot selects the marks and the close mark undoes it', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  const vb = await page.getAttribute('svg', 'viewBox');
  const n = await page.$$eval('[data-idx]', (m) => m.length);
  const plot = await page.evaluate(() => {
    const svg = document.querySelector('svg');
    const [l, t, w, h] = (svg.getAttribute('data-zk') || '0,0,0,0').split(',').map(Number);
    const m = svg.getScreenCTM();
    const at = (x, y) => { const p = svg.createSVGPoint(); p.x = x; p.y = y; const q = p.matrixTransform(m); return { x: q.x, y: q.y }; };
    return { from: at(l + 1, t - 20), to: at(l + w - 1, t + h + 2) };
  });
  await drag(page, plot.from, plot.to);
  const text = await page.$eval('.zk-cpanel', (p) => (p.style.display === 'block' ? p.textContent : null));
  assert.ok(text && text.startsWith(`${n} pts`), `panel reads ${text}`);
  await page.click('.zk-cpanel .zk-cls-x');
  assert.equal(await page.getAttribute('svg', 'viewBox'), vb);
  await sleep(350);
  assert.ok(await page.$$eval('[data-idx]', (m) => m.every((e) => e.style.display === '')));
  assertNoErrors(errors);
  await close();
});

test('double-click zooms to a mark and a second double-click resets', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  const vb = await page.getAttribute('svg', 'viewBox');
  const box = await page.locator('[data-idx]').first().boundingBox();
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  const hidden = await page.$$eval('[data-idx]', (m) => m.filter((e) => e.style.display === 'none').length);
  assert.ok(hidden > 0, 'other marks step aside');
  await settle(page);
  await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await page.getAttribute('svg', 'viewBox'), vb);
  assert.equal(await page.$$eval('[data-idx]', (m) => m.filter((e) => e.style.display === 'none').length), 0);
  assertNoErrors(errors);
  await close();
});

test('with the legend placed, a legend click hides its series', { skip }, async () => {
  const withLegend = html.replace('</body>',
    '<script>window.__zk_legend_pos__="right";' + legendScript() + ';</script></body>');
  const { page, errors, close } = await openPage(browser, { html: withLegend });
  const entries = await page.$$eval('g.zk-leg-grp > g', (g) => g.map((e) => e.getAttribute('data-leg-se')));
  assert.ok(entries.length >= 2, `legend entries ${entries}`);
  const key = entries[0];
  await page.click(`g[data-leg-se="${key}"] rect`);
  await sleep(400);
  const st = await page.$$eval('[data-idx]', (m, key) => m.filter((e) => e.getAttribute('data-series') === key)
    .map((e) => e.style.display), key);
  assert.ok(st.length > 0 && st.every((d) => d === 'none'), 'the series is hidden');
  assertNoErrors(errors);
  await close();
});
