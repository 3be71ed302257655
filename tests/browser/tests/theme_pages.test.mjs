// A themed page answers its reader about as soon as its default page: a
// catalog row grown to 10^4 distinct items (catalog_kit.grown) under a theme
// word loads, draws its marks and answers a click at the plot within 3 x
// what its default page takes, and 3 s (every mark through a filter of its
// own once held the tab 13-30 s, or for good); the seconds grow with the
// machine's own lag, measured on a catalog page in the same browser, so that
// a loaded machine does not fail it. In CI: the rows the stalls
// were found on, the rows of a few large marks at the size where they cover
// the plot, the rows the deluxe and prism words draw their own way, and
// a sample of the catalog by a fixed seed, each under a couple of theme
// words drawn by the same seed. KORV_THEME_SWEEP=all sweeps every row under
// every word (bench/bench_theme_pages.mjs prints the times of that sweep);
// KORV_THEME_SWEEP=covering the rows of large marks under every word.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { haveModule, moduleDir, pythonKitDir } from '../lib/harness.mjs';
import { tabs } from '../lib/tabs.mjs';
import { timeOpen, waited } from '../lib/page_times.mjs';

const ITEMS = 10000;
const WHOLE = process.env.KORV_THEME_SWEEP === 'all';
const COVERING_WORDS = process.env.KORV_THEME_SWEEP === 'covering';
const TIMEOUT = 90000;
// the bound: a small factor of the default page, and a few seconds
const bound = (plain, lag) => 3 * waited(plain) + 3000 + 10 * lag;

// Rows a theme word held for seconds or for good (their default pages
// answered in 75-690 ms).
const NAMED = ['bar/basic', 'area/spline', 'candlestick/basic', 'heatmap/cluster', 'heatmap/annotated', 'gantt/basic',
  'dumbbell/basic', 'funnel/grouped', 'bubble/labeled'];
// Rows of a few large marks, each timed at the size where its marks cover the
// plot (a theme's filters on each of them once held the tab 6-43 s, and a
// group each of 1,000 ridges and their names 5-6 s): the size in items,
// where it is not ITEMS.
const COVERING = { 'radar/stacked': ITEMS, 'parcats/basic': ITEMS, 'ridgeline/rug': 1000, 'stackplot/basic': 2700 };
// Rows the deluxe and prism words draw with renderers of their own.
const STYLED = { 'bar/horizontal': ['deluxe', 'prism'], 'histogram/basic': ['deluxe'], 'bubble/basic': ['deluxe', 'prism'],
  'parallel/basic': ['deluxe'] };
const SAMPLED = 8;
const WORDS_A_ROW = 2;
const SEED = 102;

// Rows the sweep leaves out, and why.
const SKIP = {};

const kit = join(pythonKitDir, 'theme_pages_kit.py');
const py = (args, input) => JSON.parse(execFileSync('/usr/bin/python3', [kit, ...args], {
  input, encoding: 'utf8', maxBuffer: 64 << 20, env: { ...process.env, PYTHONPATH: [moduleDir, pythonKitDir].join(':') },
}));

// A fixed sequence in [0, 1).
function draws(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// {row: [words]} the sweep opens.
function plan(rows, words) {
  const open = rows.filter((r) => !(r in SKIP) && !(r.split('/')[0] in SKIP));
  if (WHOLE) return Object.fromEntries(open.map((r) => [r, words]));
  const next = draws(SEED);
  const pick = (list, n) => {
    const a = [...list];
    for (let i = a.length - 1; i > 0; i--) {
      const j = Math.floor(next() * (i + 1));
      [a[i], a[j]] = [a[j], a[i]];
    }
    return a.slice(0, n);
  };
  const out = {};
  const add = (row, ws) => { out[row] = [...new Set([...(out[row] || []), ...ws])]; };
  for (const row of NAMED) add(row, pick(words, WORDS_A_ROW));
  for (const row of Object.keys(COVERING)) add(row, COVERING_WORDS ? words : pick(words, WORDS_A_ROW));
  for (const [row, ws] of Object.entries(STYLED)) add(row, ws);
  for (const row of pick(open.filter((r) => !(r in out)), SAMPLED)) add(row, pick(words, WORDS_A_ROW));
  return out;
}

let dir;
let rows = [];
let words = [];
before(() => {
  if (!haveModule) return;
  dir = mkdtempSync(join(tmpdir(), 'korv-theme-pages-'));
  rows = py(['rows']);
  words = py(['words']);
});
after(() => { if (dir) rmSync(dir, { recursive: true, force: true }); });

test('the sweep\'s tables name catalog rows and theme words', { skip: !haveModule }, () => {
  const families = new Set(rows.map((r) => r.split('/')[0]));
  assert.deepEqual([...NAMED, ...Object.keys(COVERING), ...Object.keys(STYLED)].filter((r) => !rows.includes(r)), []);
  assert.deepEqual(Object.keys(SKIP).filter((k) => !rows.includes(k) && !families.has(k)), []);
  assert.deepEqual(Object.values(STYLED).flat().filter((w) => !words.includes(w)), []);
});

test(`a themed page of ${ITEMS} items answers within 3 x its default page's time and 3 s`,
  { skip: !haveModule, timeout: WHOLE ? 24 * 3600000 : 1800000 }, async () => {
    const todo = Object.entries(plan(rows, words));
    const planned = todo.reduce((n, [, ws]) => n + ws.length, 0);
    const faults = [];
    let opened = 0;
    const worker = async (w) => {
      const browser = await tabs(TIMEOUT);
      const time = (p) => browser.once((page, step) => timeOpen(page, pathToFileURL(p.file).href, step, TIMEOUT));
      // the machine's lag: the slowest load of three catalog pages
      const sub = join(dir, `w${w}`);
      mkdirSync(sub, { recursive: true });
      const [small] = py([], JSON.stringify({ family: 'bar', variant: 'basic', items: 1, words: ['none'], dir: sub }));
      let lag = 0;
      for (let k = 0; k < 3; ++k) lag = Math.max(lag, (await time(small)).load || TIMEOUT);
      try {
        while (todo.length) {
          const [row, ws] = todo.shift();
          const [family, variant] = row.split('/');
          const items = COVERING[row] || ITEMS;
          const pages = py([], JSON.stringify({ family, variant, items, words: ['none', ...ws], dir: sub }));
          const unmade = pages.filter((p) => p.error);
          assert.deepEqual(unmade.map((p) => `${row} ${p.word}: ${p.error}`), []);
          // the default page, then each themed one; one that passes its
          // bound is timed again beside its default page (a loaded machine
          // may hold any page a while), and the better of each kept
          let plain = await time(pages[0]);
          for (const p of pages.slice(1)) {
            let t = await time(p);
            opened += 1;
            if (!plain.failed && (t.failed || waited(t) > bound(plain, lag))) {
              const again = await time(pages[0]);
              if (!again.failed && (plain.failed || waited(again) < waited(plain))) plain = again;
              const retry = await time(p);
              if (!retry.failed && (t.failed || waited(retry) < waited(t))) t = retry;
            }
            const said = (x) => (x.failed ? x.failed : `waits ${(waited(x) / 1000).toFixed(1)} s (load ` +
              `${(x.load / 1000).toFixed(1)} s, answers ${(x.answer / 1000).toFixed(1)} s after, a click ` +
              `${(x.click / 1000).toFixed(1)} s)`);
            if (plain.failed) faults.push(`${row}: the default page: ${plain.failed}`);
            else if (t.failed || !t.marks || waited(t) > bound(plain, lag)) {
              faults.push(`${row} ${p.word}: ${t.marks === 0 ? 'no marks drawn' : said(t)}; its default page ${said(plain)}` +
                ` (bound ${(bound(plain, lag) / 1000).toFixed(1)} s)`);
            }
            rmSync(p.file, { force: true });
          }
          rmSync(pages[0].file, { force: true });
        }
      } finally {
        await browser.close();
      }
    };
    await Promise.all([0, 1].map(worker));
    assert.equal(opened, planned);
    assert.deepEqual([...new Set(faults)], []);
  });
