// Candlestick, Gantt and stackplot pages made by the built module load
// without console errors in every variant, and hovering a mark shows the
// tooltip of the row (or series) drawn there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, tooltipCard, haveModule, pythonJson } from '../lib/harness.mjs';

const CANDLES = ['basic', 'hollow', 'ohlc', 'heikin', 'outlined', 'line', 'mountain', 'range', 'volume'];
const GANTT = ['basic', 'progress', 'milestone'];
const STACKS = ['basic', 'streamgraph', 'normalized', 'radial', 'ribbon'];

function makePages() {
  const code = `
import json, korvanth
def call(name, **kw):
    return korvanth._korv_call(name, json.dumps(kw))
days = ["Mon", "Tue", "Wed", "Thu", "Fri"]
prices = dict(labels=days, open=[10, 12, 11, 13, 12], high=[14, 16, 13, 15, 14], low=[8, 11, 9, 12, 10],
              close=[12, 15, 10, 14, 11], volume=[100, 300, 50, 200, 120])
day_slots = json.dumps([{"title": "tip-" + d, "kv": [["day", d]]} for d in days])
tasks = dict(labels=["Design", "Build", "Test", "Launch"], start=[0, 5, 12, 18], end=[6, 14, 19, 18],
             categories=["Plan", "Dev", "Dev", "Plan"], color_values=[1, 0.6, 0.25, 0])
task_slots = json.dumps([{"title": "tip-" + t} for t in tasks["labels"]])
stack = dict(x_labels=["a", "b", "c", "d"], series=[[3, 4, 5, 4], [2, 2, 3, 3], [4, 3, 2, 4]],
             series_names=["One", "Two", "Three"])
stack_slots = json.dumps([{"title": "tip-" + n} for n in stack["series_names"]])
out = {}
for v in ${JSON.stringify(CANDLES)}:
    out["candle_" + v] = call("candlestick", variant=v, sort_order="desc", hover_json=day_slots, **prices)
out["candle_plain"] = call("candlestick", **prices)
for v in ${JSON.stringify(GANTT)}:
    out["gantt_" + v] = call("gantt", variant=v, sort_order="desc", hover_json=task_slots, **tasks)
for v in ${JSON.stringify(STACKS)}:
    out["stack_" + v] = call("stackplot", variant=v, hover_json=stack_slots, **stack)
print(json.dumps(out))
`;
  return pythonJson(code);
}

// A viewport point where the mark itself is the topmost element: bands and
// rings have bounding-box centres outside their own fill.
async function pointInside(page, selector, what = '') {
  const p = await page.evaluate((sel) => {
    for (const el of document.querySelectorAll(sel)) {
    const b = el.getBoundingClientRect();
    const mine = (x, y) => document.elementFromPoint(x, y) === el;
    // The first mark of the selector with a point of its own. Prefer a point clear of the edges (neighbouring bands share them),
    // else any point the mark owns (small dots).
    // Whole pixels: the page reads the pointer position in whole pixels.
    let any = null;
    const sx = Math.max(1, Math.floor(b.width / 40)), sy = Math.max(1, Math.floor(b.height / 40));
    // The box leaves the stroke out (a vertical line is 0 wide): look 2 px around it.
    for (let y = Math.floor(b.top) - 2; y <= b.bottom + 2; y += sy) {
      for (let x = Math.floor(b.left) - 2; x <= b.right + 2; x += sx) {
        if (!mine(x, y)) continue;
        if (mine(x - 2, y) && mine(x + 2, y) && mine(x, y - 2) && mine(x, y + 2)) return { x, y };
        any = any || { x, y };
      }
    }
    if (any) return any;
    }
    return null;
  }, selector);
  assert.ok(p, `no visible point of ${selector} ${what}`);
  return p;
}

async function hoverInside(page, selector, what = '') {
  const p = await pointInside(page, selector, what);
  // Away first (the card hides), then one move straight onto the point, so
  // no card shown on the way can sit under the pointer.
  await page.mouse.move(1, 1);
  await page.mouse.move(p.x, p.y);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

// Sorted by close, descending: Tue 15, Thu 14, Mon 12, Fri 11, Wed 10.
test('every candlestick variant loads cleanly and a sorted candle shows its own slot', { skip: !haveModule }, async () => {
  for (const v of CANDLES) {
    const { page, errors, close } = await openPage(browser, { html: pages[`candle_${v}`] });
    const idx = await page.evaluate(() => [...new Set([...document.querySelectorAll('svg [data-idx]')].map((e) => e.dataset.idx))]);
    assert.deepEqual(idx, ['0', '1', '2', '3', '4'], v);
    await hoverInside(page, 'svg [data-idx="1"]', v);
    assert.equal((await tooltipCard(page))?.title, 'tip-Thu', v);
    assertNoErrors(errors);
    await close();
  }
});

test('without slots a candle tooltip lists its prices', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.candle_plain });
  await hoverInside(page, 'rect[data-idx="2"]');
  const card = await tooltipCard(page);
  assert.equal(card.title, 'Wed');
  assert.deepEqual(card.rows.filter(([k]) => ['Open', 'High', 'Low', 'Close'].includes(k)),
    [['Open', '11.00'], ['High', '13.00'], ['Low', '9.00'], ['Close', '10.00']]);
  assertNoErrors(errors);
  await close();
});

// Sorted by start, descending: Launch, Test, Build, Design.
test('every Gantt variant loads cleanly and a sorted task shows its own slot', { skip: !haveModule }, async () => {
  for (const v of GANTT) {
    const { page, errors, close } = await openPage(browser, { html: pages[`gantt_${v}`] });
    const n = await page.evaluate(() => document.querySelectorAll('svg [data-idx]:not([data-legend])').length);
    assert.equal(n, 4, v);
    await hoverInside(page, 'svg [data-idx="2"]');
    assert.equal((await tooltipCard(page))?.title, 'tip-Build', v);
    await hoverInside(page, 'svg [data-idx="0"]');
    assert.equal((await tooltipCard(page))?.title, 'tip-Launch', v);
    assertNoErrors(errors);
    await close();
  }
});

test('every stackplot variant loads cleanly and a band shows its series slot', { skip: !haveModule }, async () => {
  for (const v of STACKS) {
    const { page, errors, close } = await openPage(browser, { html: pages[`stack_${v}`] });
    const n = await page.evaluate(() => document.querySelectorAll('svg path[data-idx]').length);
    assert.equal(n, 3, v);
    for (const [i, name] of [[1, 'Two'], [2, 'Three']]) {
      await hoverInside(page, `svg path[data-idx="${i}"]`);
      assert.equal((await tooltipCard(page))?.title, `tip-${name}`, `${v} ${i}`);
    }
    assertNoErrors(errors);
    await close();
  }
});
