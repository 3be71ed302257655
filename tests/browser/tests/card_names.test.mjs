// The cards a reader hovers name the items their payload names: for rows
// whose marks used to show "Point N" or no item, each mark is hovered in
// Chromium: the cards offered there include the one card_kit reads from the
// page for it (so the Python sweep over every row reads what a reader sees),
// and each is named by one of the payload's names (a band by its series'
// common start), never "Point N".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, hoverEachMark, assertNoErrors, haveModule, moduleDir, haveEarlierModule,
  earlierModuleDir, pythonJsonIn } from '../lib/harness.mjs';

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

let browser;
const pages = {};
before(async () => {
  if (!haveModule) return;
  for (const [build, dir] of BUILDS) pages[build] = pythonJsonIn(dir, MAKE, JSON.stringify(ROWS));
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
