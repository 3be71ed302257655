// Backgrounds and fonts from outside cannot hide the chart or make the page
// fetch anything; a plain colour still paints. Pages are made by the module.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, moduleDir, haveModule, pythonJson } from '../lib/harness.mjs';

const LEAK = 'http://127.0.0.1:9/leak';
const HIDE = 'red}body{display:none}svg{visibility:hidden}';
const ATTR = `#fff}svg rect[data-lbl^=a]{fill:url(${LEAK}-a)}body{background:url(${LEAK}-b)`;

function makePages() {
  const code = `
import json, sys, korvanth
bar = {"labels": ["alpha", "beta"], "values": [3, 5]}
HIDE, ATTR = json.loads(sys.stdin.read())
out = {}
def call(**kw):
    return korvanth._korv_call("bar", json.dumps({**bar, **kw}))
out["option"] = call(background=HIDE)
out["bg_color"] = call(bg_color=ATTR)
out["set_bg"] = korvanth._korv_call("set_bg", json.dumps({"html": call(), "color": ATTR}))
korvanth.config(background=ATTR, font="x',serif}body{display:none}svg{visibility:hidden}")
out["config"] = korvanth.Chart(call()).html
korvanth._reset_config(); korvanth._reset_theme()
korvanth._set_global_background(HIDE)
out["global"] = korvanth.Chart(call()).html
korvanth._reset_global_background()
out["subplot"] = korvanth.Chart(out["option"]).subplot([korvanth.Chart(out["bg_color"])]).html
out["plain"] = call(background="#123456")
print(json.dumps(out))
`;
  return pythonJson(code, JSON.stringify([HIDE, ATTR]));
}

let browser;
let pages;
before(async () => {
  if (!haveModule) throw new Error(`built module missing in ${moduleDir}; set KORV_BUILD_DIR`);
  pages = makePages();
  browser = await launch();
});
after(async () => { await browser?.close(); });

// Opens a page while recording every request other than the page itself.
async function openWatched(html) {
  const opened = await openPage(browser, { html: '<!DOCTYPE html><html><body></body></html>',
    viewport: { width: 1200, height: 800 } });
  const requests = [];
  opened.page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith('about:') && !u.startsWith('data:')) requests.push(u);
  });
  await opened.page.setContent(html, { waitUntil: 'load' });
  await opened.page.waitForTimeout(150);
  return { ...opened, requests };
}

// The chart is on screen: body and svg displayed and visible, bars with a size.
async function chartShown(frame) {
  return frame.evaluate(async () => {
    // Bars grow in on load; measure them once the entry animations are over.
    const settled = Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {})));
    await Promise.race([settled, new Promise((r) => setTimeout(r, 3000))]);
    const svg = document.querySelector('svg');
    if (!svg) return { svg: false };
    const b = getComputedStyle(document.body), s = getComputedStyle(svg);
    const bar = document.querySelector('rect[data-idx]').getBoundingClientRect();
    return { svg: true, body: b.display, svgVis: s.visibility, bar: bar.width > 0 && bar.height > 0 };
  });
}

for (const name of ['option', 'bg_color', 'set_bg', 'config', 'global']) {
  test(`${name}: the injected style neither hides the chart nor sends a request`, async () => {
    const { page, errors, close, requests } = await openWatched(pages[name]);
    assert.deepEqual(await chartShown(page), { svg: true, body: 'flex', svgVis: 'visible', bar: true });
    assert.deepEqual(requests, []);
    assertNoErrors(errors);
    await close();
  });
}

test('subplot: both framed charts stay shown', async () => {
  const { page, errors, close, requests } = await openWatched(pages.subplot);
  const frames = page.frames().filter((f) => f !== page.mainFrame());
  assert.equal(frames.length, 2);
  for (const f of frames) assert.deepEqual(await chartShown(f), { svg: true, body: 'flex', svgVis: 'visible', bar: true });
  assert.deepEqual(requests, []);
  assertNoErrors(errors);
  await close();
});

test('a plain colour still paints the page', async () => {
  const { page, errors, close } = await openWatched(pages.plain);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(18, 52, 86)');
  assertNoErrors(errors);
  await close();
});
