// The SVG a Chart exports holds what its page shows once the scripts have
// run. For every Chart method that takes no argument or one simple one, on
// one bar chart: the page is opened here, its drawn marks collected (the
// chart's elements with their boxes and paint, and what the page draws
// around the chart), and the exported SVG, opened on its own, must show the
// same marks. What a picture cannot hold (controls, endless animations, the
// frame around the chart) must be named on stderr, and nothing else. The
// export made without a browser, the page's own SVG, must name every method
// whose marks it lacks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { launch, haveModule, moduleDir } from '../lib/harness.mjs';

// The pages, one per distinct page (the names that give it), and the
// argument each one-argument method was given.
const PAGES = String.raw`
import json, korvanth
base = korvanth.Chart(korvanth._korv_call("bar", json.dumps({
    "title": "Life", "labels": ["Africa", "Americas", "Asia", "Europe", "Oceania"],
    "values": [48.9, 64.7, 60.1, 71.9, 74.3]})))
DOT = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="
VALUE = {"threshold": 60.0, "value": 60.0, "index": 2, "px": 14, "text": "note", "radius": 6, "factor": 1.25,
         "angle": 30, "degrees": 30, "dim": 0.3, "eps": 5.0, "margin": 3.0, "position": "top", "name": "Georgia",
         "color": "#ef4444", "url": DOT, "css": ".zk-ttl{fill:#ff0000}",
         "js": "document.querySelector('svg').insertAdjacentHTML('beforeend','<circle cx=\"40\" cy=\"40\" r=\"9\" fill=\"#ff0000\"/>')",
         "slots_json": json.dumps([{"title": "t", "kv": [["k", "v"]]}] * 5)}
WRITERS = {"save", "save_html", "write", "export_html", "save_svg", "write_svg", "export_svg", "svg_export",
           "export_png", "show", "svg", "to_svg", "as_svg", "get_svg", "doc", "html"}
# the documented alias groups, so that a page is known by all its names
docs = [d for d in json.loads(korvanth._docs_json()) if d["category"] == "chart_method"]
pages, names = {}, {}
for name in sorted(dir(korvanth.Chart)):
    if name.startswith("_") or name in WRITERS:
        continue
    sig = getattr(getattr(korvanth.Chart, name), "__text_signature__", None)
    if not sig:
        continue
    params = [p.strip() for p in sig.strip("()").split(",")[1:] if p.strip()]
    required = [p for p in params if "=" not in p]
    if len(required) > 1 or (required and required[0] not in VALUE):
        continue  # more than one argument, or one that is no simple value
    chart = None
    # the value for the name, else one of another kind the method reads
    for value in ([VALUE[required[0]], 6, 60.0, "6"] if required else [None]):
        try:
            chart = getattr(base, name)(*([value] if required else []))
            break
        except TypeError:
            continue
    if chart is None or chart.html == base.html:
        continue
    names.setdefault(chart.html, []).append(name)
out = {"base": base.html, "pages": {}}
for html, ns in sorted(names.items(), key=lambda kv: kv[1][0]):
    known = set(ns)
    for d in docs:
        group = {d["name"], *d["aliases"]}
        if group & set(ns):
            known |= group
    out["pages"][ns[0]] = {"html": html, "names": sorted(known)}
print(json.dumps(out))
`;

// Exports each page of stdin's {key: html} with the module, one at a time
// so that each call's stderr is its own; the environment chooses the
// browser (none for the page's own SVG).
const EXPORT = String.raw`
import json, os, sys, tempfile, korvanth
pages = json.load(sys.stdin)
out = {}
with tempfile.TemporaryDirectory() as d, tempfile.TemporaryFile() as err:
    keep = os.dup(2)
    for key, html in pages.items():
        path = os.path.join(d, "c.svg")
        err.seek(0); err.truncate()
        os.dup2(err.fileno(), 2)
        try:
            korvanth.Chart(html).export_svg(path)
        finally:
            os.dup2(keep, 2)
        err.seek(0)
        with open(path, encoding="utf-8") as f:
            out[key] = {"svg": f.read(), "err": err.read().decode()}
print(json.dumps(out))
`;

function python(code, input, env = {}) {
  return new Promise((resolve, reject) => {
    const p = spawn('/usr/bin/python3', ['-c', code], {
      env: { ...process.env, ...env, PYTHONPATH: moduleDir }, stdio: ['pipe', 'pipe', 'pipe'],
    });
    let out = '', err = '';
    p.stdout.on('data', (b) => { out += b; });
    p.stderr.on('data', (b) => { err += b; });
    p.on('close', (code) => (code === 0 ? resolve(JSON.parse(out)) : reject(new Error(err))));
    p.stdin.end(input || '');
  });
}

// Collects in the document what it draws: the chart svg's rendered
// elements, and what stands around it (texts, painted boxes, images), as
// boxes in the chart's own units, with their paint; the controls apart;
// what a picture could not hold (controls, endless animations, a frame
// styled around the chart).
function collect() {
  const NS = 'http://www.w3.org/2000/svg';
  const charts = [...document.querySelectorAll('svg')].filter((s) => !s.ownerSVGElement && s.getClientRects().length);
  const nested = document.documentElement.localName === 'svg' ? document.documentElement.querySelector('svg') : null;
  const chart = nested || charts[0];
  const inv = chart.getScreenCTM().inverse();
  const box = (r) => {
    const ps = [[r.left, r.top], [r.right, r.top], [r.left, r.bottom], [r.right, r.bottom]]
      .map(([x, y]) => new DOMPoint(x, y).matrixTransform(inv));
    const xs = ps.map((p) => p.x), ys = ps.map((p) => p.y);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)].map((v) => Math.round(v * 10) / 10);
  };
  const rgba = (c, a = 1) => {
    if (!c || c === 'none') return 'none';
    if (c.startsWith('url(')) return 'url';
    const m = /rgba?\(([^)]*)\)/.exec(c);
    if (!m) return c;
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    const al = (p.length > 3 ? p[3] : 1) * a;
    return al <= 0.004 ? 'none' : `${p[0]},${p[1]},${p[2]},${al.toFixed(2)}`;
  };
  const opacity = (el) => { let o = 1; for (let e = el; e && e.nodeType === 1; e = e.parentElement) o *= +getComputedStyle(e).opacity; return o; };
  const HIDDEN = 'defs,clipPath,mask,pattern,marker,symbol,linearGradient,radialGradient,filter';
  const marks = [];
  const LEAVES = new Set(['rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'path', 'text', 'image', 'use']);
  const svgs = nested ? [document.documentElement] : charts;
  for (const s of svgs) {
    for (const el of s.querySelectorAll('*')) {
      if (!LEAVES.has(el.localName) || el.closest(HIDDEN) || el.classList.contains('zk-page-bg')) continue;
      const c = getComputedStyle(el);
      if (!el.getClientRects().length || c.visibility !== 'visible') continue;
      const o = opacity(el);
      if (o < 0.004) continue;
      marks.push({ kind: el.localName, text: el.localName === 'text' ? el.textContent.replace(/\s+/g, ' ').trim() : '',
        box: box(el.getBoundingClientRect()),
        fill: rgba(c.fill, +c.fillOpacity * o), stroke: el.localName === 'text' ? '' : rgba(c.stroke, +c.strokeOpacity * o) });
    }
  }
  const left = [];
  // a control, and the box around it that holds no chart: the widget a
  // page script built, which no picture shows
  const CONTROLS = 'button,input,select,textarea';
  const widget = (el) => {
    for (let a = el; a && a !== document.body; a = a.parentElement) {
      if (a.contains(chart)) return false;
      if (a.matches(CONTROLS) || a.querySelector(CONTROLS)) return true;
    }
    return false;
  };
  const border = (c) => {
    const w = c.borderTopWidth, col = c.borderTopColor;
    const even = ['Right', 'Bottom', 'Left'].every((k) => c[`border${k}Width`] === w && c[`border${k}Color`] === col &&
      c[`border${k}Style`] !== 'none');
    return even && c.borderTopStyle !== 'none' && parseFloat(w) > 0 ? rgba(col) : 'none';
  };
  if (!nested && document.documentElement.localName !== 'svg') {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.nodeType === 3 ? n.parentElement : n;
      if (el.closest('svg') || el.closest('script,style')) continue;
      if (widget(el)) {
        if (n === el && el.matches(CONTROLS) && el.getClientRects().length) left.push('controls');
        continue;
      }
      const c = getComputedStyle(el);
      if (c.visibility !== 'visible' || !el.getClientRects().length) continue;
      const o = opacity(el);
      if (o < 0.004) continue;
      // clipped away (screen-reader text)
      let clipped = false;
      for (let a = el; a && a !== document.body; a = a.parentElement) {
        const ac = getComputedStyle(a), r = a.getBoundingClientRect();
        if (ac.overflow !== 'visible' && (r.width <= 1 || r.height <= 1)) clipped = true;
      }
      if (clipped) continue;
      if (n.nodeType === 3) {
        const t = n.data.replace(/\s+/g, ' ').trim();
        if (!t) continue;
        const rg = document.createRange(); rg.selectNodeContents(n);
        marks.push({ kind: 'text', text: t, box: box(rg.getBoundingClientRect()), fill: rgba(c.color, o), stroke: '' });
      } else if (el.localName === 'img' || el.localName === 'canvas') {
        marks.push({ kind: 'image', text: '', box: box(el.getBoundingClientRect()), fill: '', stroke: '' });
      } else if (rgba(c.backgroundColor) !== 'none' || c.backgroundImage !== 'none' || border(c) !== 'none') {
        const b = border(c);
        marks.push({ kind: 'rect', text: '', box: box(el.getBoundingClientRect()),
          fill: c.backgroundImage !== 'none' ? 'url' : rgba(c.backgroundColor, o),
          stroke: b === 'none' ? 'none' : rgba(c.borderTopColor, o) });
      }
    }
    const frame = { shadows: [], radii: [] };
    for (let a = chart.parentElement; a && a !== document.documentElement; a = a.parentElement) {
      const c = getComputedStyle(a);
      if (c.boxShadow !== 'none') frame.shadows.push(c.boxShadow);
      if (c.overflow !== 'visible' && parseFloat(c.borderTopLeftRadius) > 0) frame.radii.push(c.borderTopLeftRadius);
    }
    return { marks, left, frame };
  }
  return { marks, left, frame: { shadows: [], radii: [] } };
}

// Page marks the export lacks, and export marks the page lacks: same kind
// and text, boxes within tol, the same paint.
function compare(page, exp, tol = 2) {
  const unused = exp.slice();
  const missing = [];
  for (const m of page) {
    const t = m.kind === 'text' ? tol + 2 : tol;
    const i = unused.findIndex((e) => e.kind === m.kind && e.text === m.text &&
      e.box.every((v, k) => Math.abs(v - m.box[k]) <= t) && paint(e.fill, m.fill) && paint(e.stroke, m.stroke));
    if (i < 0) missing.push(m);
    else unused.splice(i, 1);
  }
  return { missing, extra: unused };
}

function paint(a, b) {
  if (a === b || (!a || a === 'none') && (!b || b === 'none')) return true;
  const pa = a.split(','), pb = b.split(',');
  return pa.length === 4 && pb.length === 4 && pa.slice(0, 3).join() === pb.slice(0, 3).join() && Math.abs(pa[3] - pb[3]) <= 0.02;
}

// heatify draws with the gradient's recolouring and the colour bar, and its
// page holds their fragments and nothing of its own: it is named by them.
const DRAWS_AS = { heatify: ['gradient', 'colorbar'] };
// A caller's own script draws what it draws: a page's own SVG cannot say
// what that is.
const OWN_SCRIPT = ['inject_js', 'js', 'custom_js'];

let browser, data;
before(async () => {
  if (!haveModule) return;
  data = await python(PAGES);
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

async function open(tab, body, type) {
  await tab.route('http://korv.test/**', (route) => route.fulfill({ status: 200, contentType: type, body }));
  await tab.goto('http://korv.test/page', { waitUntil: 'load' });
  await tab.unroute('http://korv.test/**');
}

// The page as its scripts leave it: load handlers and short timers run,
// finite animations played out.
async function settled(tab) {
  await tab.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  await tab.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect && a.effect.getComputedTiming().endTime !== Infinity)
    .map((a) => a.finished.catch(() => {}))));
}

// Endless animations are noted, then stopped, so the marks are compared at
// rest, as a picture holds them.
function rest() {
  const endless = document.getAnimations().filter((a) => a.effect && a.effect.getComputedTiming().endTime === Infinity);
  endless.forEach((a) => a.cancel());
  return endless.length;
}

// The module's exports of every page: two browsers drawing at once, and
// the page's own SVG beside them.
async function exportAll() {
  const keys = Object.keys(data.pages);
  const half = Math.ceil(keys.length / 2);
  const part = (ks) => JSON.stringify(Object.fromEntries(ks.map((k) => [k, data.pages[k].html])));
  const [a, b, own] = await Promise.all([
    python(EXPORT, part(keys.slice(0, half))),
    python(EXPORT, part(keys.slice(half))),
    python(EXPORT, part(keys), { KORV_CHROMIUM: '/nonexistent/chromium' }),
  ]);
  return { drawn: { ...a, ...b }, own };
}

test('every simple Chart method: the exported SVG shows what the page shows', { skip: !haveModule, timeout: 1800000 }, async () => {
  const keys = Object.keys(data.pages);
  assert.ok(keys.length > 100, `only ${keys.length} pages`);
  const exported = exportAll();
  const context = await browser.newContext({ viewport: { width: 900, height: 560 } });
  const tab = await context.newPage();
  await open(tab, data.base, 'text/html');
  await settled(tab);
  const baseFrame = (await tab.evaluate(collect)).frame;
  // what each page shows, while the module draws its exports
  const shown = {};
  for (const key of keys) {
    await open(tab, data.pages[key].html, 'text/html');
    await settled(tab);
    const endless = await tab.evaluate(rest);
    shown[key] = await tab.evaluate(collect);
    if (endless) shown[key].left.push('animation');
  }
  const { drawn, own } = await exported;
  const failures = [];
  for (const key of keys) {
    const names = data.pages[key].names;
    const page = shown[key];
    // a shadow or rounded corners the base page's frame lacks
    const framed = page.frame.shadows.some((v) => !baseFrame.shadows.includes(v)) ||
      page.frame.radii.some((v) => !baseFrame.radii.includes(v));
    const leftOut = [...new Set(page.left)].concat(framed ? ['frame'] : []);
    const known = names.concat(...names.map((n) => DRAWS_AS[n] || []));
    const named = (err) => known.some((n) => new RegExp(`\\b${n}\\b`).test(err));

    await open(tab, drawn[key].svg, 'image/svg+xml');
    const pic = await tab.evaluate(collect);
    const { missing, extra } = compare(page.marks, pic.marks);
    const err = drawn[key].err.trim();
    if (missing.length || extra.length)
      failures.push({ key, missing: missing.slice(0, 4), extra: extra.slice(0, 4) });
    if (leftOut.length) {
      if (err.split('\n').length !== 1 || !err.startsWith('korvanth: export_svg: the picture leaves out') || !named(err))
        failures.push({ key, leftOut, err });
    } else if (err) {
      failures.push({ key, unexpected: err });
    }

    // the page's own SVG: whatever it lacks, a method of this page is named
    await open(tab, own[key].svg, 'image/svg+xml');
    const lacks = compare(page.marks, (await tab.evaluate(collect)).marks);
    if ((lacks.missing.length || lacks.extra.length || leftOut.length) && !named(own[key].err) &&
        !names.some((n) => OWN_SCRIPT.includes(n)))
      failures.push({ key, ownSvgLacks: lacks.missing.slice(0, 3).concat(lacks.extra.slice(0, 3)), err: own[key].err });
  }
  await context.close();
  assert.deepEqual(failures, []);
});
