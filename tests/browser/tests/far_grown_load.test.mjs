// Catalog rows grown to a hundred thousand distinct items (catalog_kit.grown),
// past where most pages draw less than they are given: each loads and
// answers a click at the middle of its plot within a few seconds of its
// navigation (the bound grows with a small page's own answer in the same
// browser) and raises no script error. Swept here: every STRIDE-th row of
// each build, from an offset KORV_SWEEP_SEED moves (the builds from offsets
// of their own); KORV_SWEEP_WHOLE=1 takes every row. The whole catalog at
// any size is `node bench/bench_grown_load.mjs --items 100000`. (The pages'
// bytes against their budget are tests/python/test_far_growth.py's.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { haveModule, haveEarlierModule, moduleDir, earlierModuleDir, pythonJsonIn } from '../lib/harness.mjs';
import { CATALOG_ROWS_PY, answerBound, lagOf, openAndClick, setUpGrown } from '../lib/grown_load.mjs';

const ITEMS = 100000;
const WHOLE = process.env.KORV_SWEEP_WHOLE === '1';
const STRIDE = WHOLE ? 1 : 48;
const SEED = Number(process.env.KORV_SWEEP_SEED || 0);
// Each page's own limit: past it a page counts as not answering.
const TIMEOUT = 45000;

// Rows that still fail a check ('answer', 'errors'), with why. Strict: a
// tabled row that passes fails the test until it is taken out.
const KNOWN = {};


let browser, pages = [], small, done;
before(async () => {
  if (!haveModule) return;
  const builds = [['current', moduleDir]];
  if (haveEarlierModule('earlier')) builds.push(['earlier', earlierModuleDir('earlier')]);
  const want = builds.map(([build, pyDir], b) => {
    const at = (SEED + b * Math.floor(STRIDE / 2)) % STRIDE;
    return [build, pyDir, pythonJsonIn(pyDir, CATALOG_ROWS_PY).filter((_, i) => i % STRIDE === at)];
  });
  ({ pages, small, browser, close: done } = await setUpGrown('korv-far-grown-', want, { items: ITEMS, timeout: TIMEOUT }));
});
after(async () => {
  if (done) await done();
});

test(`a share of the catalog grown to ${ITEMS} items loads and answers a click within seconds`,
  { skip: !haveModule, timeout: 1800000 }, async (t) => {
    assert.ok(pages.length >= 2, `${pages.length} pages`);
    const bound = answerBound(await lagOf(browser, small));
    const faults = [];
    for (const p of pages) {
      const at = `${p.build} ${p.row}`;
      if (p.error) {
        faults.push({ key: at, check: 'answer', said: `${at}: no page: ${p.error.trim().split('\n').pop()}` });
        continue;
      }
      const got = await openAndClick(browser, p.file);
      rmSync(p.file, { force: true });
      if (got.failed) faults.push({ key: at, check: 'answer', said: `${at}: ${got.failed}` });
      else if (got.click > bound)
        faults.push({ key: at, check: 'answer', said: `${at}: answered the click ${got.click.toFixed(0)} ms after its navigation (bound ${bound.toFixed(0)} ms)` });
      if (!got.failed && got.errors.length) faults.push({ key: at, check: 'errors', said: `${at}: ${got.errors[0]}` });
    }
    t.diagnostic(`${pages.length} pages (${pages.map((p) => `${p.build} ${p.row}`).join(', ')}); bound ${bound.toFixed(0)} ms`);
    assert.deepEqual(faults.filter((f) => !KNOWN[f.key]?.checks.includes(f.check)).map((f) => f.said), []);
    const swept = new Set(pages.map((p) => `${p.build} ${p.row}`));
    const passed = Object.entries(KNOWN).flatMap(([key, k]) => k.checks
      .filter((c) => swept.has(key) && !faults.some((f) => f.key === key && f.check === c)).map((c) => `${key} ${c}`));
    assert.deepEqual(passed, [], 'tabled faults that no longer show');
  });
