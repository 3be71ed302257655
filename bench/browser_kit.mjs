// What the browser benches share: their command line, medians, and a
// browser that opens one page a time in a fresh tab and starts afresh when
// a page holds it past the timeout.
import { execFileSync } from 'node:child_process';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const { launch } = await import(pathToFileURL(join(here, '..', 'tests', 'browser', 'lib', 'harness.mjs')).href);

// The value after --name on the command line, else `fallback`.
export const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};

export const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

// The browsers this script started that still run.
function ownChildren() {
  try {
    return execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(process.pid)], { encoding: 'utf8' })
      .split('\n').map((t) => t.trim().split(/\s+/)).filter(([, comm]) => /chrom/.test(comm || ''))
      .map(([pid]) => Number(pid)).filter((pid) => pid > 0);
  } catch { return []; }
}

// once(fn) opens a fresh tab and gives fn(page, step) (step(promise, what)
// waits no longer than what is left of the page's `timeout` ms) or, where
// a step fails, { failed: why }.
export async function tabs(timeout) {
  let browser = await launch();
  const within = (p, ms, what) => Promise.race([p, new Promise((_, no) => setTimeout(
    () => no(new Error(`${what}: no answer within ${timeout / 1000} s of opening`)), ms))]);
  return {
    async once(fn) {
      const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
      const started = Date.now();
      const step = (p, what) => within(p, Math.max(timeout - (Date.now() - started), 1), what);
      try {
        const got = await fn(await context.newPage(), step);
        await step(context.close(), 'closing');
        return got;
      } catch (e) {
        // A renderer that holds its tab may hold its browser too: start
        // afresh, and end a browser that does not close (this script's own
        // children).
        await Promise.race([browser.close(), new Promise((r) => setTimeout(r, 10000))]).catch(() => {});
        for (const pid of ownChildren()) {
          try { process.kill(pid, 'SIGKILL'); } catch { /* gone already */ }
        }
        browser = await launch();
        return { failed: String(e.message || e).split('\n')[0] };
      }
    },
    close: () => browser.close(),
  };
}

// Each side's page from make(side) (else { side, unmade: why }) and, by
// page, its opens by once(page) over `rounds` rounds, in an order rotated
// round by round.
export async function rotated(sides, make, rounds, once) {
  const pages = sides.map((side) => {
    try {
      return make(side);
    } catch (e) {
      return { side: side[0], unmade: String(e.stderr || e.message).trim().split('\n').pop() };
    }
  });
  const got = pages.map(() => []);
  for (let r = 0; r < rounds; ++r) {
    for (let j = 0; j < pages.length; ++j) {
      const i = (r + j) % pages.length;
      if (!pages[i].unmade) got[i].push(await once(pages[i]));
    }
  }
  return { pages, got };
}
