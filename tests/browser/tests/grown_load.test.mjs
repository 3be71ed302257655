// Catalog rows grown to ten thousand distinct items (catalog_kit.grown)
// open on the default page as a reader opens them: each loads and answers a
// click at the middle of its plot within a few seconds of its navigation
// (more on a machine whose small pages are slow: the bound grows with a
// small page's own answer in the same browser), raises no script error, and
// stays within what a browser draws in a few seconds (past that a page draws
// on a canvas or cuts what it holds, and says so). Swept here: every
// STRIDE-th row of the catalog and the rows the tables below name, in this
// build and, for the named rows the earlier build has, its first file (its
// second is the same objects). The whole catalog, in any build, is
// bench/bench_grown_load.mjs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { haveModule, haveEarlierModule, moduleDir, earlierModuleDir, pythonJsonIn } from '../lib/harness.mjs';
import { PAGE_MOST, CATALOG_ROWS_PY, answerBound, lagOf, openAndClick, setUpGrown, shownRight } from '../lib/grown_load.mjs';

const ITEMS = 10000;
const STRIDE = 16;
// Each page's own limit: past it a page counts as not answering.
const TIMEOUT = 45000;

// Rows swept every run, with what they did at 10^4 items.
const NAMED = {
  'facet/basic': '47 MB of facets: no load in 30 s',
  'facet/faceted_histogram': '35 MB of facets: no load in 30 s',
  'facet/faceted_lineplot': '52 MB of facets: no load in 30 s',
  'facet/many_facets': '35 MB of facets: no load in 30 s',
  'facet/multiple_conditional_kde': '37 MB of facets: no load in 30 s',
  'facet/three_variable_histogram': '32 MB of facets: no load in 30 s',
  'kde/levels': '35 MB of density maps: loaded after 17 s',
  'kde/contour': '35 MB of density maps: loaded after 20 s',
  'plot_web/radial': '58 MB of threads and cards: no load in 30 s',
  'plot_web/scatter': '16 MB, 12 MB of it card markup the same in every card',
  'venn/exclusive': '9 MB of 10,000 masks and 160,000 uses: no load in 45 s',
  'sunburst/zoomable': 'every frame redid every ring: no load in 45 s',
};

// Rows that still fail a check ('answer': no answer, or one past the bound;
// 'size', 'errors', and on
// the named rows, which draw less than they are given, 'shown': every mark
// inside its svg and a card for a mark under the pointer), with
// why; a tabled row that passes the check fails the test until it is taken
// out of the table (a slow row that answers in time is said, not failed).
const KNOWN = {
  // each of 10,000 stars draws its three halos through a blur filter of its
  // own: 30,000 filter passes a frame (the halos given once to a group each
  // would draw them in three)
  'wordcloud/cosmos': { checks: ['answer'], why: '30,000 blurred halos: answers after 19 s to none in 45 s' },
};


let browser, pages = [], small, sample = [], done;
before(async () => {
  if (!haveModule) return;
  const rows = pythonJsonIn(moduleDir, CATALOG_ROWS_PY);
  sample = rows.filter((_, i) => i % STRIDE === 0);
  const builds = [['current', moduleDir, [...new Set([...sample, ...Object.keys(NAMED), ...Object.keys(KNOWN)])]]];
  if (haveEarlierModule('earlier')) builds.push(['earlier', earlierModuleDir('earlier'), Object.keys(NAMED)]);
  ({ pages, small, browser, close: done } = await setUpGrown('korv-grown-load-', builds, { items: ITEMS, timeout: TIMEOUT }));
});
after(async () => {
  if (done) await done();
});

test(`catalog rows grown to ${ITEMS} items load and answer a click within seconds, within the page bound`,
  { skip: !haveModule, timeout: 1800000 }, async (t) => {
    const rows = new Set(pythonJsonIn(moduleDir, CATALOG_ROWS_PY));
    assert.deepEqual(Object.keys(NAMED).filter((r) => !rows.has(r)), [], 'named rows are catalog rows');
    assert.deepEqual(Object.keys(KNOWN).filter((r) => !rows.has(r)), [], 'tabled rows are catalog rows');
    assert.ok(sample.length >= rows.size / STRIDE - 1, `${sample.length} rows sampled`);
    const lag = await lagOf(browser, small);
    const bound = answerBound(lag);
    const faults = [];
    for (const p of pages) {
      const at = `${p.build} ${p.row}`;
      if (p.error) {
        faults.push({ row: p.row, check: 'answer', said: `${at}: no page: ${p.error.trim().split('\n').pop()}` });
        continue;
      }
      if (p.bytes > PAGE_MOST)
        faults.push({ row: p.row, check: 'size', said: `${at}: ${(p.bytes / 1e6).toFixed(1)} MB (bound ${(PAGE_MOST / 1e6).toFixed(1)} MB)` });
      const got = await openAndClick(browser, p.file, NAMED[p.row] ? shownRight : null);
      rmSync(p.file, { force: true });
      if (got.failed) {
        faults.push({ row: p.row, check: 'answer', said: `${at}: ${got.failed}` });
        continue;
      }
      if (got.click > bound)
        faults.push({ row: p.row, check: 'answer', said: `${at}: answered the click ${got.click.toFixed(0)} ms after its navigation (bound ${bound.toFixed(0)} ms)` });
      if (got.errors.length) faults.push({ row: p.row, check: 'errors', said: `${at}: ${got.errors[0]}` });
      const shown = got.also;
      if (shown && (shown.outside || (shown.marks && !shown.card)))
        faults.push({ row: p.row, check: 'shown', said: `${at}: ${shown.outside} of ${shown.marks} marks outside their svg; ` +
          `card ${JSON.stringify(shown.card)} for the mark labelled ${JSON.stringify(shown.label)}` });
    }
    const open = faults.filter((f) => !KNOWN[f.row]?.checks.includes(f.check)).map((f) => f.said);
    const builds = [...new Set(pages.map((p) => p.build))];
    t.diagnostic(builds.map((b) => `${b}: ${pages.filter((p) => p.build === b).length} pages`).join(', ') +
      `; ${faults.length} faults, ${faults.length - open.length} of them tabled; bound ${bound.toFixed(0)} ms`);
    assert.deepEqual(open, [], `small page answered in ${lag.toFixed(0)} ms`);
    const swept = new Set(pages.map((p) => p.row));
    const passed = Object.entries(KNOWN).flatMap(([row, k]) => k.checks
      .filter((c) => swept.has(row) && !faults.some((f) => f.row === row && f.check === c))
      .map((c) => `${row} ${c}`));
    // A tabled slow row that answered in time is said, not failed: a page
    // near its bound answers by turns in and past it with the machine's load.
    const answered = passed.filter((m) => m.endsWith(' answer'));
    if (answered.length) t.diagnostic(`tabled slow rows that answered in time: ${answered.join(', ')}`);
    assert.deepEqual(passed.filter((m) => !m.endsWith(' answer')), [], 'tabled faults that no longer show');
  });
