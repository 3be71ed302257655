// Every catalog row grown to many distinct items (10^4 unless told), opened
// in headless Chromium on the default page: how many MB the page is, when
// its load event ended, when it first answered and when it answered a click
// at the middle of its plot (ms on the page's clock from its navigation).
// Rows are marked where they pass the page bound or answer the click later
// than the load sweep's bound (a few seconds, grown with the machine's lag
// on a small page), or --slow seconds where given; the rows that pass the
// timeout are listed at the end.
//
// Run by hand (after `npm ci` in tests/browser):
//   node bench/bench_grown_load.mjs [--items 10000] [--rounds 1] [--timeout 45] [--slow <s>]
//                                   [--only kde,venn/exclusive] [--jobs 1] [--python <module dir>]
//                                   [--far]
// (--python build/earlier/python sweeps the earlier build.) With --jobs above
// 1, that many browsers open pages at once (quicker, and each time longer).
// With --far the rows grow as the far growth sweeps grow them (spread
// values) and only pages that hold a canvas are opened, as the canvas sweep
// (tests/browser/tests/canvas_far_load.test.mjs) opens them:
//   node bench/bench_grown_load.mjs --far --items 1000000 --timeout 120
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join, resolve } from 'node:path';
import { arg, median, tabs } from './browser_kit.mjs';
import { PAGE_MOST, answerBound, lagOf, writeGrown, openAndClick } from '../tests/browser/lib/grown_load.mjs';
import { moduleDir } from '../tests/browser/lib/harness.mjs';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

const items = Number(arg('items', 10000));
const rounds = Number(arg('rounds', 1));
const timeout = Number(arg('timeout', 45)) * 1000;
const jobs = Number(arg('jobs', 1));
const only = arg('only', '') ? arg('only', '').split(',') : null;
const pyDir = arg('python', '') ? resolve(arg('python', '')) : moduleDir;

const dir = mkdtempSync(join(tmpdir(), 'korv-bench-grown-'));
const t0 = Date.now();
const far = process.argv.includes('--far');
let pages = writeGrown(dir, { items, pyDir, spread: far, canvasOnly: far });
if (far) pages = Object.fromEntries(Object.entries(pages).filter(([, p]) => p.error || p.canvas));
if (only) pages = Object.fromEntries(Object.entries(pages).filter(([k]) => only.some((o) => k === o || k.startsWith(`${o}/`))));
const names = Object.keys(pages);
// the machine's lag, on the catalog's own bar page
const small = join(dir, 'small.html');
writeFileSync(small, execFileSync('/usr/bin/python3', ['-c', 'import json, catalog_kit, korvanth\n' +
  'call, payload = catalog_kit.demo_call("bar", "basic")\nprint(korvanth._korv_call(call, json.dumps(payload)))'],
{ encoding: 'utf8', env: { ...process.env, PYTHONPATH: [pyDir, join(import.meta.dirname, '..', 'tests', 'python')].join(':') } }));
const lagTab = await tabs(timeout);
const lag = await lagOf(lagTab, small);
await lagTab.close();
const slow = arg('slow', '') ? Number(arg('slow', '')) * 1000 : answerBound(lag);
console.log(`a small page answers in ${lag.toFixed(0)} ms: slow past ${(slow / 1000).toFixed(1)} s`);
console.log(`load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores; ${names.length} rows of ${items} items ` +
  `written in ${((Date.now() - t0) / 1000).toFixed(0)} s; ${rounds} rounds, ${jobs} at once, timeout ${timeout / 1000} s; ` +
  `bound ${(PAGE_MOST / 1e6).toFixed(1)} MB; medians in ms`);

const got = Object.fromEntries(names.map((n) => [n, []]));
for (let r = 0; r < rounds; ++r) {
  // rotated round by round; each worker takes the next row
  const order = names.map((_, i) => names[(i + r * 37) % names.length]);
  let next = 0;
  await Promise.all(Array.from({ length: jobs }, async () => {
    const browser = await tabs(timeout);
    while (next < order.length) {
      const name = order[next++];
      if (!pages[name].error) got[name].push(await openAndClick(browser, pages[name].file));
    }
    await browser.close();
  }));
}

const ms = (v) => (v === undefined ? '-' : v.toFixed(0)).padStart(7);
const failed = [], over = [], late = [];
for (const name of names) {
  const p = pages[name];
  if (p.error) {
    console.log(`${name.padEnd(42)} no page: ${p.error.trim().split('\n').pop()}`);
    failed.push(name);
    continue;
  }
  const ok = got[name].filter((g) => !g.failed);
  const mb = `${(p.bytes / 1e6).toFixed(2).padStart(7)} MB`;
  const big = p.bytes > PAGE_MOST;
  if (big) over.push(name);
  if (!ok.length) {
    console.log(`${name.padEnd(42)} ${mb}  ${got[name][0].failed}${big ? '  OVER' : ''}`);
    failed.push(name);
    continue;
  }
  const click = median(ok.map((g) => g.click));
  if (click > slow) late.push(name);
  const errors = [...new Set(ok.flatMap((g) => g.errors))];
  console.log(`${name.padEnd(42)} ${mb}  load ${ms(median(ok.map((g) => g.load)))}  answers ${ms(median(ok.map((g) => g.answer)))}` +
    `  click ${ms(click)}${big ? '  OVER' : ''}${click > slow ? '  SLOW' : ''}` +
    (ok.length < got[name].length ? `  (${got[name].length - ok.length} of ${got[name].length} opens failed)` : '') +
    (errors.length ? `  errors: ${errors.slice(0, 2).join(' | ')}` : ''));
  for (const line of (p.err || '').split('\n').filter(Boolean)) console.log(`    ${line.slice(0, 200)}`);
}
console.log(`\npast the page bound: ${over.join(', ') || 'none'}`);
console.log(`answered the click after ${(slow / 1000).toFixed(1)} s: ${late.join(', ') || 'none'}`);
console.log(`no answer within ${timeout / 1000} s or no page: ${failed.join(', ') || 'none'}`);
console.log(`load average ${loadavg()[0].toFixed(1)} at the end`);
rmSync(dir, { recursive: true, force: true });
