// Pulse and orbita pages made by the built module load without console errors
// in every variant, draw their marks, and each mark shows its own slot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const PULSE = ['radial', 'wave', 'dot', 'filled', 'outlined'];
const ORBITA = ['classic', 'bubble', 'trail', 'glow', 'minimal', 'delta'];

function makePages() {
  const code = `
import json, korvanth
hover = json.dumps([{"title": "Slot <%d>" % i, "kv": [["v", str(i)]]} for i in range(12)])
pulse = {v: korvanth._korv_call("pulse", json.dumps({"title": "Week <&>", "variant": v,
         "labels": ["Mon", "Tue", "Wed", "Thu"], "values": [3, 5, 2, 4], "hover_json": hover}))
         for v in ${JSON.stringify(PULSE)}}
orbita = {v: korvanth._korv_call("orbita", json.dumps({"title": "Orbits", "variant": v,
          "series_names": ["A", "B"], "labels": ["a", "b", "c"], "matrix": [[1, 2, 3], [3, 2, 1]],
          "hover_json": hover})) for v in ${JSON.stringify(ORBITA)}}
print(json.dumps({"pulse": pulse, "orbita": orbita}))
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

async function check(html, label, minMarks) {
  const { page, errors, close } = await openPage(browser, { html });
  const shown = await page.evaluate(() => {
    const svg = document.querySelector('svg');
    const box = svg.getBoundingClientRect();
    return { marks: svg.querySelectorAll('path, circle').length, w: box.width, h: box.height };
  });
  assert.ok(shown.marks >= minMarks, label);
  assert.ok(shown.w > 0 && shown.h > 0, label);
  // The wave has no per-value marks; every other variant hovers each of them.
  await assertOwnTooltips(page, label, label === 'pulse wave' ? 0 : label.startsWith('pulse') ? 4 : 6, (i) => `Slot <${i}>`);
  assertNoErrors(errors);
  await close();
}

test('every pulse variant loads cleanly and draws its marks', { skip: !haveModule }, async () => {
  for (const v of PULSE) await check(pages.pulse[v], `pulse ${v}`, 2);
});

test('every orbita variant loads cleanly and draws its dots', { skip: !haveModule }, async () => {
  for (const v of ORBITA) await check(pages.orbita[v], `orbita ${v}`, 6);
});
