// A chart title reads on the background the page shows it on: light pages
// keep the dark title colour, dark ones (a theme, a background option) get
// the light one, and a title colour of the chart's own options wins.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, moduleDir, haveModule, pythonJson } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, korvanth
bar = {"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": "Title"}
pie = {"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": "Title"}
line = {"labels": ["a", "b", "c"], "values": [3, 1, 2], "title": "Title"}
def page(call, payload, theme=None):
    korvanth._reset_theme()
    if theme:
        korvanth.theme(theme)
    html = korvanth.Chart(korvanth._korv_call(call, json.dumps(payload))).html
    korvanth._reset_theme()
    return html
print(json.dumps({
    "pie": page("pie", pie),
    "pie on a dark background": page("pie", dict(pie, background="#111827")),
    "bar, dark theme": page("bar", bar, "dark"),
    "pie, dark theme": page("pie", pie, "dark"),
    "line, notion theme": page("line", line, "notion"),
    "gauge, neon theme": page("gauge", {"value": 40, "title": "Title"}, "neon"),
    "bar, scientific theme": page("bar", bar, "scientific"),
    "own title colour": page("bar", dict(bar, background="#111827", title_color="#ff4444")),
}))
`;
  return pythonJson(code);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) throw new Error(`built module missing in ${moduleDir}; set KORV_BUILD_DIR`);
  pages = makePages();
  browser = await launch();
});
after(async () => { await browser?.close(); });

function rgb(text) {
  const m = text.match(/rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)/);
  return m.slice(1, 4).map(Number);
}
function luminance([r, g, b]) {
  const lin = (v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
function contrast(a, b) {
  const [lo, hi] = [luminance(a), luminance(b)].sort((x, y) => x - y);
  return (hi + 0.05) / (lo + 0.05);
}

// The title's painted colour and the colour of the chart background under it.
async function colours(page) {
  return page.evaluate(() => {
    const t = document.querySelector('svg .zk-ttl');
    const bg = document.querySelector('svg .zk-bg');
    return { title: getComputedStyle(t).fill, background: getComputedStyle(bg).fill };
  });
}

for (const name of ['pie', 'pie on a dark background', 'bar, dark theme', 'pie, dark theme', 'line, notion theme',
  'gauge, neon theme', 'bar, scientific theme']) {
  test(`the title reads: ${name}`, async () => {
    const { page, errors, close } = await openPage(browser, { html: pages[name] });
    const c = await colours(page);
    assert.ok(contrast(rgb(c.title), rgb(c.background)) >= 4.5, JSON.stringify(c));
    assertNoErrors(errors);
    await close();
  });
}

test('a title colour of the chart options outranks the background rule', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages['own title colour'] });
  const c = await colours(page);
  assert.deepEqual(rgb(c.title), [255, 68, 68]);
  assert.deepEqual(rgb(c.background), [17, 24, 39]);
  assertNoErrors(errors);
  await close();
});
