// The stand-alone page of the viewer's "Export to HTML": its script's
// tooltips, visible count, rubber band and zoom.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, generated, assertNoErrors, drag, sleep } from '../lib/harness.mjs';

const html = generated('export_page.html');
const skip = html === null ? 'export_page was not built' : false;

let browser;
before(async () => { if (!skip) browser = await launch(); });
after(async () => { await browser?.close(); });

const tip = (page) => page.$eval('.tooltip', (t) => ({ text: t.innerText, visible: t.classList.contains('visible'),
  html: t.innerHTML }));
// The export marks carry data-index (the page form), so the pointer goes to
// the centre of the mark's box.
async function hoverIndex(page, i) {
  const r = await page.$eval(`[data-index="${i}"]`, (e) => { const b = e.getBoundingClientRect();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; });
  await page.mouse.move(r.x, r.y, { steps: 4 });
}
const shown = (page) => page.$$eval('[data-index]', (m) => m.filter((e) => e.style.display !== 'none')
  .map((e) => e.getAttribute('data-index')));

test('the page loads, hides what was hidden and titles itself safely', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  assert.equal(await page.title(), 'Export <fixture> & co');
  assert.deepEqual(await shown(page), ['0', '1', '2']);  // visible_count 3
  assert.equal(await page.$$eval('img', (i) => i.length), 0, 'no label became markup');
  assertNoErrors(errors);
  await close();
});

test('hovering a bar shows its label, value and rows as text', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  await hoverIndex(page, 1);
  await sleep(50);
  let t = await tip(page);
  assert.ok(t.visible);
  assert.match(t.text, /Value: 15\.00/);
  assert.match(t.text, /Team: <b>bold<\/b>/);
  assert.ok(t.text.startsWith('<img src=x onerror=alert(1)>'), t.text);
  assert.ok(!t.html.includes('<b>bold'), 'row texts are not markup');
  await hoverIndex(page, 0);
  await sleep(50);
  t = await tip(page);
  assert.match(t.text, /Note: n{77}\.\.\./);
  assert.ok(!t.text.includes('n'.repeat(78)));
  await page.mouse.move(2, 2);
  await sleep(50);
  assert.equal((await tip(page)).visible, false);
  assertNoErrors(errors);
  await close();
});

test('a rubber band keeps the bars it meets and reset brings the rest back', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  const box = await page.$eval('[data-index="1"]', (e) => { const r = e.getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height }; });
  await drag(page, { x: box.x + 2, y: box.y + box.h - 20 }, { x: box.x + box.w - 2, y: box.y + box.h - 2 });
  assert.deepEqual(await shown(page), ['1']);
  await drag(page, { x: box.x + 2, y: box.y + 2 }, { x: box.x + 4, y: box.y + 40 });  // 2 px wide: nothing
  assert.deepEqual(await shown(page), ['1']);
  await page.evaluate(() => window.rbs());
  assert.deepEqual(await shown(page), ['0', '1', '2']);
  assertNoErrors(errors);
  await close();
});

test('zoom narrows the view box around its centre and stops at a factor of 0.1', { skip }, async () => {
  const { page, errors, close } = await openPage(browser, { html });
  const vb = () => page.$eval('svg', (s) => s.getAttribute('viewBox').split(' ').map(Number));
  await page.evaluate(() => window.zi());
  let v = await vb();
  assert.ok(Math.abs(v[2] - 1000) < 1e-6 && Math.abs(v[0] - 100) < 1e-6, String(v));
  await page.evaluate(() => window.zr());
  assert.deepEqual(await vb(), [0, 0, 1200, 700]);
  await page.evaluate(() => { for (let i = 0; i < 30; i++) window.zo(); });
  v = await vb();
  assert.ok(Math.abs(v[2] - 12000) < 1e-6, String(v));
  assertNoErrors(errors);
  await close();
});
