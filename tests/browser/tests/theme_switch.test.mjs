// A themed page keeps its picture across the switch from a filter a mark to
// a filter a group: under each theme word, a scatter and a bubble page on
// each side of the switch (theme_pages_kit.py switch: the same marks spaced
// apart on the left of the plot, as many more on the right as the page takes
// to switch), a page of a catalog row's bubbles lying over one another, and
// one of that row grown to as many such bubbles as the theme draws with a
// filter a mark (a crowd just short of its switch), draw their
// shared marks alike, screenshot against screenshot. A region cut
// at a mark's box once painted a square halo behind each small mark on one
// side only; one group under overlapping bubbles drew its shadows and glows
// under them all, where a later mark's fall over the marks before it.
// CI takes every third (layout, word) pair; KORV_SWEEP_WHOLE=1 takes them all
// (KORV_SWITCH_LAYOUTS, a list, only those layouts).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { haveModule, moduleDir, pythonKitDir } from '../lib/harness.mjs';
import { tabs } from '../lib/tabs.mjs';
import { afterInk } from '../lib/after_load.mjs';

const WHOLE = process.env.KORV_SWEEP_WHOLE === '1';
const STRIDE = 3;
const TIMEOUT = 120000;
const ALL_LAYOUTS = ['scatter', 'bubble', 'overlap', 'crowd'];
const LAYOUTS = process.env.KORV_SWITCH_LAYOUTS ? process.env.KORV_SWITCH_LAYOUTS.split(',') : ALL_LAYOUTS;
// a pixel differs where a channel moves past this; the shared marks differ
// where more than this share of the inked pixels around them does (a square
// halo changed 8-12 %)
const CHANNEL = 24;
const MOST_CHANGED = 0.02;
// Pairs that have no switch to look at, and why.
const STYLED = 'the styled renderer draws deluxe and prism bubbles its own way, in layers of its own';
const LIGHT = 'the glow\'s two primitives keep to each mark up to the most marks the layout draws in svg';
const SKIP = { 'bubble deluxe': STYLED, 'bubble prism': STYLED, 'scatter glow': LIGHT, 'bubble glow': LIGHT,
  'overlap deluxe': STYLED, 'overlap prism': STYLED, 'overlap glow': LIGHT, 'crowd deluxe': STYLED,
  'crowd prism': STYLED };
// Pairs known to change their picture across the switch, and why: the
// switch sweep fails one that no longer does, so that it leaves this table.
const KNOWN = {};

const kit = join(pythonKitDir, 'theme_pages_kit.py');
const py = (args, input) => JSON.parse(execFileSync('/usr/bin/python3', [kit, ...args], {
  input, encoding: 'utf8', maxBuffer: 64 << 20, env: { ...process.env, PYTHONPATH: [moduleDir, pythonKitDir].join(':') },
}));

// The share of the inked pixels (not the page's white in either) that differ
// between two PNG screenshots (data URLs).
async function changedShare([a, b, channel]) {
  const load = (src) => new Promise((ok, no) => { const i = new Image(); i.onload = () => ok(i); i.onerror = no; i.src = src; });
  const [ia, ib] = await Promise.all([load(a), load(b)]);
  const pixels = (img) => {
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return g.getImageData(0, 0, c.width, c.height).data;
  };
  const pa = pixels(ia), pb = pixels(ib);
  const inked = (p, i) => p[i] < 250 || p[i + 1] < 250 || p[i + 2] < 250;
  let changed = 0, ink = 0;
  for (let i = 0; i < pa.length; i += 4) {
    if (inked(pa, i) || inked(pb, i)) ink += 1;
    if (Math.abs(pa[i] - pb[i]) > channel || Math.abs(pa[i + 1] - pb[i + 1]) > channel ||
        Math.abs(pa[i + 2] - pb[i + 2]) > channel) changed += 1;
  }
  return changed / Math.max(ink, 1);
}

// The left of the plot, where the shared marks lie (the right holds the
// marks that only one side has, and their glows).
function sharedBox() {
  const r = document.querySelector('svg').getBoundingClientRect();
  return { x: Math.floor(r.left), y: Math.floor(r.top), width: Math.floor(r.width * 0.55), height: Math.floor(r.height) };
}

let dir;
before(() => { if (haveModule) dir = mkdtempSync(join(tmpdir(), 'korv-theme-switch-')); });
after(() => { if (dir) rmSync(dir, { recursive: true, force: true }); });

test('the skip table names layouts and theme words', { skip: !haveModule }, () => {
  const words = py(['words']);
  assert.deepEqual(Object.keys(SKIP).filter((k) => {
    const [l, w] = k.split(' ');
    return !ALL_LAYOUTS.includes(l) || !words.includes(w);
  }), []);
  assert.deepEqual(Object.keys(KNOWN).filter((k) => k in SKIP || !words.includes(k.split(' ')[1])), []);
});

test('a themed page draws its marks alike on both sides of its switch to group filters',
  { skip: !haveModule, timeout: 600000 }, async () => {
    const words = py(['words']);
    const pairs = LAYOUTS.flatMap((l) => words.map((w) => [l, w])).filter((_, i) => WHOLE || i % STRIDE === 0)
      .filter(([l, w]) => !(`${l} ${w}` in SKIP));
    const browser = await tabs(TIMEOUT);
    const shot = (file) => browser.once(async (page, step) => {
      await step(page.goto(pathToFileURL(file).href, { waitUntil: 'load' }), 'load');
      await step(page.evaluate(afterInk), 'first answer');
      const clip = await step(page.evaluate(sharedBox), 'plot box');
      // a loaded machine may draw a heavy page's tiles over a few frames: the
      // picture is the one two screenshots in turn agree on
      let png = await step(page.screenshot({ clip }), 'screenshot');
      for (let k = 0; k < 20; ++k) {
        const again = await step(page.screenshot({ clip }), 'screenshot');
        if (again.equals(png)) break;
        png = again;
      }
      return `data:image/png;base64,${png.toString('base64')}`;
    });
    const faults = [];
    let compared = 0;
    try {
      for (const layout of LAYOUTS) {
        const ws = pairs.filter(([l]) => l === layout).map(([, w]) => w);
        if (!ws.length) continue;
        for (const got of py(['switch'], JSON.stringify({ layout, words: ws, dir }))) {
          if (got.none) {
            faults.push(`${layout} ${got.word}: ${got.none}`);
            continue;
          }
          const key = `${layout} ${got.word} (${got.below.marks} / ${got.above.marks} marks)`;
          if (got.below.grouped || !got.above.grouped) {
            faults.push(`${key}: the pages are not on both sides of the switch`);
            continue;
          }
          // a loaded machine may still be drawing a heavy page's tiles when two
          // screenshots agree: a pair that differs is shot afresh, and the
          // least change of a few tries kept (a page that draws its marks
          // otherwise differs every time)
          let share;
          for (let k = 0; k < 3 && !(share <= MOST_CHANGED); ++k) {
            const [a, b] = [await shot(got.below.file), await shot(got.above.file)];
            if (a.failed || b.failed) {
              share = share ?? { failed: a.failed || b.failed };
              continue;
            }
            const s = await browser.once((page) => page.evaluate(changedShare, [a, b, CHANNEL]));
            if (!s.failed && !(share <= s)) share = s;
            else if (s.failed) share = share ?? s;
          }
          compared += 1;
          const known = `${layout} ${got.word}` in KNOWN;
          if (share.failed || share > MOST_CHANGED) {
            if (!known || share.failed) {
              faults.push(`${key}: ${share.failed || `${(share * 100).toFixed(1)} % of the shared marks' pixels change`}`);
            }
          } else if (known) {
            faults.push(`${key}: keeps its picture (${(share * 100).toFixed(1)} % change): it leaves the KNOWN table`);
          }
        }
      }
    } finally {
      await browser.close();
    }
    assert.deepEqual(faults, []);
    assert.ok(compared > 0, 'no pair had a switch to compare');
  });
