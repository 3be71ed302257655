// Themed pages beside their default page in headless Chromium: every catalog
// row grown to 10^4 distinct items (catalog_kit.grown), drawn on its default
// page and under every theme word the catalog lists.
//
// Run by hand (after `npm ci` in tests/browser):
//   node bench/bench_theme_pages.mjs [--items 10000] [--only bar,heatmap/cluster] [--words deluxe,frost]
//                                    [--rounds 1] [--workers 3] [--timeout 60] [--python <python dir>]
//                                    [--other <python dir>] [--out table.tsv]
// Each row's pages open in fresh tabs, in an order rotated row by row and
// round by round, several rows at once (one browser a worker); a page that
// passes the timeout is reported as such. Per page: the load event (ms after
// navigation start), the first answer after it once the entry motion and
// ink script have run, the answer to a click at the plot, and what a reader
// waits in all (the three added). A themed page is over where it waits more
// than 3 x its default page + 3 s, the bound of the browser sweep
// (tests/browser/tests/theme_pages.test.mjs). Each open checks that the page
// drew marks. With --other, the same rows of another build (its python dir)
// are timed beside them.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir, loadavg, cpus } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { arg, median, tabs } from './browser_kit.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { timeOpen, waited } = await import(pathToFileURL(join(here, '..', 'tests', 'browser', 'lib', 'page_times.mjs')).href);
const items = Number(arg('items', 10000));
const rounds = Number(arg('rounds', 1));
const workers = Number(arg('workers', 3));
const timeout = Number(arg('timeout', 60)) * 1000;
const only = arg('only', '') ? arg('only', '').split(',') : null;
const other = arg('other', '') ? resolve(arg('other', '')) : null;
const out = arg('out', '');
const current = resolve(arg('python', join(here, '..', 'build', 'python')));
const kit = join(here, '..', 'tests', 'python', 'theme_pages_kit.py');
const env = (dir) => ({ ...process.env, PYTHONPATH: [dir, join(here, '..', 'tests', 'python')].join(':') });
const py = (dir, args, input) => JSON.parse(execFileSync('/usr/bin/python3', [kit, ...args],
  { input, encoding: 'utf8', env: env(dir), maxBuffer: 64 << 20 }));

// the bound of the sweep: a small factor of the default page and a few seconds
export const over = (themed, plain) => waited(themed) > 3 * waited(plain) + 3000;

const words = arg('words', '') ? arg('words', '').split(',') : py(current, ['words']);
const rows = py(current, ['rows']).filter((r) => !only || only.includes(r) || only.includes(r.split('/')[0]));
const builds = [['', current], ...(other ? [[' (other)', other]] : [])];
const dir = mkdtempSync(join(tmpdir(), 'korv-bench-themes-'));

const ms = (v) => (v === undefined ? '-' : (v / 1000).toFixed(1)).padStart(5);
const results = [];  // { row, build, word, ...times or failed }
let next = 0;
async function worker(w) {
  const browser = await tabs(timeout);
  try {
    while (next < rows.length * builds.length) {
      const k = next++;
      const row = rows[k % rows.length];
      const [tag, pythonDir] = builds[Math.floor(k / rows.length)];
      const [family, variant] = row.split('/');
      const sub = join(dir, `w${w}`);
      mkdirSync(sub, { recursive: true });
      let pages;
      try {
        pages = py(pythonDir, [], JSON.stringify({ family, variant, items, words: ['none', ...words], dir: sub }));
      } catch (e) {
        pages = [{ word: 'none', error: String(e.stderr || e.message).trim().split('\n').pop() }];
      }
      const got = pages.map(() => []);
      for (let r = 0; r < rounds; ++r) {
        for (let j = 0; j < pages.length; ++j) {
          const i = (k + r + j) % pages.length;
          const p = pages[i];
          if (p.error) continue;
          got[i].push(await browser.once((page, step) => timeOpen(page, pathToFileURL(p.file).href, step, timeout)));
        }
      }
      pages.forEach((p, i) => {
        const ok = got[i].filter((g) => !g.failed && g.marks);
        const med = (key) => median(ok.map((g) => g[key]));
        const why = p.error || (got[i].find((g) => g.failed) || {}).failed || (got[i].length && !ok.length ? 'nothing drawn' : '');
        results.push(ok.length
          ? { row, build: tag, word: p.word, mb: p.bytes / 1e6, load: med('load'), answer: med('answer'), click: med('click'), longest: med('longest') }
          : { row, build: tag, word: p.word, mb: (p.bytes || 0) / 1e6, failed: why });
        if (p.file) rmSync(p.file, { force: true });
      });
      report(row, tag);
    }
  } finally {
    await browser.close();
  }
}

// One row's line: its default page, then each word's wait and how it
// stands to the default page's.
function report(row, tag) {
  const of = results.filter((r) => r.row === row && r.build === tag);
  const plain = of.find((r) => r.word === 'none');
  let line = `${(row + tag).padEnd(40)}`;
  line += plain && !plain.failed ? ` ${ms(plain.load)} ${ms(plain.answer)} ${ms(plain.click)} |` : ` ${String(plain ? plain.failed : 'unmade').slice(0, 22).padEnd(17)} |`;
  for (const word of words) {
    const t = of.find((r) => r.word === word);
    if (!t) line += '      -';
    else if (t.failed) line += '   FAIL';
    else line += `${ms(waited(t))}${plain && !plain.failed && over(t, plain) ? '!' : ' '} `;
  }
  console.log(line);
}

console.log(`load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores; ${rows.length} rows grown to ${items} items, ` +
  `${rounds} round(s), ${workers} workers, timeout ${timeout / 1000} s; seconds`);
console.log(`${'row'.padEnd(40)}  default: load answer click | waited under ${words.join(' ')} (! over 3 x default + 3 s)`);
await Promise.all(Array.from({ length: workers }, (_, w) => worker(w)));

// By word: pages, how many stall past 2 s more than their default page,
// how many are over the bound or fail, and the median of waited / default.
console.log(`\n${'word'.padEnd(12)}${'pages'.padStart(7)}${'+2 s'.padStart(7)}${'over'.padStart(7)}${'failed'.padStart(8)}${'median x'.padStart(10)}${'worst'.padStart(8)}  worst row`);
for (const [tag] of builds) {
  for (const word of words) {
    const pairs = results.filter((r) => r.build === tag && r.word === word).map((t) => [t, results.find((r) => r.build === tag && r.row === t.row && r.word === 'none')])
      .filter(([, p]) => p && !p.failed);
    const ok = pairs.filter(([t]) => !t.failed);
    const ratios = ok.map(([t, p]) => waited(t) / Math.max(waited(p), 1));
    const worst = ok.reduce((a, b) => (!a || waited(b[0]) - waited(b[1]) > waited(a[0]) - waited(a[1]) ? b : a), null);
    console.log(`${(word + tag).padEnd(12)}${String(pairs.length).padStart(7)}` +
      `${String(ok.filter(([t, p]) => waited(t) > waited(p) + 2000).length).padStart(7)}` +
      `${String(ok.filter(([t, p]) => over(t, p)).length).padStart(7)}${String(pairs.length - ok.length).padStart(8)}` +
      `${(ratios.length ? median(ratios) : 0).toFixed(2).padStart(10)}` +
      `${worst ? ms(waited(worst[0]) - waited(worst[1])).padStart(8) : '       -'}  ${worst ? worst[0].row : ''}`);
  }
}
if (out) {
  writeFileSync(out, ['row\tbuild\tword\tmb\tload\tanswer\tclick\tlongest\tfailed',
    ...results.map((r) => [r.row, r.build.trim(), r.word, r.mb?.toFixed(2), r.load, r.answer, r.click, r.longest, r.failed || '']
      .map((v) => (v === undefined ? '' : typeof v === 'number' ? v.toFixed(0) : v)).join('\t'))].join('\n') + '\n');
}
console.log(`load average ${loadavg()[0].toFixed(1)} at the end`);
rmSync(dir, { recursive: true, force: true });
