// The earlier build's 3D gallery pages (scripts/gallery_earlier.txt) in
// Chromium: each loads without script errors, draws its scene, has a canvas
// without an accessible name and an engine without the mesh mode, and a
// hovered point shows its tooltip (the bar scene makes no hit entries, in
// either build). A screenshot of each is written for
// looking at (KORV_SHOT_DIR, else a folder under the system's temporary folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { chromiumPath, patient, openPage, assertNoErrors, earlierModuleDir, haveEarlierModule, haveModule, pythonJson,
  pythonJsonIn } from '../lib/harness.mjs';

const missing = !haveModule || !haveEarlierModule('earlier');
const scripts = fileURLToPath(new URL('../../../scripts', import.meta.url));
const shots = process.env.KORV_SHOT_DIR || join(tmpdir(), 'korv-earlier-gallery');

const LIST = `
import json, sys
sys.path.insert(0, ${JSON.stringify(scripts)})
import gallery
print(json.dumps(gallery.earlier_demos()))
`;
const DRAW = `
import json, sys, korvanth
print(json.dumps({name: korvanth._korv_call(call, json.dumps(p)) for call, name, p in json.load(sys.stdin)}))
`;

let browser;
let pages;
before(async () => {
  if (missing) return;
  const all = pythonJsonIn(earlierModuleDir('earlier'), DRAW, JSON.stringify(pythonJson(LIST)));
  pages = Object.fromEntries(Object.entries(all).filter(([, html]) => html.includes('class="c3w"')));
  mkdirSync(shots, { recursive: true });
  // Without WebGL the scatter scene draws on the 2D canvas, which makes hit
  // entries for its points.
  browser = patient(await chromium.launch({ executablePath: chromiumPath(), headless: true, timeout: 120000,
    args: ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-sandbox', '--disable-webgl', '--disable-3d-apis'] }));
});
after(async () => { if (browser) await browser.close(); });

// The first grid position whose hover shows the tooltip, or null: a sweep of
// pointer moves sent inside the page.
function findTooltip(page, cid) {
  return page.evaluate((id) => {
    const box = document.getElementById(id).getBoundingClientRect(), t = document.getElementById(id + 't');
    for (let y = 6; y < box.height; y += 6) {
      for (let x = 6; x < box.width; x += 6) {
        window.dispatchEvent(new MouseEvent('mousemove', { clientX: box.left + x, clientY: box.top + y, bubbles: true }));
        if (t.className === 'c3t v') return t.textContent;
      }
    }
    return null;
  }, cid);
}

test('every earlier 3D gallery page loads, draws and shows a tooltip', { skip: missing }, async () => {
  const names = Object.keys(pages);
  assert.ok(names.length >= 10, `only ${names.length} 3D pages`);
  const silent = [];
  for (const name of names) {
    const html = pages[name];
    assert.ok(!html.includes('rMesh') && !html.includes('-webkit-backdrop-filter'), name);
    const cid = html.match(/cid='(c3d\d+)'/)[1];
    const { page, errors, close } = await openPage(browser, { html, viewport: { width: 960, height: 640 } });
    await page.waitForFunction((id) => {
      const c = document.getElementById(id + 'c');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let inked = 0;
      for (let i = 3; i < d.length; i += 16) if (d[i]) inked++;
      return inked > 500;
    }, cid, { timeout: 120000 });
    await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
    const canvas = await page.evaluate((id) => {
      const c = document.getElementById(id + 'c');
      return { role: c.hasAttribute('role'), label: c.hasAttribute('aria-label') };
    }, cid);
    assert.deepEqual(canvas, { role: false, label: false }, name);
    if (!html.includes(',M=1,') && !(await findTooltip(page, cid))) silent.push(name);
    assertNoErrors(errors);
    await close();
  }
  assert.deepEqual(silent, [], 'pages where no point answers hover');
});
