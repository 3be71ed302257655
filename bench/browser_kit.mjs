// What the browser benches share: their command line, medians, and a
// browser that opens one page a time in a fresh tab and starts afresh when
// a page holds it past the timeout (tests/browser/lib/tabs.mjs).
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const { tabs } = await import(pathToFileURL(join(here, '..', 'tests', 'browser', 'lib', 'tabs.mjs')).href);

// The value after --name on the command line, else `fallback`.
export const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};

export const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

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
