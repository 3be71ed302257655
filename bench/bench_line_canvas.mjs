// A line of 100,000 random values in headless Chromium: time to the load
// event and time of one pan (press, a 40 px move, release, until two frames
// are painted),
// korvanth's canvas page against plotly's page of the same data, and
// against another build of korvanth when one is named.
//
// Run by hand (after `npm ci` in tests/browser):
//   node bench/bench_line_canvas.mjs [other build's python dir] [rounds]
// Every page opens in a fresh tab, in an order rotated round by round; each
// load and pan is checked to have drawn the line.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const { launch } = await import(pathToFileURL(join(here, '..', 'tests', 'browser', 'lib', 'harness.mjs')).href);

const N = 100000;
const other = process.argv[2] ? resolve(process.argv[2]) : null;
const rounds = Number(process.argv[3] || 3);
const pans = 3;

// The values travel on stdin so that every page draws the same numbers.
const values = (() => {
  let s = 12345;  // a fixed linear congruential sequence in [0, 1)
  return Array.from({ length: N }, () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648));
})();
const korvPage = (dir) => execFileSync('/usr/bin/python3', ['-c',
  'import json, sys, korvanth; v = json.load(sys.stdin); sys.stdout.write(korvanth._korv_call("line", json.dumps({"values": v})))'],
{ input: JSON.stringify(values), encoding: 'utf8', maxBuffer: 256 << 20, env: { ...process.env, PYTHONPATH: dir } });
const plotlyPage = () => execFileSync('/usr/bin/python3', ['-c',
  'import json, sys, plotly.graph_objects as go; v = json.load(sys.stdin)\n' +
  'f = go.Figure(go.Scatter(y=v, mode="lines")); f.update_layout(dragmode="pan", width=900, height=480)\n' +
  'sys.stdout.write(f.to_html(include_plotlyjs=True, full_html=True))'],
{ input: JSON.stringify(values), encoding: 'utf8', maxBuffer: 256 << 20 });

const dir = mkdtempSync(join(tmpdir(), 'korv-bench-line-'));
const pages = [['korvanth', korvPage(join(here, '..', 'build', 'python'))]];
if (other) pages.push(['korvanth (other build)', korvPage(other)]);
pages.push(['plotly', plotlyPage()]);
const files = pages.map(([name, html], i) => {
  const f = join(dir, `page${i}.html`);
  writeFileSync(f, html);
  return [name, f, html.length];
});

// Counts the canvas strokes' segments, to check that a page drew.
const countSegments = () => {
  const lineTo = CanvasRenderingContext2D.prototype.lineTo;
  window.__segs = 0;
  CanvasRenderingContext2D.prototype.lineTo = function (...a) { window.__segs += 1; return lineTo.apply(this, a); };
};
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));

async function once(browser, file) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  await page.addInitScript(countSegments);
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 600000 });
  const load = await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventStart);
  const drew = await page.evaluate(() => {
    const p = document.querySelector('.js-plotly-plot .scatterlayer path.js-line');
    return p ? (p.getAttribute('d') || '').length > 0 : window.__segs > 0;
  });
  if (!drew) throw new Error(`${file}: nothing drawn`);
  const box = await page.evaluate(() => {
    const el = document.querySelector('.js-plotly-plot .nsewdrag') || document.querySelector('canvas');
    const r = el.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  // One pan step: press, move 40 px, release, two frames painted.
  const state = () => page.evaluate(() => [window.__segs,
    (document.querySelector('.js-plotly-plot .scatterlayer path.js-line') || {}).outerHTML || '']);
  const times = [];
  for (let k = 0; k < pans; ++k) {
    const before = await state();
    const t = performance.now();
    await page.mouse.move(box.x, box.y);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, box.y);
    await page.mouse.up();
    await page.evaluate(frames);
    times.push(performance.now() - t);
    const after = await state();
    if (after[0] === before[0] && after[1] === before[1]) throw new Error(`${file}: the pan drew nothing`);
  }
  await context.close();
  return { load, pan: times.reduce((a, b) => a + b, 0) / times.length };
}

const browser = await launch();
const got = files.map(() => ({ load: [], pan: [] }));
for (let r = 0; r < rounds; ++r) {
  for (let j = 0; j < files.length; ++j) {
    const i = (r + j) % files.length;
    const { load, pan } = await once(browser, files[i][1]);
    got[i].load.push(load);
    got[i].pan.push(pan);
  }
}
await browser.close();
rmSync(dir, { recursive: true, force: true });

const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores; ${N} values, ${rounds} rounds, ` +
  `${pans} pan steps per load; medians in ms`);
files.forEach(([name, , size], i) => {
  console.log(`  ${name.padEnd(24)} page ${(size / 1e6).toFixed(2)} MB  load ${median(got[i].load).toFixed(0).padStart(7)}` +
    `  pan ${median(got[i].pan).toFixed(0).padStart(6)}`);
});
