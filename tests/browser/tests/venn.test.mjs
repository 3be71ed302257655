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

// Each exclusive region is one outline drawn once; drawn, it must show what
// its circle masked by every other circle shows (but along its edges, where
// the two are smoothed apart).
test('exclusive regions paint what masks of every other circle paint', { skip: !haveModule }, async () => {
  const many = pythonJson(`
import json, korvanth
print(json.dumps([korvanth._korv_call("venn", json.dumps({"variant": "exclusive", "labels": ["S%d" % i for i in range(n)],
    "values": [10 + i for i in range(n)]})) for n in (1, 2, 3, 5, 9)]))
`);
  for (const html of many) {
    const { page, errors, close } = await openPage(browser, { html });
    const svg = page.locator('svg').first();
    const drawn = await svg.screenshot();
    const n = await page.evaluate(() => {
      const NS = 'http://www.w3.org/2000/svg';
      const svg = document.querySelector('svg');
      const circles = [...svg.querySelectorAll('circle[data-idx]')];
      const defs = svg.appendChild(document.createElementNS(NS, 'defs'));
      const regions = [...svg.querySelectorAll('path[fill-opacity="0.7"]')];
      regions.forEach((region) => {
        const i = circles.findIndex((c) => c.getAttribute('fill') === region.getAttribute('fill'));
        const mask = defs.appendChild(document.createElementNS(NS, 'mask'));
        mask.id = `direct${i}`;
        mask.setAttribute('maskUnits', 'userSpaceOnUse');
        const bg = mask.appendChild(document.createElementNS(NS, 'rect'));
        for (const [k, v] of [['width', '100%'], ['height', '100%'], ['fill', 'black']]) bg.setAttribute(k, v);
        circles.forEach((c, j) => {
          const d = document.createElementNS(NS, 'circle');
          for (const a of ['cx', 'cy', 'r']) d.setAttribute(a, c.getAttribute(a));
          d.setAttribute('fill', j === i ? 'white' : 'black');
          if (j === i) mask.insertBefore(d, bg.nextSibling); else mask.appendChild(d);
        });
        const over = document.createElementNS(NS, 'circle');
        for (const a of ['cx', 'cy', 'r']) over.setAttribute(a, circles[i].getAttribute(a));
        over.setAttribute('fill', region.getAttribute('fill'));
        over.setAttribute('fill-opacity', '0.7');
        over.setAttribute('mask', `url(#direct${i})`);
        region.replaceWith(over);
      });
      return [regions.length, circles.length];
    });
    assert.equal(n[0], n[1], 'a region a set');
    const masked = await svg.screenshot();
    // pixels that differ clearly, and those of them where the picture is
    // flat around them (not on an edge, where the two are smoothed apart)
    const { pixels, apart, far } = await page.evaluate(async ([one, two]) => {
      const rgba = async (b64) => {
        const img = new Image();
        img.src = `data:image/png;base64,${b64}`;
        await img.decode();
        const c = new OffscreenCanvas(img.width, img.height), g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        return [g.getImageData(0, 0, img.width, img.height).data, img.width];
      };
      const [[a, w], [b]] = await Promise.all([rgba(one), rgba(two)]);
      const gap = (x, i, y, j) => Math.max(Math.abs(x[i] - y[j]), Math.abs(x[i + 1] - y[j + 1]), Math.abs(x[i + 2] - y[j + 2]));
      const around = [-4, 4, -4 * w, 4 * w, -4 * w - 4, -4 * w + 4, 4 * w - 4, 4 * w + 4];
      let apart = 0, far = 0;
      for (let k = 0; k < a.length; k += 4) {
        if (gap(a, k, b, k) <= 40) continue;
        apart += 1;
        if (around.every((d) => k + d < 0 || k + d >= a.length || gap(a, k + d, a, k) <= 8)) far += 1;
      }
      return { pixels: a.length / 4, apart, far };
    }, [drawn.toString('base64'), masked.toString('base64')]);
    assert.ok(apart < pixels / 100, `${apart} pixels of ${pixels} differ`);
    assert.ok(far < 20, `${far} pixels differ away from an edge`);
    assertNoErrors(errors);
    await close();
  }
});
