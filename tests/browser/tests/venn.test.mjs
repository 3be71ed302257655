// Venn pages made by the built module load without console errors in every
// variant, and each set's circle shows its own tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, haveModule, pythonJson } from '../lib/harness.mjs';

const VARIANTS = ['basic', 'euler', 'filled', 'minimal', 'exclusive'];
const LABELS = ['Python', 'C++', 'Rust'];

function makePages() {
  return pythonJson(`
import json, korvanth
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in ${JSON.stringify(LABELS)}])
print(json.dumps({v: korvanth._korv_call("venn", json.dumps({"title": "Languages", "variant": v,
    "labels": ${JSON.stringify(LABELS)}, "values": [40, 30, 20], "hover_json": slots}))
    for v in ${JSON.stringify(VARIANTS)}}))
`);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every venn variant loads cleanly and each circle shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v] });
    await assertOwnTooltips(page, v, LABELS.length, (i) => 'tip-' + LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});

// The exclusive masks reach the other circles through shared groups; drawn,
// they must show what masks holding every other circle themselves show.
test('shared exclusive masks paint the same pixels as direct ones', { skip: !haveModule }, async () => {
  const many = pythonJson(`
import json, korvanth
print(json.dumps([korvanth._korv_call("venn", json.dumps({"variant": "exclusive", "labels": ["S%d" % i for i in range(n)],
    "values": [10 + i for i in range(n)]})) for n in (2, 3, 5, 9)]))
`);
  for (const html of many) {
    const { page, errors, close } = await openPage(browser, { html });
    const svg = page.locator('svg').first();
    const shared = await svg.screenshot();
    await page.evaluate(() => {
      const NS = 'http://www.w3.org/2000/svg';
      const circles = Array.from(document.querySelectorAll('defs > circle[id]'));
      document.querySelectorAll('defs > mask').forEach((mask, i) => {
        const bg = mask.querySelector('rect');
        mask.replaceChildren(bg);
        circles.forEach((c, j) => {
          const d = document.createElementNS(NS, 'circle');
          for (const a of ['cx', 'cy', 'r']) d.setAttribute(a, c.getAttribute(a));
          d.setAttribute('fill', j === i ? 'white' : 'black');
          if (j === i) mask.insertBefore(d, bg.nextSibling); else mask.appendChild(d);
        });
      });
    });
    const direct = await svg.screenshot();
    assert.ok(shared.equals(direct), 'the exclusive regions differ from the direct masks');
    assertNoErrors(errors);
    await close();
  }
});
