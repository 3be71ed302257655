// Catalog rows whose page holds its marks on a canvas, grown far (10^5 and
// 10^6 distinct, spread items, as the far growth sweep grows them) in both
// builds: each such page that passes the page bound or draws a 3D scene
// fires its load event, then answers a click at the middle of its plot,
// each within seconds (the bounds grow with a small page's own answer in
// the same browser), and raises no script error.
//
// Which rows draw on a canvas is read from their pages: in CI, every row of
// each build is drawn at 10^5 items and every STRIDE-th canvas row (from an
// offset KORV_SWEEP_SEED moves, each build and size from an offset of its
// own) is opened at 10^5, and at 10^6 where its page is still a canvas
// page past the bound or a scene; KORV_SWEEP_WHOLE=1 draws every row at
// both sizes and opens every page the rule takes. The figures of every such
// page, by hand: node bench/bench_grown_load.mjs --far --items 1000000.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, mkdirSync, mkdtempSync, openSync, readSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { haveModule, haveEarlierModule, moduleDir, earlierModuleDir, pythonJsonIn } from '../lib/harness.mjs';
import { CATALOG_ROWS_PY, PAGE_MOST, SMALL_PAGE_PY, openAndClick, lagOf, writeGrown } from '../lib/grown_load.mjs';
import { tabs } from '../lib/tabs.mjs';

const WHOLE = process.env.KORV_SWEEP_WHOLE === '1';
const SEED = Number(process.env.KORV_SWEEP_SEED || 0);
const SIZES = [100000, 1000000];
const STRIDE = { 100000: WHOLE ? 1 : 3, 1000000: WHOLE ? 1 : 5 };
// Each page's own limit: past it a page counts as not answering.
const TIMEOUT = 90000;
// Seconds a page may take to fire its load event, and then to answer the
// click, on a machine whose small page answers in `lag` ms.
const loadBound = (lag) => 10000 + 10 * lag;
const answerBound = (lag) => 10000 + 10 * lag;

// Rows the sweep does not open, with why.
const SKIP = {};

// Pages that still fail a check ('load', 'answer', 'errors'), keyed
// "family/variant items build", with why. Strict: a tabled fault that no
// longer shows fails the test until it is taken out.
const KNOWN = {};

const builds = haveModule ? [['current', moduleDir]] : [];
if (haveModule && haveEarlierModule('earlier')) builds.push(['earlier', earlierModuleDir('earlier')]);

// Whether a page file draws a 3D scene: its container opens the page.
function isScene(file) {
  const fd = openSync(file, 'r');
  const head = Buffer.alloc(16384);
  const n = readSync(fd, head, 0, head.length, 0);
  closeSync(fd);
  return head.subarray(0, n).toString('utf8').includes('class="c3w"');
}

const dir = haveModule ? mkdtempSync(join(tmpdir(), 'korv-canvas-far-')) : null;
after(() => { if (dir) rmSync(dir, { recursive: true, force: true }); });

let browser = null, lag = 0;
async function ready() {
  if (browser) return;
  const small = join(dir, 'small.html');
  writeFileSync(small, pythonJsonIn(moduleDir, SMALL_PAGE_PY));
  browser = await tabs(TIMEOUT);
  lag = await lagOf(browser, small);
}
after(async () => { if (browser) await browser.close(); });

// The canvas rows of each build at 10^5 items, for the CI share at 10^6.
const canvasRows = {};

for (const items of SIZES) {
  test(`canvas pages grown to ${items} items load and answer a click within seconds`,
    { skip: !haveModule, timeout: 3600000 }, async (t) => {
      const faults = [], opened = [];
      for (const [b, [build, pyDir]] of builds.entries()) {
        const catalog = pythonJsonIn(pyDir, CATALOG_ROWS_PY);
        assert.deepEqual(Object.keys(SKIP).filter((r) => !catalog.includes(r)), [], 'skipped rows are catalog rows');
        const stride = STRIDE[items], at = (SEED + b * Math.floor(stride / 2) + (items > SIZES[0] ? 1 : 0)) % stride;
        // (at 10^6 in CI, the canvas rows 10^5 found, where that size ran)
        const known = !WHOLE && items > SIZES[0] ? canvasRows[build] : null;
        const rows = known ? known.filter((_, i) => i % stride === at) : catalog.filter((r) => !SKIP[r]);
        const out = join(dir, `${build}-${items}`);
        mkdirSync(out);
        const made = writeGrown(out, { rows, items, pyDir, spread: true, canvasOnly: true });
        const taken = [];
        for (const [row, p] of Object.entries(made)) {
          if (p.error) {
            faults.push({ key: `${row} ${items} ${build}`, check: 'load', said: `${build} ${row}: no page: ${p.error.trim().split('\n').pop()}` });
            continue;
          }
          if (!p.canvas) continue;
          if (items === SIZES[0]) (canvasRows[build] ||= []).push(row);
          if (p.bytes > PAGE_MOST || isScene(p.file)) taken.push([row, p]);
          else rmSync(p.file, { force: true });
        }
        const share = WHOLE || known ? taken : taken.filter((_, i) => i % stride === at);
        for (const [, p] of taken) if (!share.some(([, q]) => q === p)) rmSync(p.file, { force: true });
        await ready();
        for (const [row, p] of share) {
          const key = `${row} ${items} ${build}`;
          const got = await openAndClick(browser, p.file);
          rmSync(p.file, { force: true });
          opened.push(`${key} (${(p.bytes / 1e6).toFixed(1)} MB${got.failed ? '' : `: ${(got.load / 1000).toFixed(1)} s, ` +
            `${((got.click - got.load) / 1000).toFixed(1)} s`})`);
          if (got.failed) {
            faults.push({ key, check: 'load', said: `${key}: ${got.failed}` });
            continue;
          }
          if (got.load > loadBound(lag))
            faults.push({ key, check: 'load', said: `${key}: its load event ended ${(got.load / 1000).toFixed(1)} s after its navigation (bound ${(loadBound(lag) / 1000).toFixed(1)} s)` });
          if (got.click - got.load > answerBound(lag))
            faults.push({ key, check: 'answer', said: `${key}: answered the click ${((got.click - got.load) / 1000).toFixed(1)} s after its load (bound ${(answerBound(lag) / 1000).toFixed(1)} s)` });
          if (got.errors.length) faults.push({ key, check: 'errors', said: `${key}: ${got.errors[0]}` });
        }
      }
      t.diagnostic(`${opened.length} pages, small page ${lag.toFixed(0)} ms: ${opened.join('; ')}`);
      if (WHOLE || items === SIZES[0]) assert.ok(opened.length >= builds.length, `${opened.length} pages opened`);
      assert.deepEqual(faults.filter((f) => !KNOWN[f.key]?.checks.includes(f.check)).map((f) => f.said), []);
      const swept = new Set(opened.map((o) => o.split(' (')[0]));
      const passed = Object.entries(KNOWN).flatMap(([key, k]) => k.checks
        .filter((c) => swept.has(key) && !faults.some((f) => f.key === key && f.check === c)).map((c) => `${key} ${c}`));
      assert.deepEqual(passed, [], 'tabled faults that no longer show');
    });
}
