// A crowd of real names (crowd_kit.crowded: gapminder's 142 countries of
// 2007 in place of a catalog example's names) thins what each page writes;
// a name it leaves unwritten is on the card of a mark that carries it. For
// each row below, the pointer goes to such a mark (to the point of a line
// that carries it) and the card shown names it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, moduleDir, pythonJsonIn, tooltipText, sleep } from '../lib/harness.mjs';

// Rows whose crowded pages thin their names, each with a mark of another kind.
const ROWS = ['line/multi', 'line/dashed', 'area/basic', 'stackplot/basic', 'parallel/basic', 'radar/basic',
  'correlogram/circle', 'chord/basic', 'dendrogram/vertical', 'ridgeline/basic', 'venn/basic',
  'bubble/labeled', 'heatmap/marginal', 'wordcloud/labelmap', 'pulse/wave'];

// {row: {html, name, ordinal, point}}: the crowded page, a name of its
// longest list of names that it leaves unwritten, the ordinal of the [data-idx] mark whose card holds it, and for
// a line of point cards the point's index along it (null otherwise).
const MAKE = `
import html, json, re, sys
import catalog_kit, crowd_kit
out = {}
for row in json.loads(sys.stdin.read()):
    f, v = row.split("/")
    call, payload = catalog_kit.demo_call(f, v)
    payload = catalog_kit.payload_with_variant(f, v, payload)
    paths = crowd_kit.read_paths(catalog_kit.render(call, payload)[0], payload)
    grown = crowd_kit.crowded(payload, 142)
    page = catalog_kit.render(call, grown)[0]
    # the names of the crowded list (the longest read), which the page thins
    lists = [p for p in paths if crowd_kit.most_names(grown, {p}) == crowd_kit.most_names(grown, paths)]
    names = crowd_kit.given_names(grown, set(lists[:1]))
    written = {t.whole for t in crowd_kit.texts(page)} | crowd_kit.key_names(page)
    svg = page[page.index("<svg"):page.rindex("</svg>")]
    # a line of point cards names its points from the svg's lists of names
    listed = re.search(r'\\sdata-names="([^"]*)"[^>]*\\sdata-series-names="([^"]*)"', svg)
    xs, ss = (json.loads(html.unescape(g)) for g in listed.groups()) if listed else ([], [])
    found = None
    for n, m in enumerate(re.finditer(r"<\\w+\\b[^>]*\\sdata-idx=[^>]*>", svg)):
        tag = m.group(0)
        lbl = re.search(r'\\sdata-lbl="([^"]*)"', tag)
        at = re.search(r'\\sdata-card="(\\d+),(\\d+)"', tag)
        pts = re.search(r'\\sdata-pts="([^"]*)"', tag)
        if at and not pts:
            # a cell (or a marker) names its row and column from the same lists
            r, c = int(at.group(1)), int(at.group(2))
            rn, cn = (str(ss[r]) if r < len(ss) else ""), (str(xs[c]) if c < len(xs) else "")
            card = f"{rn} \u2014 {cn}" if rn and cn else rn + cn
            hit = [x for x in names - written if re.search(crowd_kit.word(x), card)]
            if hit:
                found = {"name": hit[0], "ordinal": n, "point": None}
        elif at:
            s, a = int(at.group(1)), int(at.group(2))
            points = len(pts.group(1).split(","))
            series = ss[s] if s < len(ss) else ""
            point_names = [xs[j] if j < len(xs) else "" for j in range(a, a + points)]
            for k, card in enumerate(f"{series} \u2014 {x}" if series else x for x in point_names):
                hit = [x for x in names - written if re.search(crowd_kit.word(x), card)]
                if hit:
                    found = {"name": hit[0], "ordinal": n, "point": k}
                    break
        elif lbl:
            card = html.unescape(lbl.group(1))
            hit = [x for x in names - written if re.search(crowd_kit.word(x), card)]
            if hit:
                found = {"name": hit[0], "ordinal": n, "point": None}
        if found:
            break
        hit = [x for x in names - written if any(re.search(crowd_kit.word(x), html.unescape(a))
                                                 for a in re.findall(r'\\sdata-[rc]="([^"]*)"', tag))]
        if hit:
            found = {"name": hit[0], "ordinal": n, "point": None}
            break
    out[row] = dict(found or {}, html=page)
print(json.dumps(out))
`;

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = pythonJsonIn(moduleDir, MAKE, JSON.stringify(ROWS));
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

// Viewport point of the mark: the point `k` of a line, else a spot of the
// mark that the pointer lands on with that mark topmost.
async function spotOf(page, ordinal, k) {
  return page.evaluate(([ordinal, k]) => {
    const el = document.querySelectorAll('svg [data-idx]')[ordinal];
    el.scrollIntoView({ block: 'center', inline: 'center' });
    if (k !== null) {
      const q = new DOMPoint(el.points.getItem(k).x, el.points.getItem(k).y).matrixTransform(el.getScreenCTM());
      return { x: Math.round(q.x), y: Math.round(q.y) };
    }
    // the topmost mark there, else one of the marks the card offers there
    const r = el.getBoundingClientRect();
    let under = null;
    for (let i = 0; i <= 16; i++) {
      for (let j = 0; j <= 16; j++) {
        const x = Math.round(r.left + (r.width * i) / 16), y = Math.round(r.top + (r.height * j) / 16);
        const marks = document.elementsFromPoint(x, y).filter((h) => h.closest && h.closest('[data-idx]'))
          .map((h) => h.closest('[data-idx]'));
        if (marks[0] === el) return { x, y };
        if (!under && marks.includes(el)) under = { x, y };
      }
    }
    return under;
  }, [ordinal, k]);
}

for (const row of ROWS) {
  test(`${row}: a name the crowded page leaves unwritten shows on the card of its mark`, { skip: !haveModule },
    async () => {
      const { html, name, ordinal, point } = pages[row];
      assert.ok(name, `${row}: the crowded page leaves no name to a card`);
      // the name as a word of its own, not the start of a longer one
      // ("Guinea-Bissau", a repeat's "Albania 2")
      const named = new RegExp(`(^|[^\\p{L}\\p{N}_-])${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?![\\p{L}\\p{N}_-])(?! \\d)`, 'u');
      const names = (t) => t !== null && named.test(t);
      const { page, errors, close } = await openPage(browser, { html, viewport: { width: 1300, height: 1000 } });
      const p = await spotOf(page, ordinal, point);
      assert.ok(p, `${row}: no spot of the mark takes the pointer`);
      await page.mouse.move(p.x - 30, p.y - 30);
      await page.mouse.move(p.x, p.y, { steps: 6 });
      // the card may offer the marks under the pointer in turn: walk them
      let text = null;
      const deadline = Date.now() + 20000;
      while (Date.now() < deadline) {
        text = await tooltipText(page);
        if (text !== null) break;
        await sleep(50);
      }
      assert.ok(text !== null, `${row}: no card shows over the mark`);
      const seen = [text];
      for (let i = 0; i < 256 && !seen.some(names); i++) {
        const moved = await page.evaluate(() => {
          const next = document.querySelector('#zk-tip .zk-nav-btn[data-d="1"]:not(.zk-nav-dis)');
          if (next) next.click();
          return !!next;
        });
        if (!moved) break;
        seen.push(await tooltipText(page));
      }
      assert.ok(seen.some(names), `${row}: the card reads ${JSON.stringify(seen)}, not ${name}`);
      assertNoErrors(errors);
      await close();
    });
}
