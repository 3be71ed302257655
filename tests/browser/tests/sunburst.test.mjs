// Sunburst pages made by the built module load without console errors in
// every variant, each segment shows its own tooltip, and the zoomable page
// drills in on a click and back out from the centre.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, assertOwnTooltips, clickMark, haveModule, pythonJson, sleep }
  from '../lib/harness.mjs';

const VARIANTS = ['basic', 'donut', 'outlined', 'gapped', 'depth_fade', 'mono', 'zoomable'];
const LABELS = ['Company', 'Sales', 'Tech', 'EMEA', 'Americas', 'Web', 'Apps'];

function makePages() {
  const code = `
import json, korvanth
labels = ${JSON.stringify(LABELS)}
def sb(**kw):
    return korvanth._korv_call("sunburst", json.dumps(dict({"title": "Org", "labels": labels,
        "parents": ["", "Company", "Company", "Sales", "Sales", "Tech", "Tech"],
        "values": [0, 0, 0, 14, 11, 9, 7]}, **kw)))
slots = json.dumps([{"title": "tip-" + t, "kv": [["k", t]]} for t in labels])
print(json.dumps({v: sb(variant=v, hover_json=slots) for v in ${JSON.stringify(VARIANTS)}}))
`;
  return pythonJson(code);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every sunburst variant loads cleanly and each segment shows its own slot', { skip: !haveModule }, async () => {
  for (const v of VARIANTS) {
    const { page, errors, close } = await openPage(browser, { html: pages[v], viewport: { width: 760, height: 760 } });
    await assertOwnTooltips(page, v, LABELS.length, (i) => 'tip-' + LABELS[i]);
    assertNoErrors(errors);
    await close();
  }
});

test('the zoomable sunburst drills into a branch on click and back out from the centre', { skip: !haveModule },
  async () => {
    const { page, errors, close } = await openPage(browser, { html: pages.zoomable, viewport: { width: 760, height: 760 } });
    const widthOf = (i) => page.evaluate((i) => {
      const p = document.querySelector(`path[data-idx="${i}"]`);
      return p.getAttribute('d') ? p.getBBox().width : 0;
    }, i);
    const tech = await widthOf(2);
    assert.ok(tech > 0);
    // Leaves take no click: the cursor says so.
    assert.equal(await page.evaluate(() => document.querySelector('path[data-idx="3"]').getAttribute('cursor')), 'default');
    await clickMark(page, 'path[data-idx="1"]');
    await sleep(900);
    // Sales fills the innermost ring, Tech is out of the window.
    assert.equal(await widthOf(2), 0);
    assert.ok((await widthOf(3)) > 0 && (await widthOf(4)) > 0);
    await page.evaluate(() => document.querySelector('.zk-sb-up').dispatchEvent(new MouseEvent('click', { bubbles: true })));
    await sleep(900);
    assert.ok(Math.abs((await widthOf(2)) - tech) < 0.5);
    assertNoErrors(errors);
    await close();
  });
