// The page ink script's work in headless Chromium: a catalog page grown to
// 10^2 ... 10^5 shapes, on the default background (no script) and on a dark
// one the caller chose (the script picks the inks of the texts in the page's
// fixed inks). Two families: the heatmap (a grid of cells, its texts on a
// card beside them) and the dumbbell (a name beside each row's marks).
//
// Run by hand (after `npm ci` in tests/browser):
//   node bench/bench_page_ink.mjs [--rounds 3] [--timeout 120] [--only heatmap]
//                                 [--sizes 100,1000] [--other <another build's python dir>]
// Every page opens in a fresh tab, in an order rotated round by round. Per
// open: the load event (ms after navigation start), how long after it the
// page answers once the ink script's frames have passed, how long after it
// the inks are written and drawn, and the longest task after the load event
// up to then. Each open's text inks are compared with the
// other opens of the same page on the dark background (also the other
// build's, when given): every run must choose the same inks.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { arg, median, rotated, tabs } from './browser_kit.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { recordTasks, afterInk } = await import(pathToFileURL(join(here, '..', 'tests', 'browser', 'lib', 'after_load.mjs')).href);
const rounds = Number(arg('rounds', 3));
const timeout = Number(arg('timeout', 120)) * 1000;
const only = arg('only', '') ? arg('only', '').split(',') : null;
const sizes = arg('sizes', '100,1000,10000,100000').split(',').map(Number);
const other = arg('other', '') ? resolve(arg('other', '')) : null;
const DARK = '#111827';

// [family, variant, shapes a grown item draws]
const FAMILIES = [['heatmap', 'basic', 1], ['dumbbell', 'basic', 2]].filter(([f]) => !only || only.includes(f));

const dir = mkdtempSync(join(tmpdir(), 'korv-bench-ink-'));
const MAKE = `
import json, sys, catalog_kit, korvanth
family, variant, items, background, out = sys.argv[1:6]
call, payload = catalog_kit.demo_call(family, variant)
payload = catalog_kit.grown(payload, int(items), distinct=True)
if background:
    payload["background"] = background
page = korvanth._korv_call(call, json.dumps(payload))
open(out, "w", encoding="utf-8").write(page)
print(json.dumps({"bytes": len(page.encode("utf-8"))}))
`;
function makePage(family, variant, items, background, pythonDir, tag) {
  const file = join(dir, `${family}-${items}-${tag}.html`);
  const env = { ...process.env, PYTHONPATH: [pythonDir, join(here, '..', 'tests', 'python')].join(':') };
  const said = JSON.parse(execFileSync('/usr/bin/python3', ['-c', MAKE, family, variant, String(items), background, file],
    { encoding: 'utf8', env, maxBuffer: 64 << 20 }));
  return { file, ...said };
}

// The shapes and texts of a page and a digest of its texts' inks.
function inks() {
  const texts = [...document.querySelectorAll('svg text')];
  let digest = 0;
  for (const c of texts.map((t) => t.getAttribute('fill')).join(',')) digest = (Math.imul(digest, 31) + c.charCodeAt(0)) | 0;
  return { digest, texts: texts.length,
    shapes: document.querySelectorAll('svg rect,svg circle,svg ellipse,svg path,svg polygon').length };
}

const browser = await tabs(timeout);
const once = (file) => browser.once(async (page, step) => {
  await page.addInitScript(recordTasks);
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout });
  const load = await step(page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd), 'load time');
  const after = await step(page.evaluate(afterInk), 'answer after the ink');
  return { load, ...after, ...await step(page.evaluate(inks), 'inks') };
});

const ms = (v) => (v === undefined ? '-' : v.toFixed(0)).padStart(8);
const current = join(here, '..', 'build', 'python');
console.log(`load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores; ${rounds} rounds, timeout ${timeout / 1000} s; medians in ms`);
console.log(`${'page'.padEnd(36)}${'side'.padEnd(18)}${'MB'.padStart(6)}${'load'.padStart(8)}${'answers'.padStart(8)}` +
  `${'inked'.padStart(8)}${'longest'.padStart(8)}  inks`);
let mismatches = 0;
for (const [family, variant, per] of FAMILIES) {
  for (const shapes of sizes) {
    const items = Math.max(1, Math.round(shapes / per));
    const sides = [['default', current, ''], ['dark', current, DARK]];
    if (other) sides.push(['dark, other build', other, DARK]);
    const { pages, got } = await rotated(sides, ([side, d, bg]) =>
      ({ side, ...makePage(family, variant, items, bg, d, side.replace(/\W+/g, '_')) }), rounds, (p) => once(p.file));
    // every open on the dark background chose the inks of the first one
    const dark = got.slice(1).flat().filter((g) => !g.failed);
    const same = dark.every((g) => g.digest === dark[0].digest);
    if (!same) mismatches += 1;
    pages.forEach((p, i) => {
      const ok = got[i].filter((g) => !g.failed);
      const name = ok.length ? `${family} ${ok[0].shapes} shapes, ${ok[0].texts} texts` : `${family} of ${items}`;
      const head = `${name.padEnd(36)}${p.side.padEnd(18)}`;
      if (p.unmade) return console.log(`${head}no page: ${p.unmade}`);
      if (!ok.length) return console.log(`${head}${(p.bytes / 1e6).toFixed(1).padStart(6)}  ${got[i][0].failed}`);
      const fails = got[i].length - ok.length;
      const inks = i === 0 ? 'as written' : same ? 'same in every run' : 'DIFFER between runs';
      console.log(`${head}${(p.bytes / 1e6).toFixed(1).padStart(6)}${ms(median(ok.map((g) => g.load)))}` +
        `${ms(median(ok.map((g) => g.answer)))}${ms(median(ok.map((g) => g.inked)))}${ms(median(ok.map((g) => g.longest)))}  ${inks}` +
        (fails ? `  (${fails} of ${got[i].length} opens failed: ${got[i].find((g) => g.failed).failed})` : ''));
    });
    for (const p of pages) if (!p.unmade) rmSync(p.file, { force: true });
  }
}
console.log(`load average ${loadavg()[0].toFixed(1)} at the end`);
await browser.close();
rmSync(dir, { recursive: true, force: true });
if (mismatches) {
  console.log(`${mismatches} pages chose different inks in different runs`);
  process.exitCode = 1;
}
