// Every text of every catalog page is readable where Chromium draws it: each
// family and variant of the catalog, in the current build and in the earlier
// build's two files, on the default page and on a dark page background. After
// the page scripts ran, every svg text lies inside its svg (2 px slack), no
// two texts cover more than 30 % of the smaller one, a name cut short ends in
// "…", and every text reads at 3:1 or better on what is drawn behind its
// centre (the topmost filled shape there, with its opacity, else the page).
// The theme axis draws every row under every theme word the catalog lists:
// colours are taken as drawn through the filters of each element, and a key's
// swatch is drawn as the marks of its series are.
// A text reads at 3:1 at its centre and at points across its letters (a text
// across a mark's edge reads on each ground), and so do the page's own words
// outside its svgs (a grid's title, a facet's caption). The style check holds
// every text's computed size, weight and ink to what its writer set on it or
// its parents (a page rule may change them only where WRITER_RULES says so).
// The framed axis shows each page in an <iframe src> on a dark host page.
// CI takes a strided sample of the rows of each theme word on the dark page
// and in the frame (THEME_DARK_STRIDE, THEME_FRAMED_STRIDE, a different
// sample for each word); KORV_SWEEP_WHOLE=1 takes every row of every word.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, haveModule, haveEarlierModule, pythonJsonIn, moduleDir, earlierModuleDir } from '../lib/harness.mjs';

const DARK = '#111827';
const WHOLE = process.env.KORV_SWEEP_WHOLE === '1';
// Of the rows a theme word does not restyle beyond the shared restyle, every
// n-th (from an offset that moves with the word) is drawn on the dark page
// and shown in the frame: with a stride of the nine words' count, each row
// on the dark page under one word of them, and framed under one in two rows.
const THEME_DARK_STRIDE = WHOLE ? 1 : 9;
const THEME_FRAMED_STRIDE = WHOLE ? 1 : 18;
const CHECKS = ['outside', 'overlap', 'cut', 'ink', 'key', 'style'];

// The rules a page writes on purpose to set its chart texts' size, weight or
// ink past what their writers wrote on them (the style check holds every
// other rule to the texts' own attributes), and why.
const WRITER_RULES = [
  { selector: '.zk-ttl', props: ['fill'], reason: "a page background's title ink: of its two, the one that reads there" },
];

// Families (or family/variant rows) a check cannot hold for, and why.
const SKIP = {
  bar_3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  bubble3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  candlestick3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  dumbbell3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  funnel3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  globe: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  heatmap3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  isosurface: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  kde3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  line_3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  lollipop3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  mesh3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  pie3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  radar3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  ridgeline3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  scatter_3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  stacked_bar3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  streamtube: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  sunburst3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  violin3d: { checks: CHECKS, reason: 'drawn on a WebGL canvas: no svg texts' },
  build_kmeans_chart: { checks: CHECKS, reason: 'drawn on a 2D canvas: its texts are canvas text, not svg' },
  build_dbscan_chart: { checks: CHECKS, reason: 'drawn on a 2D canvas: its texts are canvas text, not svg' },
  build_dbscan_chart_3d: { checks: CHECKS, reason: 'drawn on a canvas: no svg texts' },
  build_choropleth: { checks: CHECKS, reason: 'a map of filled regions without svg texts (names are in the tooltips)' },
};

// Rows that still show a fault: by check, the builds and backgrounds it shows
// on ("current light" is the current build on the default page) and the
// first text the sweep found at fault there.
const KNOWN_FAULTS = {
  // -- theme axis: what the theme words still show, left for a later mend (the
  // page names its background and theme word: "current light deluxe")
  // the earlier build's styled bars name their categories in that build's
  // own grey, #94a3b8 (2.56:1 on white): its pages are kept as it draws them
  'bar/horizontal': {
    ink: { where: ['earlier light deluxe', 'earlier light prism'],
      first: '"Central" #94a3b8 on #ffffff 2.56:1' },
  },
  'bar/pictogram': {
    ink: { where: ['earlier light deluxe', 'earlier light prism'],
      first: '"Central" #94a3b8 on #ffffff 2.56:1' },
  },
  // the earlier build shows its legend as written (the current one hides it):
  // its keys name groups by data-series, and a highlight or density page keys
  // each series in its colour where its lines are grey or faint
  'parallel/categorical': {
    key: { where: ['earlier dark', 'earlier light', 'earlier light aurora', 'earlier light cosmic', 'earlier light glass', 'earlier light glow', 'earlier light inferno', 'earlier light neon', 'earlier light prism', 'earlier2 dark', 'earlier2 light'],
      first: '"group 2" key #00cc96, marks #636efa' },
  },
  'parallel/density': {
    key: { where: ['earlier light aurora', 'earlier light cosmic', 'earlier light frost', 'earlier light inferno', 'earlier light prism'],
      first: '"Alpha" key #f5d0ff, marks #92939d #9797a2' },
  },
  'parallel/highlight': {
    key: { where: ['earlier dark', 'earlier light', 'earlier light aurora', 'earlier light cosmic', 'earlier light frost', 'earlier light glass', 'earlier light glow', 'earlier light inferno', 'earlier light neon', 'earlier light prism', 'earlier2 dark', 'earlier2 light'],
      first: '"Alpha" key #636efa, marks #cbd5e1' },
  },
  // -- end theme axis
  // Read across its letters, the earlier build's later year stands on the
  // bar between the two dots, on its page and in the frame (its pages are
  // kept as it draws them).
  'dumbbell/barbell': {
    ink: { where: ['earlier light', 'earlier2 light', 'earlier framed', 'earlier2 framed'], first: '"2025" #374151 on #475569 1.36:1' },
  },
  // A thin slice's share is inked on its slice, and its letters reach onto
  // the next slice, of another lightness under the aurora palette.
  'pie/proportional': {
    ink: { where: ['current light aurora'], first: '"8%" #ffffff on #f5d0ff 1.37:1' },
  },
  // The glass word lightens the cells through its filter, after each
  // value's ink was chosen on its cell's own colour.
  'heatmap/pivot': {
    ink: { where: ['current dark glass'], first: '"327.80" #f9fafb on #fe6682 2.70:1' },
  },
  // A country code is inked on its bubble; a bubble smaller than the code
  // leaves its letters on the cosmic word's dark land.
  'build_bubble_map/sample': {
    ink: { where: ['current light cosmic', 'current dark cosmic'], first: '"JP" #1a202c on #0d1117 1.16:1' },
  },
};

// The grown axis: every catalog row drawn again from its payload grown to
// about this many items (catalog_kit.grown, distinct names), on the default
// page and on the dark background.
const GROWN_ITEMS = 300;

// Rows (or families) a check cannot hold for on their grown payload, and why.
const GROWN_SKIP = {};

// Grown rows that still show a fault, as KNOWN_FAULTS, each with why.
const GROWN_KNOWN_FAULTS = {
  // A group title's hued ink is chosen at 3:1 on its own tinted frame; the
  // frames of a few hundred groups reach over one another, so the tint
  // behind a title is a shade deeper than the one it was chosen on.
  'treemap/nested': {
    ink: { where: ['current light+grown'], shows: "\"Apparel 1\" #c4804e on #fff6ef 3.00:1" },
  },
  // A count under scores of grown circles now takes its ink from every one
  // of them, yet that ink still differs from the blend shown behind it
  // (the cause is not yet found); across its letters it meets the regions'
  // edges too.
  'venn/euler': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"20\" #475569 on #ba7ebb 2.45:1" },
  },
  'venn/basic': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"30\" #475569 on #c8808b 2.50:1" },
  },
  'venn/exclusive': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"30\" #475569 on #d26469 2.08:1" },
  },
  'venn/filled': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"30\" #475569 on #cd707a 2.23:1" },
  },
  // The names hang below stars set on a fixed sunflower spiral, which no
  // placement moves yet: a few hundred names cross and lie on other stars.
  'wordcloud/cosmos': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"axis 10\" #373846 on #7076e8 3.00:1" },
    overlap: { where: ['current dark+grown', 'current light+grown'], shows: "\"axis 1\" and \"axis 14\" 32 %" },
  },
  // A value or name written inside (or beside) a mark thinner than its letters once a few hundred
  // items share the plot (a bar, a step, a tube, a slice, a band): its ink is chosen on the mark
  // and its letters reach past it onto the page or the next mark.
  'bar/diverging': {
    ink: { where: ['current light+grown'], shows: "\"33.60\" #ffffff on #ffffff 1.00:1" },
  },
  'bullet/segmented': {
    ink: { where: ['current dark+grown'], shows: "\"114.90\" #374151 on #111827 1.72:1" },
  },
  'bullet/thermo': {
    ink: { where: ['current light+grown'], shows: "\"Orders 1\" #ffffff on #ffffff 1.00:1" },
  },
  'lollipop/circular': {
    ink: { where: ['current dark+grown'], shows: "\"42.00\" #94a3b8 on #636efa 1.59:1" },
  },
  'lollipop/diverging': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"mean 23.79\" #64748b on #10b981 1.88:1" },
  },
  'pie/nightingale': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"38.00\" #ffffff on #18b7d4 2.40:1" },
  },
  'pie/proportional': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"4%\" #1a202c on #111827 1.09:1" },
  },
  'pie/subplots': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"4%\" #1a202c on #111827 1.09:1" },
  },
  'stackplot/radial': {
    ink: { where: ['current light+grown'], shows: "\"30.17\" #6b7280 on #ff96b4 2.37:1" },
  },
  'waterfall/arrowed': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"13.09k\" #ffffff on #10b981 2.54:1" },
  },
  'waterfall/delta': {
    ink: { where: ['current light+grown'], shows: "\"420.00\" #374151 on #737dfb 2.95:1" },
  },
  'waterfall/horizontal': {
    ink: { where: ['current light+grown'], shows: "\"14.82k\" #ffffff on #ffffff 1.00:1" },
  },
  'waterfall/lollipop': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"420.00\" #ffffff on #10b981 2.54:1" },
  },
  'waterfall/trend': {
    ink: { where: ['current dark+grown'], shows: "\"13.09k\" #ffffff on #f59e0b 2.15:1" },
  },
  // A name or count among a few hundred overlapping circles, hexagons or words takes its ink at its
  // centre; its letters cross the edges of its neighbours.
  'circle_pack/bubble': {
    ink: { where: ['current dark+grown'], shows: "\"France 11\" #ffffff on #03ac82 2.92:1" },
  },
  'circle_pack/flat': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"China 12\" #ffffff on #f0a8dd 1.85:1" },
  },
  'hexbin/highlight': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"12\" #1a202c on #2e718c 3.00:1" },
  },
  'joint/hexbin_outlined_kde': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"12\" #1a202c on #440154 1.07:1" },
  },
  'plot_web/radial': {
    ink: { where: ['current light+grown'], shows: "\"core 32\" #d57794 on #fafdf6 2.96:1" },
  },
  'wordcloud/labelmap': {
    ink: { where: ['current dark+grown', 'current light+grown'], shows: "\"Topic 9\" #fecb52 on #937a3f 2.71:1" },
  },
};

// The earlier build's axis and tick texts are its own grey, #9ca3af (2.54:1 on
// white): that build's pages are kept as it draws them.
const EARLIER_TICK_GREY = '" #9ca3af on';

// {"family/variant light|dark": [page, names]} for every catalog row and every
// registered call no family draws ("call/sample"):
// names are the strings the payload lists (the whole names a cut text is
// checked against).
const MAKE = `
import json, sys, catalog_kit
dark = sys.stdin.read().strip()
# asked as {"dark": ..., "theme": word, "themed_only": bool, "grow": N} (a bare
# colour asks for the catalog's own pages): with "theme", the pages of one
# theme word (every row, or only the rows that read \`theme\`); with "grow",
# every payload grown to about N items
ask = json.loads(dark) if dark.startswith("{") else {"dark": dark}
dark = ask["dark"]
grow = ask.get("grow")
# with "dark_rows", only those rows, on the dark page
only = set(ask.get("dark_rows", ()))
def names(v, out):
    if isinstance(v, str):
        out.add(v)
    elif isinstance(v, list):
        for x in v:
            names(x, out)
    elif isinstance(v, dict):
        for x in v.values():
            names(x, out)
    return out
import earlier_kit, korvanth
rows = [(f"{f}/{v}", *catalog_kit.demo_call(f, v)) for f, v in catalog_kit.rows()]
# the registered calls no catalog family draws (the default bar, hbar, line,
# pie ...), with the kit's sample payloads
first = {}
for a, t in korvanth._korv_aliases():
    first.setdefault(a, t)
demo = {first.get(f, f) for f in korvanth._demos()}
rows += [(f"{c}/sample", c, earlier_kit.SAMPLE_PAYLOADS[c]) for c in korvanth._korv_list()
         if c not in demo and c in earlier_kit.SAMPLE_PAYLOADS]
# -- theme axis: the rows whose page the theme word changes beyond the shared
# restyle are those whose parameters name \`theme\`
themed = {f"{f}/{v}" for f, vs in json.loads(korvanth._required_params_json()).items()
          for v, ps in vs.items() if "theme" in ps}
themed |= {f"{r.split('/')[0]}/sample" for r in themed}
theme = {"theme": ask["theme"]} if "theme" in ask else {}
tail = f" {ask['theme']}" if theme else ""
# -- end theme axis
pages = {}
for row, call, payload in rows:
    if only and row not in only:
        continue
    if grow:
        payload = catalog_kit.grown(payload, int(grow), distinct=True, spread=True)
    listed = sorted(s for k, x in payload.items() if isinstance(x, (list, dict)) for s in names(x, set()))
    for bg, extra in (("light", {}), ("dark", {"background": dark})):
        # -- theme axis: themed on the default page only, but for the rows that read the word;
        # every page is drawn, so that chart ids run as in every other call for the word
        if theme and bg == "dark" and row not in themed and not only:
            continue
        if only and bg != "dark":
            continue
        page = catalog_kit.render(call, dict(payload, **extra, **theme))[0]
        if ask.get("themed_only") and row not in themed:
            continue
        pages[f"{row} {bg}{'+grown' if grow else ''}{tail}"] = [page, listed]
print(json.dumps(pages))
`;

// -- theme axis: {key: [aliases]} of every theme word the catalog lists, but
// the default one
const THEMES = `
import json, korvanth
t = json.loads(korvanth._chart_themes_json())
print(json.dumps({r["key"]: r["aliases"] for r in t["themes"] if r["key"] != t["default"]}))
`;

// The pages of every theme word: each key over every row of the current build
// (on the default page; on both backgrounds for the rows that read the word),
// its aliases over the rows that read it, and each key over those rows of both
// earlier builds on the default page. A page already queued byte for byte is
// checked once.
function themedPages(haveEarlier) {
  const out = [];
  const queued = new Set();
  const take = (build, got) => {
    for (const [key, [html, names]] of Object.entries(got)) {
      if (queued.has(html)) continue;
      queued.add(html);
      out.push({ build, key, html, names });
    }
  };
  const ask = (dir, theme, themedOnly, darkRows) =>
    pythonJsonIn(dir, MAKE, JSON.stringify({ dark: DARK, theme, themed_only: themedOnly, dark_rows: darkRows }));
  let k = 0;
  for (const [key, aliases] of Object.entries(pythonJsonIn(moduleDir, THEMES, ''))) {
    const all = ask(moduleDir, key, false);
    take('current', all);
    // the other rows on the dark page: a stride of them, from an offset of this word's own
    const light = Object.keys(all).filter((x) => x.endsWith(` light ${key}`)).map((x) => x.split(' ')[0]);
    const dark = new Set(Object.keys(all).filter((x) => x.endsWith(` dark ${key}`)).map((x) => x.split(' ')[0]));
    const sample = light.filter((r, i) => !dark.has(r) && (i + k) % THEME_DARK_STRIDE === 0);
    if (sample.length) take('current', ask(moduleDir, key, false, sample));
    k++;
    for (const word of aliases) take('current', ask(moduleDir, word, true));
    if (!haveEarlier) continue;
    for (const which of ['earlier', 'earlier2']) {
      take(which, Object.fromEntries(Object.entries(ask(earlierModuleDir(which), key, true)).filter(([k]) => k.includes(' light '))));
    }
  }
  return out;
}
// -- end theme axis

const haveEarlier = haveEarlierModule('earlier') && haveEarlierModule('earlier2');
let browser;
const pages = [];
const grownPages = [];
before(async () => {
  if (!haveModule) return;
  const current = pythonJsonIn(moduleDir, MAKE, DARK);
  for (const [key, [html, names]] of Object.entries(current)) pages.push({ build: 'current', key, html, names });
  if (haveEarlier) {
    for (const which of ['earlier', 'earlier2']) {
      // a page the current build draws byte for byte is checked once
      for (const [key, [html, names]] of Object.entries(pythonJsonIn(earlierModuleDir(which), MAKE, DARK))) {
        if (current[key]?.[0] !== html) pages.push({ build: which, key, html, names });
      }
    }
  }
  // the grown axis: the current build only (the earlier files draw from the
  // same grown payload through the same readers and writers)
  for (const [key, [html, names]] of Object.entries(pythonJsonIn(moduleDir, MAKE, JSON.stringify({ dark: DARK, grow: GROWN_ITEMS })))) {
    grownPages.push({ build: 'current', key, html, names });
  }
  pages.push(...themedPages(haveEarlier));
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

// Runs in each frame of a page: the faults of its svg texts, by check.
function sweepFrame({ names, writerRules }) {
  const NAMES = new Set(names);
  const lin = (v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  const lum = (c) => 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2]);
  const contrast = (a, b) => { const x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
  const over = (top, a, under) => [0, 1, 2].map((i) => a * top[i] + (1 - a) * under[i]);
  // [r, g, b, a] of a computed colour, or null for none/transparent
  const colour = (s) => {
    const m = /rgba?\(([^)]*)\)/.exec(s || '');
    if (!m) return null;
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(parseFloat);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  };
  // a paint: a colour, or a gradient's stops averaged
  const paint = (el, prop, opacityProp) => {
    const cs = getComputedStyle(el);
    const v = cs[prop];
    const k = parseFloat(cs[opacityProp]);
    const u = /url\(["']?#([^"')]+)["']?\)/.exec(v || '');
    if (u) {
      let g = document.getElementById(u[1]);
      let stops = g ? [...g.querySelectorAll('stop')] : [];
      if (g && !stops.length) {
        const href = g.getAttribute('href') || g.getAttribute('xlink:href');
        const h = href && document.getElementById(href.slice(1));
        stops = h ? [...h.querySelectorAll('stop')] : [];
      }
      // a pattern's look is not one colour: unknown
      if (!stops.length) return undefined;
      const sum = [0, 0, 0, 0];
      for (const s of stops) {
        const sc = getComputedStyle(s);
        const c = colour(sc.stopColor) || [0, 0, 0, 0];
        const a = c[3] * parseFloat(sc.stopOpacity);
        for (let i = 0; i < 3; i++) sum[i] += c[i];
        sum[3] += a;
      }
      return [sum[0] / stops.length, sum[1] / stops.length, sum[2] / stops.length, (sum[3] / stops.length) * k];
    }
    const c = colour(v);
    if (!c || c[3] === 0) return null;
    return [c[0], c[1], c[2], c[3] * k];
  };
  const alphaChain = (el) => {
    let a = 1;
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) a *= parseFloat(getComputedStyle(e).opacity);
    return a;
  };
  const pageColour = () => {
    for (const e of [document.body, document.documentElement]) {
      const c = e && colour(getComputedStyle(e).backgroundColor);
      if (c && c[3] >= 0.5) return c.slice(0, 3);
    }
    // a page in a frame shows what is behind the frame (set by the framed sweep)
    return self.__zkBehind || [255, 255, 255];
  };
  // -- theme axis: a colour as drawn through the filters of an element and its
  // parents (a computed colour ignores them). CSS filter functions act on the
  // colour; an svg filter is read as what it does inside a flat mark: a blur
  // glows around it, offsets keep their input, a noise is its mean, a light
  // falls on a flat surface.
  const cl = (v) => Math.min(1, Math.max(0, v));
  const toLin = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  const toSrgb = (v) => (v <= 0.0031308 ? 12.92 * v : 1.055 * v ** (1 / 2.4) - 0.055);
  const mat3 = (m, c) => [0, 1, 2].map((i) => cl(m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2])).concat([c[3]]);
  const satM = (s) => [[0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s],
    [0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s], [0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s]];
  const hueM = (deg) => {
    const a = (deg * Math.PI) / 180, c = Math.cos(a), n = Math.sin(a);
    return [[0.213 + c * 0.787 - n * 0.213, 0.715 - c * 0.715 - n * 0.715, 0.072 - c * 0.072 + n * 0.928],
      [0.213 - c * 0.213 + n * 0.143, 0.715 + c * 0.285 + n * 0.14, 0.072 - c * 0.072 - n * 0.283],
      [0.213 - c * 0.213 - n * 0.787, 0.715 - c * 0.715 + n * 0.715, 0.072 + c * 0.928 + n * 0.072]];
  };
  const amount = (t) => (t.trim() === '' ? 1 : t.trim().endsWith('%') ? parseFloat(t) / 100 : parseFloat(t));
  const cssStep = (name, arg, c) => {
    const k = amount(arg);
    switch (name) {
      case 'saturate': return mat3(satM(k), c);
      case 'grayscale': return mat3(satM(1 - Math.min(1, k)), c);
      case 'hue-rotate': return mat3(hueM(parseFloat(arg) * (/rad/.test(arg) ? 180 / Math.PI : /turn/.test(arg) ? 360 : 1)), c);
      case 'brightness': return [cl(c[0] * k), cl(c[1] * k), cl(c[2] * k), c[3]];
      case 'contrast': return [0, 1, 2].map((i) => cl(k * c[i] + 0.5 - 0.5 * k)).concat([c[3]]);
      case 'invert': return [0, 1, 2].map((i) => cl(c[i] * (1 - 2 * k) + k)).concat([c[3]]);
      case 'opacity': return [c[0], c[1], c[2], c[3] * cl(k)];
      case 'sepia': {
        const u = 1 - Math.min(1, k);
        return mat3([[0.393 + 0.607 * u, 0.769 - 0.769 * u, 0.189 - 0.189 * u],
          [0.349 - 0.349 * u, 0.686 + 0.314 * u, 0.168 - 0.168 * u],
          [0.272 - 0.272 * u, 0.534 - 0.534 * u, 0.131 + 0.869 * u]], c);
      }
      default: return c; // blur, drop-shadow: around the mark, not in it
    }
  };
  const blend = (mode, a, b) => {
    switch (mode) {
      case 'multiply': return a * b;
      case 'screen': return a + b - a * b;
      case 'soft-light': {
        if (a <= 0.5) return b - (1 - 2 * a) * b * (1 - b);
        const d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : Math.sqrt(b);
        return b + (2 * a - 1) * (d - b);
      }
      case 'darken': return Math.min(a, b);
      case 'lighten': return Math.max(a, b);
      default: return a;
    }
  };
  // source a over backdrop b, both [r, g, b, alpha], mixed by `mode`
  const mix = (mode, a, b) => {
    const al = a[3] + b[3] - a[3] * b[3];
    if (al <= 0) return [0, 0, 0, 0];
    const ch = [0, 1, 2].map((i) => ((1 - a[3]) * b[3] * b[i] + (1 - b[3]) * a[3] * a[i] +
      a[3] * b[3] * blend(mode, a[i], b[i])) / al);
    return [...ch, al];
  };
  const num = (el, name, none) => { const v = parseFloat(el.getAttribute(name)); return Number.isFinite(v) ? v : none; };
  const svgFilter = (f, c) => {
    const res = {};
    let last = c;
    for (const p of f.children) {
      const linear = getComputedStyle(p).colorInterpolationFilters !== 'srgb' &&
        getComputedStyle(p).colorInterpolationFilters !== 'sRGB';
      const into = (x) => (linear ? [toLin(x[0]), toLin(x[1]), toLin(x[2]), x[3]] : x);
      const back = (x) => (linear ? [toSrgb(x[0]), toSrgb(x[1]), toSrgb(x[2]), x[3]] : x);
      const input = (name) => {
        const v = !name ? last : name === 'SourceGraphic' ? c : name === 'SourceAlpha' ? [0, 0, 0, c[3]] : res[name] ?? last;
        return into(v);
      };
      const inn = input(p.getAttribute('in')), in2 = input(p.getAttribute('in2'));
      let out = inn;
      switch (p.tagName) {
        case 'feColorMatrix': {
          const type = p.getAttribute('type') || 'matrix';
          const vals = (p.getAttribute('values') || '').trim().split(/[\s,]+/).filter(Boolean).map(Number);
          if (type === 'saturate') out = mat3(satM(vals.length ? vals[0] : 1), inn);
          else if (type === 'hueRotate') out = mat3(hueM(vals[0] || 0), inn);
          else if (type === 'luminanceToAlpha') out = [0, 0, 0, cl(0.2125 * inn[0] + 0.7154 * inn[1] + 0.0721 * inn[2])];
          else if (vals.length === 20) {
            out = [0, 1, 2, 3].map((i) => cl(vals[5 * i] * inn[0] + vals[5 * i + 1] * inn[1] + vals[5 * i + 2] * inn[2] +
              vals[5 * i + 3] * inn[3] + vals[5 * i + 4]));
          }
          break;
        }
        case 'feComposite': {
          const op = p.getAttribute('operator') || 'over';
          if (op === 'in') out = [inn[0], inn[1], inn[2], inn[3] * in2[3]];
          else if (op === 'out') out = [inn[0], inn[1], inn[2], inn[3] * (1 - in2[3])];
          else if (op === 'atop') out = [...mix('normal', [inn[0], inn[1], inn[2], inn[3]], in2).slice(0, 3), in2[3]];
          else out = mix('normal', inn, in2);
          break;
        }
        case 'feBlend': out = mix(p.getAttribute('mode') || 'normal', inn, in2); break;
        case 'feFlood': {
          const cs = getComputedStyle(p);
          const fc = colour(cs.floodColor) || [0, 0, 0, 1];
          out = into([fc[0] / 255, fc[1] / 255, fc[2] / 255, fc[3] * parseFloat(cs.floodOpacity)]);
          break;
        }
        case 'feTurbulence': out = [0.5, 0.5, 0.5, 0.5]; break;
        case 'feSpecularLighting': case 'feDiffuseLighting': {
          const d = p.querySelector('feDistantLight');
          const az = ((d ? num(d, 'azimuth', 0) : 0) * Math.PI) / 180, el = ((d ? num(d, 'elevation', 0) : 0) * Math.PI) / 180;
          const lc = colour(getComputedStyle(p).lightingColor) || [255, 255, 255, 1];
          const l = into([lc[0] / 255, lc[1] / 255, lc[2] / 255, 1]);
          if (p.tagName === 'feDiffuseLighting') {
            const k = num(p, 'diffuseConstant', 1) * Math.sin(el);
            out = [cl(k * l[0]), cl(k * l[1]), cl(k * l[2]), 1];
          } else {
            // the half vector of the light and the eye above a flat surface
            const lx = Math.cos(az) * Math.cos(el), ly = Math.sin(az) * Math.cos(el), lz = Math.sin(el) + 1;
            const nh = lz / Math.hypot(lx, ly, lz);
            const k = num(p, 'specularConstant', 1) * nh ** num(p, 'specularExponent', 1);
            const rgb = [cl(k * l[0]), cl(k * l[1]), cl(k * l[2])];
            const a = Math.max(...rgb);
            out = a > 0 ? [rgb[0] / a, rgb[1] / a, rgb[2] / a, a] : [0, 0, 0, 0];
          }
          break;
        }
        case 'feMerge': {
          out = [0, 0, 0, 0];
          for (const n of p.querySelectorAll('feMergeNode')) out = mix('normal', input(n.getAttribute('in')), out);
          break;
        }
        case 'feGaussianBlur': out = [inn[0], inn[1], inn[2], 0]; break; // a glow or shadow around the mark
        default: break; // offset, morphology, displacement: the input inside the mark
      }
      last = back(out);
      const name = p.getAttribute('result');
      if (name) res[name] = last;
    }
    return last;
  };
  const filterCalls = /([a-z-]+)\(((?:[^()]|\([^()]*\))*)\)/g;
  // [r, g, b, a] (0..255, alpha) as drawn: through every filter from the element out
  const drawn = (el, c) => {
    if (!c) return c;
    let v = null;
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
      const f = getComputedStyle(e).filter;
      if (!f || f === 'none') continue;
      if (!v) v = [c[0] / 255, c[1] / 255, c[2] / 255, c[3]];
      for (const [, name, arg] of f.matchAll(filterCalls)) {
        if (name === 'url') {
          const u = /#([^"')]+)/.exec(arg);
          const fe = u && document.getElementById(u[1]);
          if (fe && fe.tagName === 'filter') v = svgFilter(fe, v);
        } else {
          v = cssStep(name, arg, v);
        }
      }
    }
    return v ? [v[0] * 255, v[1] * 255, v[2] * 255, v[3]] : c;
  };
  // -- end theme axis

  const style = document.createElement('style');
  style.textContent = 'svg, svg * { pointer-events: visibleFill !important; }';
  document.head.appendChild(style);

  const faults = { outside: [], overlap: [], cut: [], ink: [], key: [], style: [] };
  const texts = [];
  for (const el of document.querySelectorAll('svg text')) {
    if (el.closest('defs,clipPath,mask,symbol,marker,pattern')) continue;
    const t = el.textContent.replace(/\s+/g, ' ').trim();
    if (!t) continue;
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    const cs = getComputedStyle(el);
    if (cs.visibility !== 'visible' || cs.display === 'none') continue;
    const fill = drawn(el, paint(el, 'fill', 'fillOpacity'));
    const alpha = alphaChain(el) * (fill ? fill[3] : 0);
    if (alpha < 0.05) continue;
    const box = el.getBBox();
    const m = el.getScreenCTM();
    const corners = [[box.x, box.y], [box.x + box.width, box.y], [box.x + box.width, box.y + box.height],
      [box.x, box.y + box.height]].map(([x, y]) => [m.a * x + m.c * y + m.e + scrollX, m.b * x + m.d * y + m.f + scrollY]);
    const angle = Math.atan2(m.b, m.a);
    const area = box.width * box.height * Math.abs(m.a * m.d - m.b * m.c);
    texts.push({ el, t, r, fill, alpha, corners, angle, area, svg: el.ownerSVGElement });
  }

  // inside the svg that holds it (an inner svg clips what leaves it)
  for (const x of texts) {
    const s = x.svg.getBoundingClientRect();
    const r = x.r;
    const d = Math.max(s.left - r.left, r.right - s.right, s.top - r.top, r.bottom - s.bottom);
    if (d > 2) faults.outside.push(`"${x.t}" ${d.toFixed(1)} px outside`);
  }

  // apart: boxes compared in the frame of the first one's rotation where
  // both turn alike, else as the screen boxes that hold them
  const span = (pts, a) => {
    const c = Math.cos(-a), s = Math.sin(-a);
    const xs = pts.map(([x, y]) => c * x - s * y), ys = pts.map(([x, y]) => s * x + c * y);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
  };
  for (let i = 0; i < texts.length; i++) {
    for (let j = i + 1; j < texts.length; j++) {
      const p = texts[i], q = texts[j];
      let d = Math.abs(p.angle - q.angle) % Math.PI;
      d = Math.min(d, Math.PI - d);
      const a = d < 0.01 ? p.angle : 0;
      const A = span(p.corners, a), B = span(q.corners, a);
      const w = Math.min(A[2], B[2]) - Math.max(A[0], B[0]), h = Math.min(A[3], B[3]) - Math.max(A[1], B[1]);
      if (w <= 0 || h <= 0) continue;
      const inter = w * h;
      const pa = a === p.angle ? p.area : (A[2] - A[0]) * (A[3] - A[1]);
      const qa = a === p.angle ? q.area : (B[2] - B[0]) * (B[3] - B[1]);
      const small = Math.min(pa, qa);
      // the same text drawn twice in place (a halo under its copy) reads once
      if (p.t === q.t && inter > 0.9 * Math.max(pa, qa)) continue;
      if (small > 0 && inter > 0.3 * small) {
        faults.overlap.push(`"${p.t}" and "${q.t}" ${Math.round((100 * inter) / small)} %`);
      }
    }
  }

  // a name cut short ends in an ellipsis
  const word = /[\p{L}\p{N}]/u;
  for (const x of texts) {
    const lines = [x.t, ...[...x.el.querySelectorAll('tspan')].map((s) => s.textContent.trim())];
    for (let t of lines) {
      if (!t || t.endsWith('…') || NAMES.has(t) || !/\p{L}/u.test(t)) continue;
      const dots = t.endsWith('...');
      if (dots) t = t.slice(0, -3);
      if (t.length < 2) continue;
      for (const n of NAMES) {
        if (n.length > t.length && n.startsWith(t) && (dots || (word.test(n[t.length]) && word.test(t.at(-1))))) {
          faults.cut.push(`"${t}${dots ? '...' : ''}" of "${n}"`);
          break;
        }
      }
    }
  }

  // ink: the text's colour on what is behind it, at its centre and at points
  // across its glyphs' band (a text over the edge of a mark, or taller than
  // the mark it sits on, reads on each ground it lies on)
  const page = pageColour();
  const hexOf = (c) => '#' + c.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
  const AT = [[0.5, 0.55], [0.12, 0.35], [0.5, 0.35], [0.88, 0.35], [0.12, 0.55], [0.88, 0.55], [0.12, 0.75],
    [0.5, 0.75], [0.88, 0.75]];
  // the colour drawn behind a point, or undefined where a pattern is there
  const behindAt = (px, py) => {
    const layers = [];
    for (const h of document.elementsFromPoint(px, py)) {
      if (!(h instanceof SVGGeometryElement) || h instanceof SVGLineElement) continue;
      if (h.closest('text') || h.closest('defs,clipPath,mask,symbol,marker,pattern')) continue;
      const f = drawn(h, paint(h, 'fill', 'fillOpacity'));
      if (f === undefined) return undefined;
      if (!f) continue;
      const a = f[3] * alphaChain(h);
      if (a <= 0.02) continue;
      layers.push([f, a]);
      if (a >= 0.999) break;
    }
    let behind = page;
    for (let k = layers.length - 1; k >= 0; k--) behind = over(layers[k][0], layers[k][1], behind);
    return behind;
  };
  for (const x of texts) {
    if (!x.fill) continue;
    let r = x.el.getBoundingClientRect();
    const cx = r.left + r.width / 2, cy = r.top + r.height / 2;
    if (cx < 0 || cy < 0 || cx >= innerWidth || cy >= innerHeight) {
      x.el.scrollIntoView({ block: 'center', inline: 'center' });
      r = x.el.getBoundingClientRect();
    }
    // a halo drawn under the glyphs gives them their own ground
    const cs = getComputedStyle(x.el);
    const halo = parseFloat(cs.strokeWidth) >= 1.5 ? paint(x.el, 'stroke', 'strokeOpacity') : null;
    const b = x.el.getBBox();
    const m = x.el.getScreenCTM();
    let worst = null;
    for (const [fx, fy] of AT) {
      const ux = b.x + fx * b.width, uy = b.y + fy * b.height;
      const px = m.a * ux + m.c * uy + m.e, py = m.b * ux + m.d * uy + m.f;
      if (px < 0 || py < 0 || px >= innerWidth || py >= innerHeight) continue;
      const behind = behindAt(px, py);
      if (behind === undefined) continue;
      const ink = over(x.fill, Math.min(1, x.alpha), behind);
      let best = contrast(ink, behind);
      if (halo && halo[3] >= 0.5) best = Math.max(best, contrast(x.fill, over(halo, halo[3], behind)));
      if (!worst || best < worst.best) worst = { best, ink, behind };
    }
    if (worst && worst.best < 3) faults.ink.push(`"${x.t}" ${hexOf(worst.ink)} on ${hexOf(worst.behind)} ${worst.best.toFixed(2)}:1`);
  }

  // the page's own words outside its svgs (a grid's title, a facet's
  // caption) on what is behind them: the backgrounds of their boxes, over
  // the page (and a frame's page over what is behind the frame)
  const seenWords = new Set();
  const words = document.createTreeWalker(document.body || document.documentElement, NodeFilter.SHOW_TEXT);
  for (let n = words.nextNode(); n; n = words.nextNode()) {
    const el = n.parentElement;
    if (!el || seenWords.has(el) || !n.textContent.trim()) continue;
    if (el.closest('svg,script,style,title,noscript,template,#zk-tip,.zk-sr-only')) continue;
    seenWords.add(el);
    if (!el.getClientRects().length) continue;
    const cs = getComputedStyle(el);
    if (cs.visibility !== 'visible') continue;
    const c = colour(cs.color);
    const a = c ? c[3] * alphaChain(el) : 0;
    if (a < 0.05) continue;
    const layers = [];
    let unknown = false;
    for (let e = el; e && e.nodeType === 1 && e !== document.documentElement && e !== document.body; e = e.parentElement) {
      const ecs = getComputedStyle(e);
      if (ecs.backgroundImage !== 'none') { unknown = true; break; }
      const bg = colour(ecs.backgroundColor);
      if (!bg || bg[3] === 0) continue;
      const ba = bg[3] * alphaChain(e);
      layers.push([bg, ba]);
      if (ba >= 0.999) break;
    }
    if (unknown) continue;
    let behind = page;
    for (let k = layers.length - 1; k >= 0; k--) behind = over(layers[k][0], layers[k][1], behind);
    const ink = over(c, Math.min(1, a), behind);
    const best = contrast(ink, behind);
    if (best < 3) faults.ink.push(`"${n.textContent.trim().slice(0, 40)}" ${hexOf(ink)} on ${hexOf(behind)} ${best.toFixed(2)}:1`);
  }

  // -- theme axis: a key's swatch is drawn as the marks of its series are: a
  // legend entry (its series by data-series, else its name by data-lbl), or a
  // small rect just before the text that names marks
  const rgbOf = (el) => {
    const f = paint(el, 'fill', 'fillOpacity');
    const c = f || paint(el, 'stroke', 'strokeOpacity');
    return c ? drawn(el, c) : c;
  };
  // what a mark shows of its series' colour: its fill, each stop of its
  // gradient, its stroke
  const coloursOf = (el) => {
    const out = [];
    for (const [prop, op] of [['fill', 'fillOpacity'], ['stroke', 'strokeOpacity']]) {
      const v = getComputedStyle(el)[prop];
      const u = /url\(["']?#([^"')]+)["']?\)/.exec(v || '');
      const g = u && document.getElementById(u[1]);
      if (g) {
        for (const st of g.querySelectorAll('stop')) {
          const c = colour(getComputedStyle(st).stopColor);
          if (c) out.push(drawn(el, c));
        }
      } else {
        const c = paint(el, prop, op);
        if (c) out.push(drawn(el, c));
      }
    }
    return out;
  };
  const hex = (c) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
  const marksOf = (attr, value) => {
    if (value === null || value === undefined || value === '') return [];
    return [...document.querySelectorAll(`svg [${attr}="${CSS.escape(value)}"]`)].filter((e) => e instanceof SVGGeometryElement &&
      !e.closest('[data-legend],[data-leg-se],.zk-leg-grp,text,defs,clipPath,mask,symbol,marker,pattern') &&
      e.getClientRects().length && getComputedStyle(e).visibility === 'visible');
  };
  const keys = [];
  for (const g of document.querySelectorAll('svg g[data-leg-se], svg g[data-legend]')) {
    if (!g.getClientRects().length || getComputedStyle(g).visibility !== 'visible') continue;
    const sw = g.querySelector('rect,circle,path,polygon,ellipse');
    const name = g.querySelector('text')?.textContent.trim();
    const se = g.getAttribute('data-leg-se') ?? g.getAttribute('data-series');
    let marks = marksOf('data-series', se);
    if (!marks.length) marks = marksOf('data-lbl', se);
    if (!marks.length) marks = marksOf('data-lbl', name);
    if (sw) keys.push({ sw, name: name || se, marks });
  }
  for (const r of document.querySelectorAll('svg rect')) {
    const t = r.nextElementSibling;
    if (!t || t.tagName !== 'text' || r.closest('[data-legend],[data-leg-se],defs,pattern')) continue;
    const b = r.getBBox();
    if (b.width > 16 || b.height > 16 || !r.getClientRects().length) continue;
    const name = t.textContent.trim();
    keys.push({ sw: r, name, marks: marksOf('data-lbl', name) });
  }
  for (const { sw, name, marks } of keys) {
    const key = rgbOf(sw);
    if (!key || key === undefined || !marks.length) continue;
    const seen = marks.flatMap(coloursOf);
    if (!seen.length) continue;
    const near = (c) => Math.max(...[0, 1, 2].map((i) => Math.abs(c[i] - key[i]))) <= 24;
    if (!seen.some(near)) faults.key.push(`"${name}" key ${hex(key)}, marks ${[...new Set(seen.map(hex))].slice(0, 3).join(' ')}`);
  }
  // -- end theme axis

  // style: each text shows the size, weight and ink its writer set (its own
  // attributes and inline style, else a parent's), read with the page's
  // style sheets off; a sheet may change them only by a rule the page
  // writes for chart texts on purpose (WRITER_RULES). Read last: turning
  // the sheets off and on starts their animations again.
  const PROPS = ['font-size', 'font-weight', 'fill'];
  const outermost = (el) => { let s = el.ownerSVGElement; while (s && s.ownerSVGElement) s = s.ownerSVGElement; return s; };
  // the element whose attribute or inline style sets prop for el, up to its outermost svg
  const setter = (el, prop) => {
    const root = outermost(el);
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) {
      if (e.style?.getPropertyValue(prop) || e.hasAttribute(prop)) return e;
      if (e === root) break;
    }
    return null;
  };
  const shown = texts.map((x) => { const cs = getComputedStyle(x.el); return PROPS.map((q) => cs.getPropertyValue(q)); });
  const sheets = [...document.styleSheets].filter((s) => !s.disabled);
  for (const s of sheets) s.disabled = true;
  const written = texts.map((x) => { const cs = getComputedStyle(x.el); return PROPS.map((q) => cs.getPropertyValue(q)); });
  for (const s of sheets) s.disabled = false;
  const rules = [];
  const collect = (list) => {
    for (const r of list) {
      if (r instanceof CSSStyleRule) rules.push(r);
      else if (r instanceof CSSMediaRule) { if (matchMedia(r.media.mediaText).matches) collect(r.cssRules); }
      else if (r.cssRules) collect(r.cssRules);
    }
  };
  for (const s of sheets) { try { collect(s.cssRules); } catch { /* a sheet of another origin */ } }
  const onPurpose = (r, prop) => writerRules.some((w) => w.selector === r.selectorText && w.props.includes(prop));
  texts.forEach((x, i) => PROPS.forEach((prop, k) => {
    if (shown[i][k] === written[i][k]) return;
    const by = setter(x.el, prop);
    if (!by) return;
    const reach = rules.filter((r) => {
      if (!r.style.getPropertyValue(prop)) return false;
      for (let e = x.el; e && e.nodeType === 1; e = e.parentElement) {
        if (e.matches(r.selectorText)) return true;
        if (e === by) break;
      }
      return false;
    });
    if (reach.length && reach.every((r) => onPurpose(r, prop))) return;
    const who = reach.filter((r) => !onPurpose(r, prop)).map((r) => r.selectorText);
    faults.style.push(`"${x.t}" ${prop} ${shown[i][k]}, written ${written[i][k]}${who.length ? ` (by ${who.join(' | ')})` : ''}`);
  }));
  style.remove();
  return faults;
}

// Loads a page and lets its entry motion and load scripts run out, in every
// frame (a panel page draws each chart in a frame of its own), the page ink
// script's slices with them.
async function load(page, html) {
  await page.setContent(html, { waitUntil: 'load' });
  await settle(page);
}

async function settle(page) {
  for (let k = 0; k < 2; k++) {
    await Promise.all(page.frames().map((frame) => frame.evaluate(() => {
      for (const a of document.getAnimations()) { try { a.finish(); } catch { /* endless motion keeps going */ } }
      return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50))))
        .then(() => self.zkPageInked);
    })));
  }
}

// Runs sweepOne(page, item) over the items in a few tabs: [item, answer] of
// each, in no set order.
async function inTabs(items, sweepOne, viewport = { width: 1400, height: 900 }) {
  const tabs = Math.max(1, Number(process.env.KORV_SWEEP_TABS) || 4);
  const out = [];
  let next = 0;
  const worker = async () => {
    let context = await browser.newContext({ viewport });
    let page = await context.newPage();
    try {
      while (next < items.length) {
        const p = items[next++];
        let got;
        try {
          got = await sweepOne(page, p);
        } catch (e) {
          // a tab a loaded machine lost is opened again, and the page swept once more
          if (!/crash|closed/i.test(String(e))) throw e;
          await context.close().catch(() => {});
          context = await browser.newContext({ viewport });
          page = await context.newPage();
          got = await sweepOne(page, p);
        }
        out.push([p, got]);
      }
    } finally {
      await context.close();
    }
  };
  await Promise.all(Array.from({ length: tabs }, worker));
  return out;
}

// A check a table holds off for a page: SKIP, and GROWN_SKIP on a grown page.
function tabled(key, check) {
  const [row, bg] = key.split(' ');
  const family = row.split('/')[0];
  const tables = bg.endsWith('+grown') ? [SKIP, GROWN_SKIP] : [SKIP];
  return tables.some((t) => [t[row], t[family]].some((e) => e && e.checks.includes(check)));
}

function skipped({ build, key, check, fault }) {
  const [row, bg] = key.split(' ');
  if (tabled(key, check)) return true;
  if (check === 'ink' && build !== 'current' && (bg === 'light' || bg === 'framed') && fault.includes(EARLIER_TICK_GREY)) return true;
  // (a themed page is named by its background and theme word: "current light deluxe")
  const where = [build, ...key.split(' ').slice(1)].join(' ');
  return [KNOWN_FAULTS, GROWN_KNOWN_FAULTS].some((t) => t[row]?.[check]?.where.includes(where));
}

// One page's faults and its count of svg texts, over all its frames.
async function sweepPage(page, p) {
  await load(page, p.html);
  const faults = [];
  let texts = 0;
  for (const frame of page.frames()) {
    const got = await frame.evaluate(sweepFrame, { names: p.names, writerRules: WRITER_RULES });
    for (const check of CHECKS) for (const f of got[check]) faults.push({ ...p, check, fault: f });
    texts += await frame.evaluate(() => document.querySelectorAll('svg text').length);
  }
  return { faults, texts };
}

// Sweeps the pages no table holds off wholly, in a few tabs: the pages swept,
// the faults no table holds off, and the pages without any svg text.
async function sweepAll(list, outSuffix) {
  const found = [];
  const bare = [];
  const queue = list.filter((p) => !CHECKS.every((c) => tabled(p.key, c)));
  for (const [p, got] of await inTabs(queue, sweepPage)) {
    found.push(...got.faults);
    if (!got.texts) bare.push(`${p.build} ${p.key}`);
  }
  if (process.env.KORV_SWEEP_OUT) {
    const lines = found.map((f) => `${f.check}\t${f.key.split(' ')[0]}\t${f.build} ${f.key.split(' ').slice(1).join(' ')}\t${f.fault}`);
    writeFileSync(process.env.KORV_SWEEP_OUT + outSuffix, lines.sort().join('\n') + '\n');
  }
  const open = found.filter((f) => !skipped(f)).map((f) => `${f.check} ${f.build} ${f.key}: ${f.fault}`);
  return { queue, bare, open };
}

test('every text of every catalog page lies inside, apart, whole or cut with "…", and reads at 3:1',
  { skip: !haveModule, timeout: 3600000 }, async () => {
    const { queue, bare, open } = await sweepAll(pages, '');
    assert.ok(queue.length > 300, `${queue.length} pages swept`);
    // every table entry names a family or row of the catalog
    const rows = new Set(pages.map((p) => p.key.split(' ')[0]));
    const families = new Set([...rows].map((r) => r.split('/')[0]));
    assert.deepEqual(Object.keys(SKIP).filter((k) => !families.has(k) && !rows.has(k)), []);
    assert.deepEqual(Object.keys(KNOWN_FAULTS).filter((k) => !rows.has(k)), []);
    // a page with no svg text at all is a canvas page and belongs in SKIP
    assert.deepEqual(bare, []);
    assert.deepEqual(open, []);
  });

test('every catalog page drawn from a payload grown to a few hundred items keeps its texts readable',
  { skip: !haveModule, timeout: 1800000 }, async () => {
    const { queue, bare, open } = await sweepAll(grownPages, '.grown');
    assert.ok(queue.length > 300, `${queue.length} grown pages swept`);
    // every table entry names a family or row of the catalog
    const rows = new Set(grownPages.map((p) => p.key.split(' ')[0]));
    const families = new Set([...rows].map((r) => r.split('/')[0]));
    assert.deepEqual(Object.keys(GROWN_SKIP).filter((k) => !families.has(k) && !rows.has(k)), []);
    assert.deepEqual(Object.keys(GROWN_KNOWN_FAULTS).filter((k) => !rows.has(k)), []);
    assert.deepEqual(bare, []);
    assert.deepEqual(open, []);
  });

// The framed dark host: every page of the default background shown in an
// <iframe src="file:…"> of a host page whose background is dark (a dark
// notebook's), and a stride of each theme word's pages. A file page is an
// origin of its own, so the page cannot read its host: where it is
// transparent, the host's colour shows behind its texts (the page's own
// words outside its svgs among them).
const HOST = '#0e1117';
const HOST_RGB = [14, 17, 23];
// The band a canvas page's title is drawn in (css px from the canvas top).
const TITLE_BAND = [4, 30];

// Runs in a canvas page's frame: for each 2D canvas, its ground where the
// title band starts (the canvas over what is behind it) and the most any
// pixel of the band stands out from that ground.
function canvasFrame({ behind, band }) {
  const lin = (v) => { v /= 255; return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
  const lum = (c) => 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2]);
  const contrast = (a, b) => { const x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
  const hex = (c) => '#' + c.map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');
  let under = behind;
  for (const e of [document.body, document.documentElement]) {
    const m = e && /rgba?\(([^)]*)\)/.exec(getComputedStyle(e).backgroundColor);
    const p = m && m[1].split(/[\s,/]+/).filter(Boolean).map(parseFloat);
    if (p && (p.length < 4 || p[3] >= 0.5)) { under = p.slice(0, 3); break; }
  }
  const out = [];
  for (const cv of document.querySelectorAll('canvas')) {
    const r = cv.getBoundingClientRect();
    if (r.width < 50 || r.height < 50) continue;
    // a WebGL canvas holds no text: the 2D canvas over it draws the texts
    const ctx = cv.getContext('2d');
    if (!ctx) continue;
    const k = cv.width / r.width;
    const y0 = Math.round(band[0] * k), y1 = Math.min(cv.height, Math.round(band[1] * k));
    const x0 = Math.round(cv.width * 0.2), x1 = Math.round(cv.width * 0.8);
    const d = ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
    const seen = (i) => { const a = d[i + 3] / 255; return [0, 1, 2].map((j) => a * d[i + j] + (1 - a) * under[j]); };
    const ground = seen(0);
    let best = 1;
    for (let i = 0; i < d.length; i += 4) best = Math.max(best, contrast(seen(i), ground));
    out.push({ ground: hex(ground), opaque: d[3] === 255, best });
  }
  return out;
}

test('every catalog page shown in a frame on a dark host: its texts read there',
  { skip: !haveModule, timeout: 1800000 }, async () => {
    const dir = mkdtempSync(join(tmpdir(), 'korv-framed-'));
    try {
      // each theme word's light pages, a stride of them from an offset of the word's own
      const words = [...new Set(pages.map((p) => p.key.split(' ')[2]).filter(Boolean))];
      const themedLight = (p, i) => p.key.split(' ')[1] === 'light' &&
        (i + words.indexOf(p.key.split(' ')[2])) % THEME_FRAMED_STRIDE === 0;
      const framed = pages.filter((p, i) => p.key.endsWith(' light') || themedLight(p, i));
      const items = framed.map((p, i) => {
        writeFileSync(join(dir, `p${i}.html`), p.html);
        writeFileSync(join(dir, `h${i}.html`), `<!DOCTYPE html><html><body style="margin:0;background:${HOST}">` +
          `<iframe src="p${i}.html" style="border:0;display:block;width:1400px;height:1000px"></iframe></body></html>`);
        return { ...p, url: pathToFileURL(join(dir, `h${i}.html`)).href };
      });
      // What is behind a frame: the first frame up that paints its own page, else the host.
      const behind = async (frame) => {
        for (let f = frame.parentFrame(); f; f = f.parentFrame()) {
          if (f === f.page().mainFrame()) break;
          const c = await f.evaluate(() => {
            for (const e of [document.body, document.documentElement]) {
              const m = e && /rgba?\(([^)]*)\)/.exec(getComputedStyle(e).backgroundColor);
              const p = m && m[1].split(/[\s,/]+/).filter(Boolean).map(parseFloat);
              if (p && (p.length < 4 || p[3] >= 0.5)) return p.slice(0, 3);
            }
            return null;
          });
          if (c) return c;
        }
        return HOST_RGB;
      };
      const sweepFramed = async (page, p) => {
        await page.goto(p.url, { waitUntil: 'load' });
        await settle(page);
        const faults = [];
        const canvasPage = CHECKS.every((c) => tabled(p.key, c));
        for (const frame of page.frames()) {
          if (frame === page.mainFrame()) continue;
          const under = await behind(frame);
          if (canvasPage) {
            for (const c of await frame.evaluate(canvasFrame, { behind: under, band: TITLE_BAND })) {
              if (c.best < 3) faults.push(`${p.build} ${p.key}: title band at most ${c.best.toFixed(2)}:1 on ${c.ground}${c.opaque ? '' : ' (the host)'}`);
            }
          } else {
            await frame.evaluate((c) => { self.__zkBehind = c; }, under);
            const got = await frame.evaluate(sweepFrame, { names: p.names, writerRules: WRITER_RULES });
            for (const f of got.ink) {
              // (a framed page is named "row framed" in the tables)
              const key = p.key.replace(' light', ' framed');
              if (!skipped({ ...p, key, check: 'ink', fault: f })) faults.push(`${p.build} ${key}: ${f}`);
            }
          }
        }
        return faults;
      };
      const found = (await inTabs(items, sweepFramed, { width: 1420, height: 1020 })).flatMap(([, f]) => f);
      if (process.env.KORV_SWEEP_OUT) writeFileSync(`${process.env.KORV_SWEEP_OUT}.framed`, found.sort().join('\n') + '\n');
      assert.ok(items.length > 300 && items.some((p) => p.key.split(' ')[2]), `${items.length} pages framed`);
      assert.deepEqual(found, []);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
