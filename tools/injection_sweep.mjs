// Loads every page of a folder in headless Chromium, hovers its first marks
// so tooltips are built, and lists each page where a script set
// window.__pwned or opened a dialog. Made for the pages of
// `tools/fuzz_calls.py --inject <dir>`; run by hand:
//   node tools/injection_sweep.mjs <dir>
import { readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../tests/browser/lib/harness.mjs';

const dir = resolve(process.argv[2] || '.');
const files = readdirSync(dir).filter((f) => f.endsWith('.html')).sort();
const browser = await launch();
const ran = [];
let done = 0;
try {
  for (const f of files) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
    const page = await context.newPage();
    let dialogs = 0;
    page.on('dialog', (d) => { dialogs += 1; d.dismiss().catch(() => {}); });
    try {
      await page.goto(pathToFileURL(join(dir, f)).href, { waitUntil: 'load', timeout: 60000 });
      const marks = await page.$$('[data-idx]');
      for (const m of marks.slice(0, 4)) await m.hover({ timeout: 2000, force: true }).catch(() => {});
      // Broken images fire their error handlers after load; two frames let them run.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const pwned = await page.evaluate(() => typeof window.__pwned !== 'undefined');
      if (pwned || dialogs) ran.push(`${f}${pwned ? ' window.__pwned' : ''}${dialogs ? ` ${dialogs} dialog(s)` : ''}`);
    } catch (e) {
      console.log(`${f}: ${String(e).split('\n')[0]}`);
    }
    await context.close();
    done += 1;
  }
} finally {
  await browser.close();
}
console.log(`${done} pages loaded, ${ran.length} ran injected script`);
for (const r of ran) console.log(`  ${r}`);
process.exitCode = ran.length ? 1 : 0;
