// The zoomable sunburst's script at 10^3 to 10^5 rings, in headless Chromium:
// the catalog example grown to n distinct items (as many rings), in this
// build and, where they are built, the earlier build's two files. Per page:
// when its load event ended and when it first answered after it (ms on the
// page's clock from its navigation), how long a click on a ring with rings
// below it took to be answered, and the longest frame of the zoom that
// follows (the frames over the 0.68 s it runs and a little after), and the
// longest of the script's own frame callbacks in it, also per thousand rings:
// flat or falling where the script's work is linear in the rings.
//
// Run by hand (after `npm ci` in tests/browser):
//   node bench/bench_zoomable_sunburst.mjs [--rounds 3] [--timeout 90] [--sizes 1000,3000,10000,30000,100000]
//                                          [--also <another build's python dir>,...]
// Every page opens in a fresh tab, the sizes and builds in an order rotated
// round by round; a page that passes the timeout is reported as such.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { arg, median, rotated, tabs } from './browser_kit.mjs';
import { moduleDir, earlierModuleDir, pythonKitDir } from '../tests/browser/lib/harness.mjs';

const rounds = Number(arg('rounds', 3));
const timeout = Number(arg('timeout', 90)) * 1000;
const sizes = arg('sizes', '1000,3000,10000,30000,100000').split(',').map(Number);
const MODULE = 'korvanth.cpython-311-x86_64-linux-gnu.so';
const also = arg('also', '') ? arg('also', '').split(',') : [];
const builds = [['this build', moduleDir], ['earlier', earlierModuleDir('earlier')], ['earlier2', earlierModuleDir('earlier2')],
  ...also.map((d, k) => [`also ${k + 1}`, resolve(d)])].filter(([, d]) => existsSync(join(d, MODULE)));

const dir = mkdtempSync(join(tmpdir(), 'korv-bench-zoom-'));
const MAKE = `
import json, sys, catalog_kit, korvanth
n = int(sys.argv[1])
call, payload = catalog_kit.demo_call("sunburst", "zoomable")
page = korvanth._korv_call(call, json.dumps(catalog_kit.grown(payload, n, distinct=True)))
sys.stdout.write(page)
`;
function makePage([side, pyDir], n) {
  const html = execFileSync('/usr/bin/python3', ['-c', MAKE, String(n)], {
    encoding: 'utf8', maxBuffer: 512 << 20, env: { ...process.env, PYTHONPATH: [pyDir, pythonKitDir].join(':') } });
  const file = join(dir, `zoom-${n}-${side.replace(/\W+/g, '_')}.html`);
  writeFileSync(file, html);
  return { side, file, bytes: Buffer.byteLength(html) };
}

// A point of the widest drawn ring that zooms (or band of rings under a
// pixel), where it is the topmost element.
function zoomTarget() {
  let best = null, width = 0;
  for (const p of document.querySelectorAll('path[data-idx][cursor="pointer"], path.zk-sb-band')) {
    if (!p.getAttribute('d')) continue;
    const r = p.getBoundingClientRect();
    if (r.width * r.height > width) { width = r.width * r.height; best = p; }
  }
  if (!best) return null;
  const r = best.getBoundingClientRect();
  for (let i = 1; i < 32; ++i) {
    for (let j = 1; j < 32; ++j) {
      const x = Math.round(r.left + (r.width * i) / 32), y = Math.round(r.top + (r.height * j) / 32);
      if (document.elementFromPoint(x, y) === best) return { x, y };
    }
  }
  return null;
}

// The rings drawn whole.
const drawn = () => [...document.querySelectorAll('path[data-idx]')].filter((p) => p.getAttribute('d')).length;

// Times every frame callback of the page's scripts: window.__cb holds the
// longest and the sum, in ms, since the last reset.
function timeCallbacks() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__cb = { longest: 0, sum: 0, count: 0 };
  window.requestAnimationFrame = (f) => raf((t) => {
    const s = performance.now();
    try { f(t); } finally {
      const d = performance.now() - s, c = window.__cb;
      c.longest = Math.max(c.longest, d); c.sum += d; c.count += 1;
    }
  });
}

// Frame times from now for `ms` milliseconds.
function frames(ms) {
  return new Promise((done) => {
    const start = performance.now(), at = [start];
    const step = (t) => { at.push(t); if (t - start < ms) requestAnimationFrame(step); else done(at); };
    requestAnimationFrame(step);
  });
}

const browser = await tabs(timeout, { width: 900, height: 900 });
const once = (p) => browser.once(async (page, step) => {
  await page.addInitScript(timeCallbacks);
  await step(page.goto(pathToFileURL(p.file).href, { waitUntil: 'load', timeout: 0 }), 'load');
  const load = await step(page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd), 'load time');
  const answer = await step(page.evaluate(() => performance.now()), 'first answer');
  const at = await step(page.evaluate(zoomTarget), 'a ring to click');
  if (!at) throw new Error('no ring that zooms is drawn');
  const before = await step(page.evaluate(drawn), 'the rings drawn');
  await step(page.mouse.move(at.x, at.y), 'pointer move');
  await step(page.evaluate(() => { window.__cb = { longest: 0, sum: 0, count: 0 }; }), 'reset');
  const t = Date.now();
  await step(page.mouse.down(), 'click');
  await step(page.mouse.up(), 'click');
  await step(page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r()))), 'answer to the click');
  const click = Date.now() - t;
  const seen = await step(page.evaluate(frames, 900), 'the zoom');
  let longest = 0;
  for (let k = 1; k < seen.length; ++k) longest = Math.max(longest, seen[k] - seen[k - 1]);
  // the zoom draws other rings whole than before
  const after = await step(page.evaluate(drawn), 'the rings drawn');
  const cb = await step(page.evaluate(() => window.__cb), 'frame script times');
  if (after === before) throw new Error(`the zoom drew as many rings whole as before (${after})`);
  return { load, answer, click, longest, frames: seen.length - 1, script: cb.longest, scriptFrames: cb.count };
});

const ms = (v) => (v === undefined ? '-' : v.toFixed(0)).padStart(7);
console.log(`load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores; ${rounds} rounds, timeout ${timeout / 1000} s; medians in ms`);
also.forEach((d, k) => console.log(`also ${k + 1}: ${d}`));
const { pages, got } = await rotated(sizes.flatMap((n) => builds.map((b) => [b, n])), ([b, n]) => ({ ...makePage(b, n), n }), rounds,
  (p) => once(p));
pages.forEach((p, i) => {
  const head = `${String(p.n).padStart(7)} rings  ${(p.side || '').padEnd(10)}`;
  if (p.unmade) {
    console.log(`${head} no page: ${p.unmade}`);
    return;
  }
  const ok = got[i].filter((g) => !g.failed);
  const mb = `${(p.bytes / 1e6).toFixed(2).padStart(6)} MB`;
  if (!ok.length) {
    console.log(`${head} ${mb}  ${got[i][0].failed}`);
    return;
  }
  const script = median(ok.map((g) => g.script));
  console.log(`${head} ${mb}  load ${ms(median(ok.map((g) => g.load)))}  answers ${ms(median(ok.map((g) => g.answer)))}` +
    `  click ${ms(median(ok.map((g) => g.click)))}  zoom: ${String(median(ok.map((g) => g.frames))).padStart(3)} frames, ` +
    `longest ${ms(median(ok.map((g) => g.longest)))}; its script's longest frame ${script.toFixed(1).padStart(6)} ms ` +
    `(${(script / (p.n / 1000)).toFixed(3)} ms per 1000 rings)` +
    (ok.length < got[i].length ? `  (${got[i].length - ok.length} of ${got[i].length} opens failed: ${got[i].find((g) => g.failed).failed})` : ''));
});
console.log(`load average ${loadavg()[0].toFixed(1)} at the end`);
await browser.close();
rmSync(dir, { recursive: true, force: true });
