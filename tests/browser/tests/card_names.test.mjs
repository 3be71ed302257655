// The cards a reader hovers name the items their payload names: for rows
// whose marks used to show "Point N" or no item, each mark is hovered in
// Chromium: the cards offered there include the one card_kit reads from the
// page for it (so the Python sweep over every row reads what a reader sees),
// and each is named by one of the payload's names (a band by its series'
// common start), never "Point N". The card sweep does the same for every
// catalog row of every build whose payload names its items, a row that
// reads a list naming them which its example does not give taking names
// for them (card_kit.item_names_given: ternary points given labels once
// read "Point 1" ... "Point 7"): up to MOST marks a page, each where it is
// the topmost mark. CI takes every STRIDE-th page (offsets of their own a
// build, moved by KORV_SWEEP_SEED); KORV_SWEEP_WHOLE=1 takes them all.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, hoverEachMark, topmostPointOnMark, offeredCards, assertNoErrors, haveModule, moduleDir,
  haveEarlierModule, earlierModuleDir, pythonJsonIn } from '../lib/harness.mjs';

const BUILDS = [['current', moduleDir], ...['earlier', 'earlier2'].filter((w) => haveEarlierModule(w))
  .map((w) => [w, earlierModuleDir(w)])];

const ROWS = ['kde/basic', 'sankey/basic', 'radar/basic', 'radar/band', 'funnel/basic', 'funnel/grouped',
  'slope/highlighted', 'area/basic', 'stackplot/basic', 'bubble/split', 'violin/horizontal', 'ridgeline/basic',
  'scatterternary/labeled', 'eventplot/basic', 'orbita/basic', 'chord/directed', 'venn/basic', 'circle_pack/basic',
  'arc_diagram/basic', 'dendrogram/compact', 'dumbbell/barbell',
  'line/spline', 'line/multi', 'splom/correlation', 'parcats/basic', 'stackplot/radial', 'kde/contour', 'pie/nested',
  'lollipop/office', 'bar/pictogram'];

// {row: {html, titles, names}}: the example's page, the titles card_kit reads
// for its marks (by data-idx, the first mark's: a line's, one a point), and
// the payload's names.
const MAKE = `
import json, re, sys
import catalog_kit, card_kit, crowd_kit
out = {}
rows = {f"{f}/{v}" for f, v in catalog_kit.rows()}
for row in json.loads(sys.stdin.read()):
    if row not in rows:
        continue
    f, v = row.split("/")
    call, payload = catalog_kit.demo_call(f, v)
    payload = catalog_kit.payload_with_variant(f, v, payload)
    page = catalog_kit.render(call, payload)[0]
    titles, cards = {}, iter(card_kit.cards(page))
    for tag, attrs, idx in card_kit._MARK.findall(page):
        points = re.search(r'\\sdata-pts="([^"]*)"', attrs) if tag == "polyline" else None
        own = [next(cards)[0] for _ in range(len(points.group(1).split(",")) if points else 1)]
        titles.setdefault(idx, own)
    out[row] = {"html": page, "titles": titles, "names": sorted(crowd_kit.given_names(payload))}
print(json.dumps(out))
`;

const WHOLE = process.env.KORV_SWEEP_WHOLE === '1';
const SEED = Number(process.env.KORV_SWEEP_SEED || 0);
const STRIDE = WHOLE ? 1 : 20;
const MOST = 16;

// Pages the card sweep does not hover, and why.
const SWEEP_SKIP = {
  script: 'drawn on a WebGL canvas from its data arrays: its cards are the page script\'s own',
  framed: 'its charts are framed pages of their own (srcdoc), each a catalog row of its family',
};

// [{row, html, names, marks: [{ordinal, idx}]}] of every row whose
// payload names its items, in the build the code runs in, and the rows the
// sweep leaves out with why.
const SWEEP = `
import json, sys
import catalog_kit, card_kit, crowd_kit
stride, at, most = json.loads(sys.stdin.read())
out, left = [], []
for k, (f, v) in enumerate(catalog_kit.rows()):
    row = f"{f}/{v}"
    if f in catalog_kit.SCRIPT_DRAWN:
        left.append([row, "script"])
        continue
    call, payload = catalog_kit.demo_call(f, v)
    payload = catalog_kit.payload_with_variant(f, v, payload)
    payload, given = card_kit.item_names_given(f, v, payload)
    page = catalog_kit.render(call, payload)[0]
    if "srcdoc=" in page:
        left.append([row, "framed"])
        continue
    names = sorted(crowd_kit.given_names(payload))
    if not names or k % stride != at:
        continue
    marks = [{"ordinal": n, "idx": m.group(3)} for n, m in enumerate(card_kit._MARK.finditer(page))]
    step = max(1, len(marks) // most)
    out.append({"row": row + (" named" if given else ""), "html": page, "names": names, "marks": marks[::step][:most]})
print(json.dumps({"pages": out, "left": left}))
`;

let browser;
const pages = {};
const swept = {};
before(async () => {
  if (!haveModule) return;
  BUILDS.forEach(([build, dir], b) => {
    pages[build] = pythonJsonIn(dir, MAKE, JSON.stringify(ROWS));
    swept[build] = pythonJsonIn(dir, SWEEP, JSON.stringify([STRIDE, (SEED + b * 5) % STRIDE, MOST]));
  });
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

for (const [build] of BUILDS) {
  for (const row of ROWS) {
    test(`${build} ${row}: every hovered card names its item`, { skip: !haveModule }, async (t) => {
      const made = pages[build][row];
      if (!made) return t.skip(`${row} is not in the ${build} build's catalog`);
      const { page, errors, close } = await openPage(browser, { html: made.html, viewport: { width: 1200, height: 900 } });
      const seen = await hoverEachMark(page);
      assert.ok(seen.length > 0, `${row}: no mark to hover`);
      for (const [idx, titles] of seen) {
        // the card offers the marks under the pointer, topmost first
        assert.ok(titles.some((t) => made.titles[idx].includes(t)),
          `${row} mark ${idx}: the card offers ${JSON.stringify(titles)}, none of ${JSON.stringify(made.titles[idx])}`);
        for (const t of titles) {
          assert.doesNotMatch(t, /^Point \d+$/, `${row} mark ${idx}`);
          assert.ok(made.names.some((n) => t.includes(n) || n.startsWith(t)), `${row} mark ${idx}: "${t}" names no item`);
        }
      }
      assertNoErrors(errors);
      await close();
    });
  }
}

// What a hovered card must be: not the fallback, and named by an item.
const cardFaults = (label, titles, names) => titles.flatMap((t) => [
  ...(/^Point \d+$/.test(t) ? [`${label}: the card says "${t}"`] : []),
  ...(names.some((n) => t.includes(n) || n.startsWith(t)) ? [] : [`${label}: "${t}" names no item`]),
]);

test('the card sweep leaves out only what its table names', { skip: !haveModule }, () => {
  for (const [build] of BUILDS) assert.deepEqual(swept[build].left.filter(([, why]) => !(why in SWEEP_SKIP)), [], build);
});

for (const [build] of BUILDS) {
  test(`${build}: the card sweep: every hovered card of a row whose payload names its items names its item`,
    { skip: !haveModule, timeout: 1800000 }, async () => {
      const faults = [];
      let hovered = 0;
      for (const p of swept[build].pages) {
        const { page, errors, close } = await openPage(browser, { html: p.html, viewport: { width: 1200, height: 900 } });
        for (const m of p.marks) {
          await page.mouse.move(1, 1);
          // a mark drawn under others everywhere is not what the pointer finds
          const at = await topmostPointOnMark(page, m.ordinal);
          if (!at) continue;
          await page.mouse.move(at.x, at.y);
          const titles = (await offeredCards(page)).map((c) => c.title);
          hovered += 1;
          const label = `${p.row} mark ${m.ordinal} (data-idx ${m.idx})`;
          if (!titles.length) faults.push(`${label}: no card`);
          faults.push(...cardFaults(label, titles, p.names));
        }
        assertNoErrors(errors);
        await close();
      }
      assert.ok(swept[build].pages.length === 0 || hovered > 0, `${build}: no mark could be hovered`);
      assert.deepEqual(faults.slice(0, 20), [], `${faults.length} cards`);
    });
}
