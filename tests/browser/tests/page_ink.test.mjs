// The page ink script on a background the caller chose: it picks, for each
// text in a listed ink, the ink the rule gives on what is drawn under the
// text's centre (every filled shape before the text, topmost first), and it
// does so in time linear in texts + shapes, so a large page answers about as
// soon after load as on the default background.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, haveModule, haveEarlierModule, pythonJsonIn, moduleDir, earlierModuleDir } from '../lib/harness.mjs';
import { recordTasks, afterInk } from '../lib/after_load.mjs';

const DARK = '#111827';
const CALL = /zkPageInk\(\[([^\]]*)\]\);/;
const SCRIPT = /<script>function zkPageInk\(U\)\{.*?<\/script>/s;

// The inks of a page's svg texts as the rule reads them, one text at a time,
// with every filled shape before it: the plain reading the script's grid must
// agree with. `stride` checks every stride-th listed text only.
function referenceInks([U, stride]) {
  const rgb = (s) => {
    let m = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(s || '');
    if (m) return [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16), 1];
    m = /rgba?\(([^)]*)\)/.exec(s || '');
    if (!m) return null;
    const p = m[1].split(/[\s,/]+/).map(parseFloat);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  };
  const lin = (v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  const lum = (c) => 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2]);
  const con = (a, b) => { const x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
  const alpha = (e) => { let a = 1; for (; e && e.nodeType === 1; e = e.parentElement) a *= parseFloat(getComputedStyle(e).opacity); return a; };
  const d = rgb(getComputedStyle(document.body).backgroundColor);
  const page = d && d[3] >= 0.5 ? d : [255, 255, 255];
  const out = {};
  let seen = 0;
  [...document.querySelectorAll('svg text')].forEach((t, i) => {
    const f = (t.getAttribute('fill') || '').toLowerCase();
    if (!U.includes(f) || seen++ % stride) return;
    let svg = t.ownerSVGElement;
    while (svg && svg.ownerSVGElement) svg = svg.ownerSVGElement;
    const b = t.getBBox(), m = t.getScreenCTM();
    if (!svg || !m) return;
    const p = new DOMPoint(b.x + b.width / 2, b.y + b.height / 2).matrixTransform(m);
    const under = [];
    const shapes = svg.querySelectorAll('rect,circle,ellipse,path,polygon');
    for (let k = shapes.length - 1; k >= 0; k--) {
      const s = shapes[k];
      if (!(s.compareDocumentPosition(t) & Node.DOCUMENT_POSITION_FOLLOWING)) continue;
      if (s.closest('defs,clipPath,mask,pattern,marker,symbol')) continue;
      const cs = getComputedStyle(s);
      if (cs.display === 'none' || cs.visibility !== 'visible') continue;
      const c = rgb(cs.fill);
      if (!c) continue;
      const a = c[3] * parseFloat(cs.fillOpacity) * alpha(s);
      if (!(a > 0.02)) continue;
      const sm = s.getScreenCTM();
      if (!sm) continue;
      const q = p.matrixTransform(sm.inverse());
      if (!s.isPointInFill(new DOMPoint(q.x, q.y))) continue;
      under.push([c, a]);
      if (a >= 0.999) break;
    }
    let bg = page.slice(0, 3);
    for (let j = under.length - 1; j >= 0; j--) bg = [0, 1, 2].map((n) => under[j][1] * under[j][0][n] + (1 - under[j][1]) * bg[n]);
    out[i] = con(bg, rgb(f)) >= 3 ? f : con(bg, [26, 32, 44]) >= con(bg, [255, 255, 255]) ? '#1a202c' : '#ffffff';
  });
  return out;
}

const fillsOf = () => [...document.querySelectorAll('svg text')].map((t) => t.getAttribute('fill'));

// A page scrolled to and fro every few milliseconds from its load event
// until its inks are written; window.__scrolled counts the scrolls.
function scrolling() {
  window.__scrolled = 0;
  addEventListener('load', () => {
    const id = setInterval(() => { scrollTo((window.__scrolled % 5) * 30, (window.__scrolled % 7) * 40); window.__scrolled++; }, 2);
    setTimeout(() => (window.zkPageInked || Promise.resolve()).then(() => clearInterval(id)), 0);
  });
}

// Opens a page and gives the svg texts' fills once its scripts have run, how
// long after the load event the page answered at first and had its inks
// drawn, and the longest task after the load event.
async function open(html, { off = false, scroll = false } = {}) {
  const context = await browser.newContext({ viewport: scroll ? { width: 300, height: 200 } : { width: 1000, height: 700 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(recordTasks);
  if (scroll) await page.addInitScript(scrolling);
  // from a file: a page set as content has no load timing of its own
  const file = join(dir, `page${++opened}.html`);
  writeFileSync(file, off ? html.replace(CALL, '') : html);
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 300000 });
  rmSync(file);
  const { answer, inked, longest } = await page.evaluate(afterInk);
  const scrolled = scroll ? await page.evaluate(() => window.__scrolled) : 0;
  return { page, context, errors, fills: await page.evaluate(fillsOf), wait: answer, inked, longest, scrolled };
}

// The script's inks on a page against the rule's plain reading on the same
// page with the script taken out; how many texts the script changed.
async function checkInks(name, html, stride = 1, { scroll = false } = {}) {
  const call = CALL.exec(html);
  assert.ok(call, `${name}: the page carries no ink script`);
  const U = call[1].split(',').map((s) => s.replace(/'/g, ''));
  const run = await open(html, { scroll });
  assert.deepEqual(run.errors, [], `${name}: script errors`);
  if (scroll) assert.ok(run.scrolled > 1, `${name}: the page scrolled ${run.scrolled} times while its inks were read`);
  await run.context.close();
  const plain = await open(html, { off: true });
  const want = await plain.page.evaluate(referenceInks, [U, stride]);
  await plain.context.close();
  const differ = Object.entries(want).filter(([i, f]) => run.fills[i] !== f)
    .map(([i, f]) => `text ${i}: ${run.fills[i]} where the rule reads ${f}`);
  assert.deepEqual(differ.slice(0, 8), [], `${name}: ${differ.length} of ${Object.keys(want).length} texts differ`);
  return Object.entries(want).filter(([i]) => plain.fills[i] !== run.fills[i]).length;
}

let browser, dir, opened = 0;
before(async () => {
  if (!haveModule) return;
  dir = mkdtempSync(join(tmpdir(), 'korv-page-ink-'));
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A page of the given svg body on the dark background, the ink script
// written by the background edit itself; the texts are in listed inks.
const SET_BG = `
import json, sys, korvanth
body = sys.stdin.read()
page = ('<!DOCTYPE html><html><head><meta charset="utf-8"><style>.zk-bg{fill:#ffffff}</style></head><body>'
        '<svg xmlns="http://www.w3.org/2000/svg" width="600" height="400" viewBox="0 0 600 400">'
        + body + '</svg></body></html>')
print(json.dumps(korvanth._korv_call("set_bg", json.dumps({"html": page, "color": "${DARK}"}))))
`;
const T = (id, x, y, fill = '#475569') => `<text id="${id}" x="${x}" y="${y}" font-size="12" text-anchor="middle" fill="${fill}">Ab</text>`;

// Texts on what a dark page draws under them, and the ink each takes.
const FIXTURE = [
  ['on the page', T('page', 40, 30), '#ffffff'],
  ['on a light card', '<rect x="60" y="10" width="80" height="40" fill="#f8fafc"/>' + T('card', 100, 34, '#334155'), '#334155'],
  ['a dark shape drawn after the text does not count',
    '<rect x="150" y="10" width="80" height="40" fill="#f8fafc"/>' + T('after', 190, 34, '#334155') +
    '<rect x="150" y="10" width="80" height="40" fill="#111827" opacity="0.5"/>', '#334155'],
  ['a light shape at half opacity in a half-opaque group',
    '<g opacity="0.5"><rect x="240" y="10" width="80" height="40" fill="#ffffff" opacity="0.5"/></g>' + T('faint', 280, 34), '#ffffff'],
  ['a light card under an unfilled outline and a faint veil',
    '<rect x="330" y="10" width="80" height="40" fill="#e2e8f0"/><rect x="330" y="10" width="80" height="40" fill="#000" fill-opacity="0.01"/>' +
    '<rect x="330" y="10" width="80" height="40" fill="none" stroke="#000"/>' + T('veiled', 370, 34, '#475569'), '#475569'],
  ['a light card turned onto the text', '<g transform="rotate(45 480 30)"><rect x="470" y="-30" width="20" height="120" fill="#ffffff"/></g>' +
    T('turned', 480, 34, '#475569'), '#475569'],
  ['a light circle whose box holds the text but not its disc',
    '<circle cx="60" cy="110" r="40" fill="#ffffff"/>' + T('corner', 27, 81, '#475569'), '#ffffff'],
  ['a light ring with the text in its hole',
    '<path fill-rule="evenodd" fill="#ffffff" d="M120 70h80v80h-80z M140 90h40v40h-40z"/>' + T('hole', 160, 114, '#475569'), '#ffffff'],
  ['light shapes in defs and display:none',
    '<defs><rect id="d" x="220" y="70" width="80" height="80" fill="#ffffff"/></defs><rect x="220" y="70" width="80" height="80" fill="#ffffff" style="display:none"/>' +
    T('hidden', 260, 114, '#475569'), '#ffffff'],
  ['a light card of an inner svg', '<svg x="320" y="70" width="100" height="80"><rect width="100" height="80" fill="#ffffff"/></svg>' +
    T('inner', 370, 114, '#475569'), '#475569'],
  ['a light band across the whole svg', '<rect x="430" y="300" width="80" height="80" fill="#1e293b"/>' +
    '<rect x="-50" y="320" width="700" height="40" fill="#ffffff"/>' + T('band', 470, 344), '#475569'],
  ['an unfilled link a theme glows, bulging round the text',
    '<g class="zk-t-glow"><path fill="none" stroke="#636efa" style="filter:drop-shadow(0 0 2px #fff)" d="M20 190Q60 290 100 190"/></g>' +
    T('glow', 60, 210), '#ffffff'],
];

// Many shapes of every size, some turned, some faint, and texts among them
// (a fixed sequence): every text's ink as the plain reading gives it. With
// `moved`, some shapes and texts are also moved by what is not their own
// transform attribute: a turned group, a style rule, an inline style, an
// entry animation that has finished where it moved them, and some shapes
// take their size from a style rule; the rest lie in their parent's
// coordinates, as their attributes say.
const MOVED = '<style>.mv{transform:translate(40px,-25px) rotate(8deg)}@keyframes zk-mv{to{transform:translate(-35px,20px)}}' +
  '.an{animation:zk-mv .2s forwards}.gm{width:45px;height:35px;r:22px}</style>';
const MOVES = ['', ' class="mv"', ' style="transform:translate(25px,30px)"', ' class="an"', ' class="gm"'];
function crowd(n, texts, moved = false) {
  let s = 7;
  const r = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const fills = ['#ffffff', '#f1f5f9', '#111827', '#1e293b', '#94a3b8', '#fde725', '#440154'];
  const inks = ['#64748b', '#475569', '#94a3b8', '#cbd5e1', '#1e293b'];
  let body = moved ? MOVED : '';
  let group = false;
  for (let i = 0; i < n; i++) {
    if (moved && i % 50 === 0) {
      body += group ? '</g>' : `<g transform="rotate(${Math.floor(r() * 40) - 20} 300 200) translate(${(r() * 40 - 20).toFixed(1)} 0)">`;
      group = !group;
    }
    const move = moved ? MOVES[Math.floor(r() * MOVES.length)] : '';
    const big = r() < 0.02, w = big ? 100 + r() * 500 : 2 + r() * 30, h = big ? 100 + r() * 400 : 2 + r() * 30;
    const x = r() * 600 - w / 2, y = r() * 400 - h / 2, f = fills[Math.floor(r() * fills.length)];
    const op = r() < 0.3 ? ` fill-opacity="${(0.1 + r() * 0.8).toFixed(2)}"` : '';
    const turn = r() < 0.1 ? ` transform="rotate(${Math.floor(r() * 90)} ${x.toFixed(1)} ${y.toFixed(1)})"` : '';
    body += r() < 0.3
      ? `<circle cx="${x.toFixed(1)}" cy="${y.toFixed(1)}" r="${(w / 2).toFixed(1)}" fill="${f}"${op}${turn}${move}/>`
      : `<rect x="${x.toFixed(1)}" y="${y.toFixed(1)}" width="${w.toFixed(1)}" height="${h.toFixed(1)}" fill="${f}"${op}${turn}${move}/>`;
    if (i % Math.ceil(n / texts) === 0) {
      const t = T(`t${i}`, (r() * 600).toFixed(1), (r() * 400).toFixed(1), inks[Math.floor(r() * inks.length)]);
      body += moved && r() < 0.3 ? t.replace('<text ', `<text${MOVES[1 + Math.floor(r() * 3)]} `) : t;
    }
  }
  return body + (group ? '</g>' : '');
}

test('each text takes the ink of what is drawn under it', { skip: !haveModule }, async () => {
  const html = pythonJsonIn(moduleDir, SET_BG, FIXTURE.map(([, body]) => body).join(''));
  const run = await open(html);
  const got = await run.page.evaluate(() => Object.fromEntries([...document.querySelectorAll('text[id]')]
    .map((t) => [t.id, t.getAttribute('fill')])));
  await run.context.close();
  assert.deepEqual(run.errors, []);
  const ids = FIXTURE.map(([, body]) => /<text id="(\w+)"/.exec(body)[1]);
  assert.deepEqual(FIXTURE.map(([name], i) => `${name}: ${got[ids[i]]}`), FIXTURE.map(([name, , ink]) => `${name}: ${ink}`));
  assert.equal(await checkInks('fixture', html), FIXTURE.filter(([, body, ink]) => !body.includes(`fill="${ink}">Ab`)).length);
});

test('on a crowd of shapes the script picks the inks of the plain reading', { skip: !haveModule }, async () => {
  // [shapes, texts, moved, checked every stride-th text, scrolled while read]
  for (const [n, texts, moved, stride = 1, scroll = false] of [
    [40, 40], [3000, 400], [3000, 400, true],
    // read in many slices, the page scrolled between them
    [20000, 4000, false, 20, true], [20000, 4000, true, 20, true],
  ]) {
    const name = `crowd of ${n}${moved ? ', moved' : ''}${scroll ? ', scrolled' : ''}`;
    const html = pythonJsonIn(moduleDir, SET_BG, crowd(n, texts, moved));
    assert.ok(await checkInks(name, html, stride, { scroll }) > 0, `${name}: no text changed ink`);
  }
});

// Catalog pages grown to many marks, on the dark background and the default
// one: in the current build, through a Chart's background and in the
// earlier build's two files (which write the same script).
const LARGE = [
  { name: 'heatmap of 150 x 150 cells', family: 'heatmap', variant: 'basic', items: 22500 },
  { name: 'sankey of 500 nodes', family: 'sankey', variant: 'basic', items: 500 },
  { name: 'dumbbell of 1,000 rows', family: 'dumbbell', variant: 'basic', items: 1000 },
  { name: 'horizontal waterfall of 1,000 steps', family: 'waterfall', variant: 'horizontal', items: 1000 },
  { name: 'word cloud network of 1,000 words', family: 'wordcloud', variant: 'network', items: 1000 },
  { name: 'heatmap of 100 x 100 cells, Chart.background', family: 'heatmap', variant: 'basic', items: 10000, chart: true },
  { name: 'heatmap of 100 x 100 cells, earlier file', family: 'heatmap', variant: 'basic', items: 10000, build: 'earlier' },
  { name: 'heatmap of 100 x 100 cells, earlier second file', family: 'heatmap', variant: 'basic', items: 10000, build: 'earlier2' },
];
const MAKE_LARGE = `
import json, sys, catalog_kit, korvanth
a = json.loads(sys.stdin.read())
call, payload = catalog_kit.demo_call(a["family"], a["variant"])
payload = catalog_kit.grown(payload, a["items"], distinct=True)
plain = korvanth._korv_call(call, json.dumps(payload))
if a.get("chart"):
    dark = korvanth.Chart(plain).background("${DARK}").html
else:
    dark = korvanth._korv_call(call, json.dumps(dict(payload, background="${DARK}")))
print(json.dumps([plain, dark]))
`;

test('a large page on a dark background answers about as soon after load as on the default one', { skip: !haveModule }, async () => {
  let script = null;
  for (const row of LARGE) {
    if (row.build && !haveEarlierModule(row.build)) continue;
    const [plain, dark] = pythonJsonIn(row.build ? earlierModuleDir(row.build) : moduleDir, MAKE_LARGE, JSON.stringify(row));
    const own = SCRIPT.exec(dark);
    assert.ok(own, `${row.name}: no ink script on the dark page`);
    script ??= own[0].replace(CALL, '');
    assert.equal(own[0].replace(CALL, ''), script, `${row.name}: another ink script`);
    const base = await open(plain);
    await base.context.close();
    const run = await open(dark);
    await run.context.close();
    assert.deepEqual(run.errors, [], `${row.name}: script errors`);
    // the page answers between the script's slices about as soon as on the
    // default background, no task holds it much longer, and the inks are
    // drawn soon after (a 100 x 100 heatmap once held its tab 11 to 15 s,
    // the 1,000 rows 43 s; the whole script in one task, 0.3 to 2 s)
    const most = Math.max(base.longest, base.wait);
    const said = `${row.name}: answers ${run.wait.toFixed(0)} ms after load, inks drawn at ${run.inked.toFixed(0)} ms, ` +
      `longest task ${run.longest.toFixed(0)} ms (default background: answers ${base.wait.toFixed(0)} ms, ` +
      `longest task ${base.longest.toFixed(0)} ms)`;
    assert.ok(run.wait < 2 * base.wait + 1000, said);
    assert.ok(run.longest < 2 * most + 1000, said);
    assert.ok(run.inked < 3 * most + 2000, said);
    // and the inks are those of the plain reading (every 25th text: the
    // reading walks every shape for each)
    await checkInks(row.name, dark, 25);
  }
});

// The texts whose centre lies on a data mark drawn through a theme's filter:
// the page wrote their ink for the mark as the theme shows it, which the
// script cannot read from the mark's fill.
function onThemedMarks() {
  // a mark through the theme's filter: its own, or its group's where the
  // page has too many marks to filter one by one
  const marks = [...document.querySelectorAll('[class*="zk-t-"] svg [data-idx]')]
    .filter((s) => s.isPointInFill && (getComputedStyle(s).filter !== 'none' || s.closest('g.zk-tf,g.zk-tfb')));
  const out = [];
  [...document.querySelectorAll('svg text')].forEach((t, i) => {
    const b = t.getBBox(), m = t.getScreenCTM();
    if (!m || !(t.textContent || '').trim()) return;
    const p = new DOMPoint(b.x + b.width / 2, b.y + b.height / 2).matrixTransform(m);
    const on = marks.some((s) => {
      const sm = s.getScreenCTM();
      if (!sm || !(s.compareDocumentPosition(t) & Node.DOCUMENT_POSITION_FOLLOWING)) return false;
      const q = p.matrixTransform(sm.inverse());
      return s.isPointInFill(new DOMPoint(q.x, q.y));
    });
    if (on) out.push(i);
  });
  return out;
}

// Pages a theme word restyles, on the dark background, with texts on their
// light marks (the value in each wide diverging bar): every theme word the
// catalog lists; grown past a few hundred marks, whose groups take the
// theme's filters.
const THEMED = [{ family: 'bar', variant: 'diverging' },
  { family: 'bar', variant: 'diverging', items: 500, extra: { width: 1400, height: 4000 } }];
const MAKE_THEMED = `
import json, sys, catalog_kit, korvanth
a = json.loads(sys.stdin.read())
t = json.loads(korvanth._chart_themes_json())
call, payload = catalog_kit.demo_call(a["family"], a["variant"])
if a.get("items"):
    payload = dict(catalog_kit.grown(payload, a["items"], distinct=True), **a["extra"])
print(json.dumps({r["key"]: korvanth._korv_call(call, json.dumps(dict(payload, background="${DARK}", theme=r["key"])))
                  for r in t["themes"] if r["key"] != t["default"]}))
`;

test('a text on a mark a theme recolours keeps the ink its page wrote for it', { skip: !haveModule }, async () => {
  for (const row of THEMED) {
    const pages = pythonJsonIn(moduleDir, MAKE_THEMED, JSON.stringify(row));
    for (const [word, html] of Object.entries(pages)) {
      const name = `${row.family}/${row.variant}${row.items ? ` of ${row.items}` : ''} ${word}`;
      if (!CALL.test(html)) continue;  // no ink the dark page replaces
      const run = await open(html);
      const on = await run.page.evaluate(onThemedMarks);
      await run.context.close();
      assert.deepEqual(run.errors, [], `${name}: script errors`);
      assert.ok(on.length > 0, `${name}: no text on a themed mark`);
      const plain = await open(html, { off: true });
      await plain.context.close();
      const moved = on.filter((i) => run.fills[i] !== plain.fills[i])
        .map((i) => `text ${i}: ${plain.fills[i]} inked ${run.fills[i]}`);
      assert.deepEqual(moved, [], name);
    }
  }
});
