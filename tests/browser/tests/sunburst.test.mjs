// Sunburst pages made by the built module load without console errors in
// every variant, each segment shows its own tooltip, and the zoomable page
// drills in on a click and back out from the centre, at ten thousand rings
// too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, assertNoErrors, assertOwnTooltips, clickMark, haveModule, haveEarlierModule, pythonJson,
  pythonJsonIn, moduleDir, earlierModuleDir, hoverMark, tooltipCard, sleep } from '../lib/harness.mjs';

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

// Ten thousand rings, in this build and the earlier build's two files (the
// same script): twenty groups of 499 leaves, each leaf under a pixel at
// the rim, and the catalog example grown to ten thousand distinct items,
// every ring under a pixel. The page answers within a few seconds of its
// load event, draws the rings under a pixel as one band a run of them (a
// few hundred paths drawn, not ten thousand), and a click on a group zooms
// into its leaves, each then drawn whole with its card; a click on a band
// zooms into the rings it holds. Each frame of the zoom touches the rings it
// shows: the zoom ends within a few seconds. (The page held its tab past 45
// seconds in every build, each frame redoing every ring.)
const MANY = `
import json, sys, catalog_kit, korvanth
n = 10000
groups = ["g%d" % k for k in range(20)]
tree = {"labels": groups + ["leaf %d" % k for k in range(n - 20)],
        "parents": [""] * 20 + [groups[k % 20] for k in range(n - 20)],
        "values": [0] * 20 + [1 + k % 3 for k in range(n - 20)], "variant": "zoomable"}
call, payload = catalog_kit.demo_call("sunburst", "zoomable")
small = korvanth._korv_call(call, json.dumps(payload))
grown = korvanth._korv_call(call, json.dumps(catalog_kit.grown(payload, n, distinct=True)))
print(json.dumps({"tree": korvanth._korv_call("sunburst", json.dumps(tree)), "grown": grown, "small": small}))
`;

const drawnRings = () => {
  const on = [...document.querySelectorAll('path[data-idx]')].filter((p) => p.getAttribute('d'));
  return { rings: document.querySelectorAll('path[data-idx]').length, drawn: on.length,
    bands: [...document.querySelectorAll('path.zk-sb-band')].filter((p) => p.getAttribute('d')).length,
    labels: on.map((p) => p.getAttribute('data-lbl')) };
};

// A viewport point of the widest drawn path the selector picks, where it is the topmost element.
const pointOn = (page, selector) => page.evaluate((sel) => {
  let best = null, area = 0;
  for (const p of document.querySelectorAll(sel)) {
    if (!p.getAttribute('d')) continue;
    const r = p.getBoundingClientRect();
    if (r.width * r.height > area) { area = r.width * r.height; best = p; }
  }
  if (!best) return null;
  const r = best.getBoundingClientRect();
  for (let i = 1; i < 32; ++i)
    for (let j = 1; j < 32; ++j) {
      const x = Math.round(r.left + (r.width * i) / 32), y = Math.round(r.top + (r.height * j) / 32);
      if (document.elementFromPoint(x, y) === best) return { x, y, lbl: best.getAttribute('data-lbl') };
    }
  return null;
}, selector);

async function openTimed(html) {
  const file = join(dir, `zoom-${++opened}.html`);
  writeFileSync(file, html);
  const context = await browser.newContext({ viewport: { width: 760, height: 760 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  const after = await page.evaluate(() => performance.now() - performance.getEntriesByType('navigation')[0].loadEventEnd);
  return { page, errors, after, close: () => context.close() };
}

// How long a click takes to be answered and its zoom to end (the frames that
// follow it until the script asks for no more), in ms.
async function clickAndZoom(page, at) {
  const t = Date.now();
  await page.mouse.click(at.x, at.y);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  const answered = Date.now() - t;
  await sleep(680);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r()))));
  return { answered, zoomed: Date.now() - t };
}

let dir, opened = 0;
test('ten thousand zoomable rings answer at once, draw the thin ones as bands and zoom within seconds', { skip: !haveModule, timeout: 900000 },
  async () => {
    dir = mkdtempSync(join(tmpdir(), 'korv-zoomable-'));
    try {
      for (const [which, pyDir] of [['this build', moduleDir], ['earlier', earlierModuleDir('earlier')], ['earlier2', earlierModuleDir('earlier2')]]) {
        if (which !== 'this build' && !haveEarlierModule(which)) continue;
        const pages = pythonJsonIn(pyDir, MANY);
        // the machine's lag: the slowest of three small zoomable pages
        let lag = 0;
        for (let k = 0; k < 3; ++k) {
          const s = await openTimed(pages.small);
          lag = Math.max(lag, s.after);
          await s.close();
        }
        const bound = 3000 + 20 * lag;
        const say = (what, ms) => `${which}: ${what} ${ms.toFixed(0)} ms (bound ${bound.toFixed(0)} ms)`;

        const tree = await openTimed(pages.tree);
        assert.ok(tree.after <= bound, say('the tree answered after its load event in', tree.after));
        let seen = await tree.page.evaluate(drawnRings);
        assert.equal(seen.rings, 10000);
        // the twenty groups whole, each one's leaves a band
        assert.deepEqual(seen.labels.slice().sort(), Array.from({ length: 20 }, (_, k) => `g${k}`).sort(), which);
        assert.equal(seen.bands, 20, `${which}: ${seen.bands} bands`);
        const group = await pointOn(tree.page, 'path[data-idx][cursor="pointer"]');
        assert.ok(group, `${which}: no group to click`);
        let took = await clickAndZoom(tree.page, group);
        assert.ok(took.answered <= bound && took.zoomed <= bound + 680, say('the click was answered and its zoom ended in', took.zoomed));
        seen = await tree.page.evaluate(drawnRings);
        // the group and its 499 leaves, each drawn whole; no band left
        assert.equal(seen.drawn, 500, `${which}: ${seen.drawn} rings drawn after the zoom`);
        assert.ok(seen.labels.includes(group.lbl) && seen.labels.filter((l) => l.startsWith('leaf ')).length === 499, which);
        assert.equal(seen.bands, 0);
        const leaf = seen.labels.find((l) => l.startsWith('leaf '));
        // (the click pinned the group's card)
        await tree.page.keyboard.press('Escape');
        await hoverMark(tree.page, `path[data-lbl="${leaf}"]`);
        const card = await tooltipCard(tree.page);
        assert.equal(card && card.title, leaf, `${which}: card ${JSON.stringify(card)}`);
        assertNoErrors(tree.errors);
        await tree.close();

        const grown = await openTimed(pages.grown);
        assert.ok(grown.after <= bound, say('the grown example answered after its load event in', grown.after));
        seen = await grown.page.evaluate(drawnRings);
        assert.ok(seen.drawn + seen.bands < 2000, `${which}: ${seen.drawn} rings and ${seen.bands} bands drawn`);
        const band = await pointOn(grown.page, 'path.zk-sb-band');
        assert.ok(band, `${which}: no band to click`);
        took = await clickAndZoom(grown.page, band);
        assert.ok(took.zoomed <= bound + 680, say('the band\'s zoom ended in', took.zoomed));
        const after = await grown.page.evaluate(drawnRings);
        assert.ok(after.drawn > seen.drawn, `${which}: the band's rings are drawn after its zoom (${after.drawn} of ${seen.drawn})`);
        assertNoErrors(grown.errors);
        await grown.close();
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
