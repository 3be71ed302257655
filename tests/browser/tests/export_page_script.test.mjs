// The stand-alone export page of the C interface: tooltips, the rubber band,
// zoom steps, Escape and the fullscreen alert, with no console error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, sleep, haveModule, pythonJson } from '../lib/harness.mjs';

const SVG = '<svg viewBox="0 0 300 100" xmlns="http://www.w3.org/2000/svg">' +
  '<rect data-index="0" x="10" y="10" width="40" height="80" fill="#48c"/>' +
  '<rect data-index="1" x="130" y="10" width="40" height="80" fill="#c84"/>' +
  '<rect data-index="2" x="250" y="10" width="40" height="80" fill="#4c8"/></svg>';

// The page as the C interface builds it; the state below is the page-state
// form the viewer's export writes (a C handle's page carries {}).
function makePage() {
  return pythonJson(`
import ctypes, json, sys, korvanth
L = ctypes.CDLL(korvanth.__file__)
L.korv_html_export_create.restype = ctypes.c_void_p
L.korv_html_export_build.restype = ctypes.c_void_p
h = ctypes.c_void_p(L.korv_html_export_create(800, 600, b"Export <&>", 0))
L.korv_html_export_set_svg(h, sys.stdin.read().encode())
p = L.korv_html_export_build(h)
page = ctypes.string_at(p).decode()
L.korv_free_html(ctypes.c_void_p(p))
L.korv_html_export_free(h)
print(json.dumps(page))
`, SVG);
}

const LONG81 = 'x'.repeat(81);
const EXACT80 = 'y'.repeat(80);
const STATE = {
  labels: ['alpha', 'beta', 'gamma'],
  values: [1, 2.5, 3],
  hover_data: {
    0: { fields: [['long', LONG81], ['skip', ''], ['bad']] },
    1: { fields: [['exact', EXACT80]] },
  },
  visible_count: 3,
};

let browser;
let plain;
let withState;
before(async () => {
  if (!haveModule) return;
  plain = makePage();
  withState = plain.replace('window.__KORVANTH_STATE__={}',
    'window.__KORVANTH_STATE__=' + JSON.stringify(STATE).replace(/</g, '\\u003c'));
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

async function centre(page, selector) {
  const r = await page.locator(selector).evaluate((el) => {
    const b = el.getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  });
  return r;
}

// The zoom buttons take clicks only while the pointer is over the chart.
async function clickZoom(page, n) {
  const c = await centre(page, '.chart-container');
  await page.mouse.move(c.x, c.y);
  await sleep(250);
  const b = await page.locator('button.zoom-btn').nth(n).boundingBox();
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

const viewBox = (page) => page.locator('svg').first().getAttribute('viewBox');
const shown = (page) => page.evaluate(() =>
  Array.from(document.querySelectorAll('svg [data-index]')).map((e) => e.style.display !== 'none'));

test('a fresh handle page loads with its title and an empty state', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: plain });
  assert.equal(await page.title(), 'Export <&>');
  assert.deepEqual(await shown(page), [true, true, true]);  // all marked elements count
  await page.mouse.move(...Object.values(await centre(page, 'rect[data-index="1"]')));
  const tip = await page.locator('.tooltip').evaluate((t) => ({ text: t.textContent, visible: t.classList.contains('visible') }));
  assert.equal(tip.visible, true);
  assert.equal(tip.text, '');
  assertNoErrors(errors);
  await close();
});

test('tooltips show label, value and rows, long texts cut to 77 + "..."', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: withState });
  const c0 = await centre(page, 'rect[data-index="0"]');
  await page.mouse.move(c0.x, c0.y);
  const lines = await page.locator('.tooltip').evaluate((t) => Array.from(t.childNodes).map((n) => n.textContent));
  assert.deepEqual(lines, ['alpha', 'Value: 1.00', 'long: ' + 'x'.repeat(77) + '...']);
  const box = await page.locator('.tooltip').boundingBox();
  assert.ok(box.y >= 10 && box.x >= 10);
  const c1 = await centre(page, 'rect[data-index="1"]');
  await page.mouse.move(c1.x, c1.y);
  const lines1 = await page.locator('.tooltip').evaluate((t) => Array.from(t.childNodes).map((n) => n.textContent));
  assert.deepEqual(lines1, ['beta', 'Value: 2.50', 'exact: ' + EXACT80]);
  await page.mouse.move(1, 1);
  assert.equal(await page.locator('.tooltip').evaluate((t) => t.classList.contains('visible')), false);
  assertNoErrors(errors);
  await close();
});

test('a rubber band beyond 5 px keeps the marks it meets; 5 px changes nothing', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: withState });
  const c0 = await centre(page, 'rect[data-index="0"]');
  await page.mouse.move(c0.x, c0.y);
  await page.mouse.down();
  await page.mouse.move(c0.x + 5, c0.y + 40);
  await page.mouse.up();
  assert.deepEqual(await shown(page), [true, true, true]);
  await page.mouse.move(c0.x - 2, c0.y - 2);
  await page.mouse.down();
  await page.mouse.move(c0.x + 20, c0.y + 20, { steps: 3 });
  await page.mouse.up();
  assert.deepEqual(await shown(page), [true, false, false]);
  const reset = page.getByText('Reset Selection');
  assert.equal(await reset.isVisible(), true);
  await reset.click();
  assert.deepEqual(await shown(page), [true, true, true]);
  assertNoErrors(errors);
  await close();
});

test('Escape during a drag resets the selection', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: withState });
  const c1 = await centre(page, 'rect[data-index="1"]');
  await page.mouse.move(c1.x - 3, c1.y - 3);
  await page.mouse.down();
  await page.mouse.move(c1.x + 10, c1.y + 10, { steps: 2 });
  await page.evaluate(() => window.zi());
  await page.keyboard.press('Escape');
  assert.equal(await viewBox(page), '0 0 300 100');
  assert.equal(await page.locator('.selection-rect').evaluate((b) => b.style.display), 'none');
  await page.mouse.up();
  assert.deepEqual(await shown(page), [true, true, true]);
  assertNoErrors(errors);
  await close();
});

test('zoom steps by 1.2 around the centre, with a floor of 0.1', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: withState });
  await clickZoom(page, 2);  // +
  const [x, y, w, h] = (await viewBox(page)).split(' ').map(Number);
  assert.ok(Math.abs(w - 250) < 1e-9 && Math.abs(h - 100 / 1.2) < 1e-9);
  assert.ok(Math.abs(x + w / 2 - 150) < 1e-9 && Math.abs(y + h / 2 - 50) < 1e-9);
  await clickZoom(page, 1);  // reset
  assert.equal(await viewBox(page), '0 0 300 100');
  for (let i = 0; i < 30; ++i) await page.evaluate(() => window.zo());
  const wide = (await viewBox(page)).split(' ').map(Number);
  assert.ok(Math.abs(wide[2] - 3000) < 1e-6, `width ${wide[2]}`);  // factor stopped at 0.1
  assertNoErrors(errors);
  await close();
});

test('the fullscreen button raises its alert', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: withState });
  const seen = [];
  page.on('dialog', async (d) => { seen.push(d.message()); await d.dismiss(); });
  await clickZoom(page, 4);
  await sleep(50);
  assert.deepEqual(seen, ['Fullscreen not implemented']);
  assertNoErrors(errors);
  await close();
});
