// A long series name or axis title is written once in the page and read by
// every card: hovering each mark shows the card it shows with a short name,
// with the long name in its place.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, settle, assertNoErrors, haveModule, moduleDir, haveEarlierModule, earlierModuleDir,
  pythonJsonIn } from '../lib/harness.mjs';

// Each module file the build made: the current one and the earlier build's two.
const BUILDS = [['current', moduleDir], ...['earlier', 'earlier2'].filter((w) => haveEarlierModule(w))
  .map((w) => [w, earlierModuleDir(w)])];

// Past the length at which a page shares its texts, with markup characters.
const long = (s) => (s + ' <b>&"\'é ').padEnd(300, '-');

const DUMBBELL = { title: 'Change', labels: ['North', 'South <&>', 'East'], start: [20, 35, 15], end: [60, null, 38] };
const WEB = { title: 'Services', labels: ['api', 'auth', 'db', 'cache'], categories: ['core', 'core', 'data', 'edge'],
  x: [120, 300, 45, 800], y: [3.2, 7.5, 5.1, 2.4], sizes: [10, 40, 25, 60] };

// [name, call, payload, names the page shows in its cards, the names made long]
const CASES = [];
// Barbell plates name no series: their cards stay as they were.
for (const v of ['basic', 'arrow', 'delta', 'barbell', 'glow', 'dotted', 'ranked']) {
  const names = { series_name_start: 'Before', series_name_end: 'After' };
  CASES.push([`dumbbell/${v} both`, 'dumbbell', { ...DUMBBELL, variant: v, ...names }, names, Object.keys(names)]);
}
CASES.push(['dumbbell/basic end only', 'dumbbell', { ...DUMBBELL, series_name_start: 'Before', series_name_end: 'After' },
  { series_name_start: 'Before', series_name_end: 'After' }, ['series_name_end']]);
CASES.push(['dumbbell/basic sorted, slots given for a part', 'dumbbell',
  { ...DUMBBELL, sort_order: 'desc', series_name_start: 'Before', series_name_end: 'After',
    hover_json: JSON.stringify([{ title: 'given', kv: [['k', 'v']] }]) },
  { series_name_start: 'Before', series_name_end: 'After' }, ['series_name_start', 'series_name_end']]);
for (const v of ['scatter', 'radial']) {
  const names = { x_label: 'Latency', y_label: 'Load', z_label: 'Calls' };
  CASES.push([`plot_web/${v} all`, 'plot_web', { ...WEB, variant: v, ...names }, names, Object.keys(names)]);
  CASES.push([`plot_web/${v} x only`, 'plot_web', { ...WEB, variant: v, ...names }, names, ['x_label']]);
}

// Past a thousand marks a page takes its still script: the same cards.
const many = (n, f) => Array.from({ length: n }, (_, i) => f(i));
CASES.push(['dumbbell/basic of 600 rows', 'dumbbell',
  { title: 'Change', labels: many(600, (i) => `R${i}`), start: many(600, (i) => i % 40), end: many(600, (i) => (i * 7) % 50),
    series_name_start: 'Before', series_name_end: 'After' },
  { series_name_start: 'Before', series_name_end: 'After' }, ['series_name_start', 'series_name_end']]);
CASES.push(['plot_web/scatter of 1100 points', 'plot_web',
  { title: 'Services', labels: many(1100, (i) => `s${i}`), categories: many(1100, (i) => ['a', 'b', 'c'][i % 3]),
    x: many(1100, (i) => 1 + (i * 37) % 500), y: many(1100, (i) => (i * 13) % 97), sizes: many(1100, (i) => i % 60),
    x_label: 'Latency', y_label: 'Load', z_label: 'Calls' },
  { x_label: 'Latency', y_label: 'Load', z_label: 'Calls' }, ['x_label', 'y_label', 'z_label']]);

function makePages(dir) {
  const calls = {};
  for (const [name, call, payload, , longKeys] of CASES) {
    const grown = { ...payload };
    for (const k of longKeys) grown[k] = long(payload[k]);
    calls[name] = [call, payload, grown];
  }
  return pythonJsonIn(dir, `
import json, sys, korvanth
calls = json.loads(sys.stdin.read())
print(json.dumps({k: [korvanth._korv_call(c, json.dumps(a)), korvanth._korv_call(c, json.dumps(b))]
                  for k, (c, a, b) in calls.items()}))
`, JSON.stringify(calls));
}

// The card's markup at every mark, by data-idx.
async function cards(browser, html) {
  const { page, errors, close } = await openPage(browser, { html, viewport: { width: 1500, height: 700 } });
  await settle(page);
  const ids = await page.evaluate(() => [...new Set([...document.querySelectorAll('svg [data-idx]')]
    .map((e) => e.getAttribute('data-idx')))]);
  const out = {};
  // Some fifty marks spread over the page are enough to read its cards.
  const step = Math.max(1, Math.floor(ids.length / 50));
  for (const i of ids.filter((_, k) => k % step === 0)) {
    // The card is drawn from the mark's slot as the pointer reaches it.
    out[i] = await page.evaluate((k) => {
      const el = document.querySelector(`svg [data-idx="${k}"]`);
      const b = el.getBoundingClientRect();
      const at = { clientX: b.left + b.width / 2, clientY: b.top + b.height / 2, bubbles: true };
      el.dispatchEvent(new MouseEvent('mouseover', at));
      const wrap = el.closest('svg').parentNode;
      const hit = document.elementsFromPoint(at.clientX, at.clientY);
      if (!hit.includes(el)) return null;
      wrap.dispatchEvent(new MouseEvent('mousemove', at));
      const t = document.getElementById('zk-tip');
      return t && t.classList.contains('zk-vis') ? t.innerHTML : null;
    }, i);
  }
  assertNoErrors(errors);
  await close();
  return out;
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = Object.fromEntries(BUILDS.map(([w, dir]) => [w, makePages(dir)]));
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('each card reads as with a short name, the long one in its place', { skip: !haveModule }, async () => {
  for (const [build] of BUILDS) for (const [label, , , names, longKeys] of CASES) {
    const name = `${build} ${label}`;
    const [shortPage, longPage] = pages[build][label];
    const before = await cards(browser, shortPage);
    const after = await cards(browser, longPage);
    assert.deepEqual(Object.keys(after), Object.keys(before), name);
    let shown = 0;
    for (const [i, card] of Object.entries(before)) {
      if (card === null) continue;
      let want = card;
      for (const k of longKeys) {
        const html = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/\u00a0/g, '&nbsp;');
        want = want.split(html(names[k])).join(html(long(names[k])));
      }
      assert.equal(after[i], want, `${name} mark ${i}`);
      shown += 1;
    }
    assert.ok(shown >= 3, `${name}: cards shown`);
  }
});
