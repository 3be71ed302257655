// A browser that opens one page a time in a fresh tab and starts afresh when
// a page holds it past its time: for sweeps and benches that open pages
// which may stall their tab.
import { execFileSync } from 'node:child_process';
import { launch } from './harness.mjs';

// The browsers this process started that still run.
function ownChildren() {
  try {
    return execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(process.pid)], { encoding: 'utf8' })
      .split('\n').map((t) => t.trim().split(/\s+/)).filter(([, comm]) => /chrom/.test(comm || ''))
      .map(([pid]) => Number(pid)).filter((pid) => pid > 0);
  } catch { return []; }
}

// A browser and the processes its launch started. Launches take turns, so
// that several browsers of one process each know their own.
let launching = Promise.resolve();
function launchOwn() {
  const run = launching.then(async () => {
    const before = new Set(ownChildren());
    const browser = await launch();
    return { browser, pids: ownChildren().filter((pid) => !before.has(pid)) };
  });
  launching = run.catch(() => {});
  return run;
}

// once(fn) opens a fresh tab and gives fn(page, step) (step(promise, what)
// waits no longer than what is left of the page's `timeout` ms) or, where
// a step fails, { failed: why }.
export async function tabs(timeout) {
  let { browser, pids } = await launchOwn();
  // (the timer ends with the step: a pending one would hold the process)
  const within = (p, ms, what) => {
    let timer;
    const late = new Promise((_, no) => {
      timer = setTimeout(() => no(new Error(`${what}: no answer within ${timeout / 1000} s of opening`)), ms);
    });
    return Promise.race([p, late]).finally(() => clearTimeout(timer));
  };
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
        // afresh, and end a browser that does not close (the processes its
        // own launch started).
        await Promise.race([browser.close(), new Promise((r) => setTimeout(r, 10000))]).catch(() => {});
        for (const pid of pids) {
          try { process.kill(pid, 'SIGKILL'); } catch { /* gone already */ }
        }
        ({ browser, pids } = await launchOwn());
        return { failed: String(e.message || e).split('\n')[0] };
      }
    },
    close: () => browser.close(),
  };
}
