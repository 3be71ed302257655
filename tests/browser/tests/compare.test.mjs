// The comparison page of two bar charts made by the built module: it loads
// with both charts framed, the cards stand in rank order, and the common
// scale redraws the bars of each framed chart against one maximum.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, sleep, moduleDir, haveModule, pythonJson } from '../lib/harness.mjs';


function makePages() {
  const code = `
import json, korvanth
def bar(**kw): return korvanth.Chart(korvanth._korv_call("bar", json.dumps(kw)))
low = bar(title="Low", labels=["a", "b"], values=[1, 2])
high = bar(title="High", labels=["a", "b"], values=[5, 6])
print(json.dumps({
  "plain": low.compare([high], arrows=True).html,
  "scaled": low.compare([high], scale=True).html,
}))
`;
  return pythonJson(code);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) throw new Error(`built module missing in ${moduleDir}; set KORV_BUILD_DIR`);
  pages = makePages();
  browser = await launch();
});
after(async () => { await browser?.close(); });

// The framed charts, in card order, once each has drawn its svg and its
// entry animations have run out.
async function chartFrames(page) {
  const handles = await page.$$('iframe');
  const frames = [];
  for (const h of handles) {
    const f = await h.contentFrame();
    await f.waitForSelector('svg rect[data-v]');
    await f.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {}))));
    frames.push(f);
  }
  return frames;
}

const cards = (page) => page.$$eval("span[style*='color:#f1f5f9']", (s) => s.map((e) => e.textContent));
const badges = (page) => page.$$eval("span[style*='flex-shrink:0']", (s) => s.map((e) => e.textContent));

test('two bar charts load as cards in rank order', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.plain, viewport: { width: 1200, height: 900 } });
  assert.deepEqual(await cards(page), ['High', 'Low']);
  assert.deepEqual(await badges(page), ['#1', 'sum 11.00', '#2', 'sum 3.00 - 8.00']);
  const frames = await chartFrames(page);
  assert.equal(frames.length, 2);
  const titles = await Promise.all(frames.map((f) => f.$eval('.zk-ttl', (e) => e.textContent)));
  assert.deepEqual(titles, ['High', 'Low']);
  // Cards sit side by side with the arrow between them.
  const xs = await page.$$eval('iframe', (fs) => fs.map((f) => f.getBoundingClientRect().left));
  assert.ok(xs[0] < xs[1]);
  assert.equal(await page.$eval('body > div > div:nth-child(2)', (e) => e.textContent), '>>>');  // |11 - 3| / 11
  await sleep(100);
  assertNoErrors(errors);
  await close();
});

test('the common scale redraws every bar against the largest value', async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.scaled, viewport: { width: 1200, height: 900 } });
  const frames = await chartFrames(page);
  assert.equal(frames.length, 2);
  for (const f of frames) {
    const bars = await f.$$eval('rect[data-idx][data-v]', (rs) => {
      const zk = document.querySelector('svg').getAttribute('data-zk').split(',').map(Number);
      return rs.map((r) => ({ v: +r.getAttribute('data-v'), y: +r.getAttribute('y'),
        h: +r.getAttribute('height'), top: zk[1], ph: zk[3] }));
    });
    assert.equal(bars.length, 2);
    for (const b of bars) {
      const nh = (b.v / 6) * b.ph;
      assert.ok(Math.abs(b.h - nh) < 1e-6, `height ${b.h} for ${b.v}`);
      assert.ok(Math.abs(b.y - (b.top + b.ph - nh)) < 1e-6, `y ${b.y} for ${b.v}`);
    }
  }
  await sleep(100);
  assertNoErrors(errors);
  await close();
});
