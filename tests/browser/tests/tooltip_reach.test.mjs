// The tooltip card follows the pointer 16 px to its right. One quick move
// from a mark onto its right-hand neighbour lands where the card is: the
// card must let the pointer through, so the neighbour's own card shows.
// Its controls answer once it is pinned and holds still.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, pointOnMark, clickMark, svgPoint, haveModule, pythonJson,
  pythonJsonIn, earlierModuleDir, haveEarlierModule, tipBox, onVertex } from '../lib/harness.mjs';

function makePages() {
  return pythonJson(`
import json, korvanth
def kc(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
regions = ["Africa", "Americas", "Asia", "Europe", "Oceania"]
# Points closer than a card's width, as in a real series.
names = regions + ["Arctic", "Atlantic", "Pacific"]
tips = json.dumps([{"title": r, "kv": []} for r in names])
out = {
    "bar": kc("bar", labels=regions, values=[54.8, 73.6, 70.7, 77.6, 80.7]),
    "line": kc("line", variant="basic", labels=names, values=[1, 3, 2.8, 4, 3, 2, 1, 2], show_points=True,
               hover_json=tips),
    "default_line": kc("build_line_chart", labels=names, values=[1, 3, 2.8, 2.7, 3, 2, 1, 2]),
    "scatter": kc("scatter", x=list(range(1, 9)), y=[2, 4, 3, 2.9, 4, 3, 2, 1], hover_json=tips),
    "map": kc("choropleth", labels=["FR", "DE", "PL"], values=[10, 20, 30]),
    "stacked": kc("bar", labels=["a", "b"], values=[3, 2]),
}
print(json.dumps(out))
`);
}

// The earlier build's bar page, which carries the same card.
const EARLIER_BAR = `
import json, korvanth
print(json.dumps(korvanth._korv_call("bar", json.dumps({"labels": ["Africa", "Americas", "Asia", "Europe", "Oceania"],
                                                         "values": [54.8, 73.6, 70.7, 77.6, 80.7]}))))
`;

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  if (haveEarlierModule()) pages.earlier_bar = pythonJsonIn(earlierModuleDir(), EARLIER_BAR);
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

// Mark sel's point nearest the height of `a` where the mark is the topmost:
// the card hangs from the pointer's height, so that is where it covers B.
const mark = (sel) => async (page, a) => {
  if (a) {
    const q = await page.evaluate(([sel, y]) => {
      const el = document.querySelector(sel), r = el.getBoundingClientRect();
      const x = Math.round(r.left + r.width / 2);
      const on = (yy) => {
        const top = document.elementsFromPoint(x, yy).find((e) => e.closest('[data-idx]'));
        return top && top.closest('[data-idx]') === el;
      };
      const from = Math.round(Math.min(Math.max(y, r.top), r.bottom)), dir = from > r.top + r.height / 2 ? -1 : 1;
      for (let yy = from; yy >= r.top - 1 && yy <= r.bottom + 1; yy += dir) if (on(yy)) return { x, y: yy };
      return null;
    }, [sel, a.y]);
    if (q) return q;
  }
  return pointOnMark(page, sel);
};
// A longitude and latitude on the 1200 x 600 world map, in viewport pixels.
const lonLat = (lon, lat) => (page) => svgPoint(page, (lon + 169.110266) / 359.596545 * 1200,
  (83.600842 - lat) / 142.109315 * 600);

// [page, where mark A is, where its right-hand neighbour B is, A's title, B's title]
const CASES = [
  ['bar', mark('rect[data-idx="3"]'), mark('rect[data-idx="4"]'), 'Europe', 'Oceania'],
  ['bar', mark('rect[data-idx="0"]'), mark('rect[data-idx="1"]'), 'Africa', 'Americas'],
  ['line', mark('circle[data-idx="1"]'), mark('circle[data-idx="2"]'), 'Americas', 'Asia'],
  ['default_line', (p) => onVertex(p, 2), (p) => onVertex(p, 3), 'Asia', 'Europe'],
  ['scatter', mark('[data-idx="2"]'), mark('[data-idx="3"]'), 'Asia', 'Europe'],
  ['map', lonLat(2.5, 47.5), lonLat(10.5, 48.2), 'FR', 'DE'],
  ['map', lonLat(11, 51), lonLat(18, 51.5), 'DE', 'PL'],
  ['earlier_bar', mark('rect[data-idx="3"]'), mark('rect[data-idx="4"]'), 'Europe', 'Oceania'],
];

test('one quick move onto the next mark shows that mark\'s card', { skip: !haveModule }, async () => {
  for (const [name, whereA, whereB, titleA, titleB] of CASES) {
    if (!pages[name]) continue;  // a build folder without the earlier build
    const label = `${name}: ${titleA} to ${titleB}`;
    const { page, errors, close } = await openPage(browser, { html: pages[name], viewport: { width: 1300, height: 800 } });
    const a = await whereA(page), b = await whereB(page, a);
    await page.mouse.move(a.x - 20, a.y);
    await page.mouse.move(a.x, a.y, { steps: 4 });
    assert.equal((await tooltipCard(page))?.title, titleA, label);
    const shown = await tipBox(page);
    assert.equal(shown.events, 'none', label);
    // The move must end on the card's place, or it proves nothing.
    assert.ok(b.x >= shown.left && b.x <= shown.right && b.y >= shown.top && b.y <= shown.bottom,
      `${label}: B ${JSON.stringify(b)} under A's card ${JSON.stringify(shown)}`);
    await page.mouse.move(b.x, b.y);
    assert.equal((await tooltipCard(page))?.title, titleB, label);
    assertNoErrors(errors);
    await close();
  }
});

test('a pinned card of stacked marks answers its arrows; a hovering one lets the pointer through', { skip: !haveModule }, async () => {
  // Two marks under one point: a copy of the first bar laid over it.
  const { page, errors, close } = await openPage(browser, { html: pages.stacked });
  await page.evaluate(() => {
    const r = document.querySelector('rect[data-idx="0"]');
    const c = r.cloneNode();
    c.setAttribute('data-idx', '1');
    r.after(c);
  });
  const p = await pointOnMark(page, 'rect[data-idx="1"]');
  await page.mouse.move(p.x - 20, p.y);
  await page.mouse.move(p.x, p.y, { steps: 4 });
  assert.equal((await tooltipCard(page))?.counter, '1 / 2');
  const arrow = () => page.evaluate(() => {
    const b = document.querySelector('#zk-tip .zk-nav-btn[data-d="1"]');
    const r = b.getBoundingClientRect();
    return { events: getComputedStyle(b).pointerEvents, x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  assert.equal((await arrow()).events, 'none');
  await clickMark(page, 'rect[data-idx="1"]');
  const on = await arrow();
  assert.equal(on.events, 'auto');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('zk-tip')).pointerEvents), 'none');
  await page.mouse.move(on.x, on.y, { steps: 6 });
  await page.mouse.down();
  await page.mouse.up();
  assert.equal((await tooltipCard(page))?.counter, '2 / 2');
  // Escape unpins: the arrows stop answering.
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('zk-tip').classList.contains('zk-pin')), false);
  assertNoErrors(errors);
  await close();
});
