// Marks of one hover index can stand for different items (the slices of
// every pie in a grid of pies, the points of one box, a stacked bin of each
// series, a day's candle and its volume bar): hovering any of them shows its
// own card, not the first mark's of the index. Every catalog row of every
// build, at its example and grown to 60 distinct items, is read for marks
// that share an index with a mark of another card (card_kit reads each
// mark's card the way the script composes it); each such mark is hovered
// where it is the topmost mark and the card shown must be its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, topmostPointOnMark, offeredCards, assertNoErrors, haveModule, moduleDir,
  haveEarlierModule, earlierModuleDir, pythonJsonIn } from '../lib/harness.mjs';

const BUILDS = [['current', moduleDir], ...['earlier', 'earlier2'].filter((w) => haveEarlierModule(w))
  .map((w) => [w, earlierModuleDir(w)])];
const GROWN = 60;
// Marks hovered a page at most (the first of each card, then evenly spread).
const MOST = 24;

// [{row, size, html, marks, targets: [{ordinal, title, kv}]}] of the pages
// with marks of one index and different cards.
const MAKE = `
import json, re, sys
import catalog_kit, card_kit
GROWN, MOST = json.loads(sys.stdin.read())
out = []
for f, v in catalog_kit.rows():
    if f in catalog_kit.SCRIPT_DRAWN:
        continue
    call, payload = catalog_kit.demo_call(f, v)
    payload = catalog_kit.payload_with_variant(f, v, payload)
    for size, p in (("example", payload), (GROWN, catalog_kit.grown(payload, GROWN, distinct=True))):
        try:
            page = catalog_kit.render(call, p)[0]
        except Exception:
            continue
        if "srcdoc=" in page:
            continue
        marks = list(card_kit._MARK.finditer(page))
        shown = iter(card_kit.cards(page))
        by_idx = {}
        for n, m in enumerate(marks):
            pts = re.search(r'\\sdata-pts="([^"]*)"', m.group(2)) if m.group(1) == "polyline" else None
            own = [next(shown) for _ in range(len(pts.group(1).split(",")) if pts else 1)]
            if not pts:
                by_idx.setdefault(m.group(3), []).append((n, own[0]))
        targets = []
        for idx, ms in by_idx.items():
            if len({(c[0], tuple(c[1])) for _, c in ms}) > 1:
                targets += [{"ordinal": n, "title": c[0], "kv": [list(x) for x in c[1]]} for n, c in ms]
        if targets:
            step = max(1, len(targets) // MOST)
            out.append({"row": f"{f}/{v}", "size": size, "html": page, "marks": len(marks),
                        "targets": targets[::step][:MOST]})
print(json.dumps(out))
`;

let browser;
const made = {};
before(async () => {
  if (!haveModule) return;
  for (const [build, dir] of BUILDS) made[build] = pythonJsonIn(dir, MAKE, JSON.stringify([GROWN, MOST]));
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

const same = (card, want) => card.title === want.title && card.rows.length === want.kv.length &&
  card.rows.every(([k, v], i) => k.toLowerCase() === want.kv[i][0].toLowerCase() && v === want.kv[i][1]);

for (const [build] of BUILDS) {
  test(`${build}: a mark that shares its index with another item's shows its own card`,
    { skip: !haveModule, timeout: 1800000 }, async () => {
      const faults = [];
      let hovered = 0;
      for (const p of made[build]) {
        const label = `${p.row} (${p.size})`;
        const { page, errors, close } = await openPage(browser, { html: p.html, viewport: { width: 1200, height: 900 } });
        const count = await page.evaluate(() => document.querySelectorAll('[data-idx]').length);
        if (count !== p.marks) faults.push(`${label}: ${count} marks in the page, ${p.marks} read from its text`);
        else {
          for (const t of p.targets) {
            await page.mouse.move(1, 1);
            // a mark drawn under others everywhere is not what the pointer finds
            const at = await topmostPointOnMark(page, t.ordinal);
            if (!at) continue;
            await page.mouse.move(at.x, at.y);
            const cards = await offeredCards(page);
            hovered += 1;
            if (!cards.some((c) => same(c, t))) {
              faults.push(`${label} mark ${t.ordinal}: shows ${JSON.stringify(cards.map((c) => [c.title, c.rows]))}, ` +
                `its own is ${JSON.stringify([t.title, t.kv])}`);
            }
          }
        }
        assertNoErrors(errors);
        await close();
      }
      assert.ok(made[build].length === 0 || hovered > 0, `${build}: no mark could be hovered`);
      assert.deepEqual(faults.slice(0, 20), [], `${faults.length} cards not the hovered mark's`);
    });
}
