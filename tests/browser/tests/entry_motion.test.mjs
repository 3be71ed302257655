// The entry animation of a chart of a thousand marks, the most that move, is
// over in about a second, with the page's own stagger and with the stagger
// of animate() and config(animation=True); a reader who asks for reduced
// motion sees the marks in their final state with no animation. Past a
// thousand marks a page draws still, whatever asks it to move.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, haveModule, pythonJson, assertNoErrors } from '../lib/harness.mjs';

const N = 1000;
const STILL = 3000;

function makePages(n) {
  return pythonJson(`
import json, korvanth
page = korvanth._korv_call("bar", json.dumps({"labels": [str(i) for i in range(${n})],
                                              "values": [i % 50 + 1 for i in range(${n})]}))
out = {"page": page, "animate": korvanth.Chart(page).animate(300).html}
korvanth.config(animation=True, animation_duration=300)
out["config"] = korvanth.Chart(page).html
print(json.dumps(out))
`);
}

// The marks' animations: how many, and when the last one ends (ms after
// the page's animations start).
function markAnimations(page) {
  return page.evaluate(() => {
    const marks = document.querySelectorAll('svg [data-idx]').length;
    const own = document.getAnimations().filter((a) => a.effect && a.effect.target && a.effect.target.matches('[data-idx]'));
    let end = 0;
    for (const a of own) end = Math.max(end, a.effect.getComputedTiming().endTime);
    return { marks, animated: own.length, end };
  });
}

let browser;
let pages;
let still;
before(async () => {
  if (!haveModule) return;
  pages = makePages(N);
  still = makePages(STILL);
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

for (const name of ['page', 'animate', 'config']) {
  test(`${N} marks are all shown within about a second (${name})`, { skip: !haveModule, timeout: 300000 }, async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    try {
      await page.setContent(pages[name], { waitUntil: 'load' });
      const a = await markAnimations(page);
      assert.equal(a.marks, N);
      assert.ok(a.animated >= N, `${a.animated} animations`);
      // the last mark starts at most 0.6 s in and runs its own 0.5 s at most
      assert.ok(a.end <= 1150, `the last mark's animation ends at ${a.end} ms`);
      // and when they have run, every mark stands in its final state
      await page.waitForFunction(() => document.getAnimations().every((x) => x.playState === 'finished'),
        null, { timeout: 120000 });
      const faint = await page.evaluate(() => [...document.querySelectorAll('svg [data-idx]')]
        .filter((el) => getComputedStyle(el).opacity !== '1').length);
      assert.equal(faint, 0);
      assertNoErrors(errors);
    } finally {
      await context.close();
    }
  });

}

// Nothing moves for a reader who asks for reduced motion, nor on a page past
// a thousand marks, whose marks have no transitions either.
const STANDING = [
  { what: 'with reduced motion nothing animates', options: { reducedMotion: 'reduce' }, set: () => pages, n: N },
  { what: `${STILL} marks stand still from the start`, options: {}, set: () => still, n: STILL, settled: true },
];

for (const name of ['page', 'animate', 'config']) {
  for (const c of STANDING) {
    test(`${c.what} (${name})`, { skip: !haveModule, timeout: 300000 }, async () => {
      const context = await browser.newContext(c.options);
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      try {
        await page.setContent(c.set()[name], { waitUntil: 'load' });
        const a = await markAnimations(page);
        assert.equal(a.marks, c.n);
        assert.equal(a.animated, 0);
        const faint = await page.evaluate((settled) => [...document.querySelectorAll('svg [data-idx]')]
          .filter((el) => getComputedStyle(el).opacity !== '1' ||
            (settled && getComputedStyle(el).transitionDuration !== '0s')).length, !!c.settled);
        assert.equal(faint, 0);
        assertNoErrors(errors);
      } finally {
        await context.close();
      }
    });
  }
}
