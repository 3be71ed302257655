// Gauge pages made by the built module load without console errors in every
// variant, and the dial and its readout are rendered.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage, assertNoErrors } from '../lib/harness.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const moduleDir = join(process.env.KORV_BUILD_DIR || join(root, 'build'), 'python');
const haveModule = existsSync(join(moduleDir, 'korvanth.cpython-311-x86_64-linux-gnu.so'));
const VARIANTS = ['basic', 'radial', 'arc270', 'sleek', 'tick', 'segmented', 'glow', 'concentric', 'sparkline'];

function makePages() {
  const code = `
import json, korvanth
out = {v: korvanth._korv_call("gauge", json.dumps({"title": "Load", "value": 72.5, "label": "CPU",
       "comparison": 80, "variant": v, "history": [10, 12, 11, 15],
       "hover_json": json.dumps([{"title": "Now", "kv": [["Load", "72.5"]]}])}))
       for v in ${JSON.stringify(VARIANTS)}}
print(json.dumps(out))
`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', code], {
    encoding: 'utf8', env: { ...process.env, PYTHONPATH: moduleDir },
  }));
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every gauge variant loads cleanly and shows its readout', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    const shown = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      const vals = [...svg.querySelectorAll('.zk-val')].map((e) => e.textContent);
      const box = svg.getBoundingClientRect();
      return { vals, w: box.width, h: box.height };
    });
    assert.ok(shown.vals.length >= 1, v);
    assert.ok(shown.w > 0 && shown.h > 0, v);
    assertNoErrors(errors);
    await close();
  }
});
