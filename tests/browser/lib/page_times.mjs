// How soon a page answers its reader, for the sweeps and benches that
// compare pages: opened from a file in a tab of its own, its load event (ms
// after navigation start), how long after it the page first answers once
// its entry motion and ink script have run, the longest task after the load
// event, and how long a click at the middle of the plot takes until a frame
// after it has been drawn (the page repaints what the click changes).
import { recordTasks, afterInk } from './after_load.mjs';

// The middle of the first svg's (else canvas's) box, in the viewport.
function plotMiddle() {
  const el = document.querySelector('svg, canvas');
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { x: r.left + Math.min(r.width, innerWidth) / 2, y: r.top + Math.min(r.height, innerHeight) / 2 };
}

const twoFrames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));

// The data marks a page drew: its svg marks, else its canvases' pixels.
function drawn() {
  const marks = document.querySelectorAll('svg [data-idx], svg [data-series]').length;
  if (marks) return marks;
  let painted = 0;
  document.querySelectorAll('canvas').forEach((c) => {
    try {
      const g = c.getContext('2d');
      if (!g) { painted += 1; return; }  // a WebGL canvas
      const px = g.getImageData(0, 0, c.width, c.height).data;
      for (let i = 4; i < px.length; i += 4) if (px[i + 3] !== px[3] || px[i] !== px[0]) { painted += 1; break; }
    } catch { painted += 1; }
  });
  return painted;
}

// Opens `url` in `page`; step(promise, what) bounds each wait (see tabs.mjs).
// Gives { load, answer, inked, longest, click, marks, errors }.
export async function timeOpen(page, url, step, timeout) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(recordTasks);
  await step(page.goto(url, { waitUntil: 'load', timeout }), 'load');
  const load = await step(page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd), 'load time');
  const after = await step(page.evaluate(afterInk), 'first answer');
  const at = await step(page.evaluate(plotMiddle), 'plot box');
  let click = 0;
  if (at) {
    const t = Date.now();
    await step(page.mouse.click(at.x, at.y), 'click');
    await step(page.evaluate(twoFrames), 'answer to the click');
    click = Date.now() - t;
  }
  const marks = await step(page.evaluate(drawn), 'marks');
  return { load, ...after, click, marks, errors };
}

// The time a reader waits for a page: its load, its first answer after it
// and its answer to the click.
export const waited = (t) => t.load + t.answer + t.click;
