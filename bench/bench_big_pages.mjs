// Pages of many marks in headless Chromium, korvanth's beside plotly's page of
// the same data (plotly with include_plotlyjs=True): bar and scatter of
// 10,000, 30,000 and 100,000 marks; pie, funnel, treemap, sunburst and icicle
// of 100,000 items.
//
// Run by hand (after `npm ci` in tests/browser):
//   node bench/bench_big_pages.mjs [--rounds 3] [--timeout 180] [--only bar,pie]
//                                  [--other <other build's python dir>]
// Every page opens in a fresh tab, in an order rotated round by round. Per
// open: the load event (ms after navigation start), the time the page first
// answers a trivial script call after it (on the page's own clock, so it
// counts from the same start), and how long one pointer move over the plot
// takes to be answered. A page that passes the timeout is reported as such.
// Each open checks that the page drew marks.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { arg, median, rotated, tabs } from './browser_kit.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const rounds = Number(arg('rounds', 3));
const timeout = Number(arg('timeout', 180)) * 1000;
const only = arg('only', '') ? arg('only', '').split(',') : null;
const other = arg('other', '') ? resolve(arg('other', '')) : null;

const CASES = [
  ['bar', 10000], ['bar', 30000], ['bar', 100000],
  ['scatter', 10000], ['scatter', 30000], ['scatter', 100000],
  ['pie', 100000], ['funnel', 100000], ['treemap', 100000], ['sunburst', 100000], ['icicle', 100000],
].filter(([family]) => !only || only.includes(family));

const dir = mkdtempSync(join(tmpdir(), 'korv-bench-big-'));
const kit = join(here, 'big_pages_kit.py');
function makePage(family, n, side, pythonDir) {
  const file = join(dir, `${family}-${n}-${side.replace(/\W+/g, '_')}.html`);
  const env = { ...process.env };
  if (pythonDir) env.PYTHONPATH = pythonDir;
  const said = JSON.parse(execFileSync('/usr/bin/python3', [kit, family, String(n),
    side.startsWith('korvanth') ? 'korvanth' : 'plotly', file], { encoding: 'utf8', env, maxBuffer: 64 << 20 }));
  return { side, file, ...said };
}

// Marks a page drew: korvanth's svg marks or the canvas pixels that differ
// from its background (its first pixel), plotly's points and slices.
function drawn() {
  const marks = document.querySelectorAll('svg [data-idx], .js-plotly-plot .point, .js-plotly-plot .slice').length;
  if (marks) return marks;
  let painted = 0;
  document.querySelectorAll('canvas').forEach((c) => {
    try {
      const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      for (let i = 4; i < px.length; i += 4)
        if (px[i] !== px[0] || px[i + 1] !== px[1] || px[i + 2] !== px[2] || px[i + 3] !== px[3]) painted += 1;
    } catch { /* a canvas of another context */ }
  });
  return painted ? `${painted} px` : 0;
}

const browser = await tabs(timeout);
const once = (file) => browser.once(async (page, step) => {
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout });
  const load = await step(page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventStart), 'load time');
  const answer = await step(page.evaluate(() => performance.now()), 'first answer');
  const box = await step(page.evaluate(() => {
    const el = document.querySelector('.js-plotly-plot .nsewdrag, .js-plotly-plot .main-svg, svg, canvas');
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }), 'plot box');
  const t = Date.now();
  await step(page.mouse.move(box.x, box.y), 'pointer move');
  await step(page.mouse.move(box.x + 3, box.y + 2), 'pointer move');
  await step(page.evaluate(() => 1), 'answer after the pointer');
  const input = Date.now() - t;
  const marks = await step(page.evaluate(drawn), 'mark count');
  if (!marks) throw new Error(`${file}: nothing drawn`);
  return { load, answer, input, marks };
});

const ms = (v) => (v === undefined ? '-' : v.toFixed(0)).padStart(7);
const started = loadavg()[0];
console.log(`load average ${started.toFixed(1)} on ${cpus().length} cores; ${rounds} rounds, timeout ${timeout / 1000} s; medians in ms`);
for (const [family, n] of CASES) {
  const sides = [['korvanth', join(here, '..', 'build', 'python')]];
  if (other) sides.push(['korvanth (other)', other]);
  sides.push(['plotly', null]);
  const { pages, got } = await rotated(sides, ([side, d]) => makePage(family, n, side, d), rounds, (p) => once(p.file));
  console.log(`${family} of ${n}`);
  pages.forEach((p, i) => {
    if (p.unmade) {
      console.log(`  ${p.side.padEnd(17)} no page: ${p.unmade}`);
      return;
    }
    const ok = got[i].filter((g) => !g.failed);
    const head = `  ${p.side.padEnd(17)} ${(p.bytes / 1e6).toFixed(1).padStart(6)} MB, written in ${p.seconds.toFixed(2)} s`;
    if (!ok.length) {
      console.log(`${head}: ${got[i][0].failed}`);
      return;
    }
    const fails = got[i].length - ok.length;
    console.log(`${head}  load ${ms(median(ok.map((g) => g.load)))}  answers ${ms(median(ok.map((g) => g.answer)))}` +
      `  pointer ${ms(median(ok.map((g) => g.input)))}  marks ${ok[0].marks}` + (fails ? `  (${fails} of ${got[i].length} opens failed)` : ''));
    for (const line of p.stderr) console.log(`    stderr: ${line}`);
  });
  for (const p of pages) if (!p.unmade) rmSync(p.file, { force: true });
}
console.log(`load average ${loadavg()[0].toFixed(1)} at the end`);
await browser.close();
rmSync(dir, { recursive: true, force: true });
