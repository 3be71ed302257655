import { launch } from './lib/harness.mjs';
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
const root = '/tmp/msweep';
const dirs = readdirSync(root).filter((d) => d.startsWith('bar_') || d.startsWith('build_'));
const jobs = [];
for (const d of dirs) for (const f of readdirSync(`${root}/${d}`)) jobs.push([d, f]);
const b = await launch();
const res = [];
async function one([d, f]) {
  const ctx = await b.newContext({ viewport: { width: 1000, height: 700 } });
  const p = await ctx.newPage();
  const errs = [];
  p.on('pageerror', (e) => errs.push(String(e.message).slice(0, 120)));
  try {
    await p.setContent(readFileSync(`${root}/${d}/${f}`, 'utf8'), { timeout: 30000 });
    await p.waitForTimeout(700);
    const r = await p.evaluate(() => {
      const svg = document.querySelector('svg');
      if (!svg) return { nosvg: 1 };
      const S = svg.getBoundingClientRect();
      const out = [];
      for (const e of svg.querySelectorAll('*')) {
        if (['defs', 'clipPath', 'linearGradient', 'radialGradient', 'stop', 'filter', 'pattern', 'mask', 'title', 'style', 'marker', 'symbol'].includes(e.tagName)) continue;
        if (e.closest('defs,clipPath,mask,pattern,marker,symbol')) continue;
        const cs = getComputedStyle(e);
        if (cs.display === 'none' || cs.visibility === 'hidden' || +cs.opacity === 0) continue;
        if (e.tagName === 'g' || e.tagName === 'svg' || e.tagName === 'tspan') continue;
        const q = e.getBoundingClientRect();
        if (q.width === 0 && q.height === 0) continue;
        if (q.left < S.left - 2 || q.top < S.top - 2 || q.right > S.right + 2 || q.bottom > S.bottom + 2)
          out.push(`${e.tagName}.${e.getAttribute('class') || ''}[${Math.round(q.left - S.left)},${Math.round(q.top - S.top)},${Math.round(q.width)}x${Math.round(q.height)}]`);
      }
      const bars = [...svg.querySelectorAll('rect[data-idx][data-v]')].map((e) => {
        const q = e.getBoundingClientRect();
        return [e.getAttribute('data-v'), Math.round(q.top - S.top), Math.round(q.height), Math.round(q.width)];
      });
      return { out: out.slice(0, 6), nout: out.length, bars };
    });
    res.push({ d, f, errs, ...r });
  } catch (e) {
    res.push({ d, f, fail: String(e.message).slice(0, 100) });
  }
  await ctx.close();
}
const N = 6;
let i = 0;
await Promise.all(Array.from({ length: N }, async () => { while (i < jobs.length) await one(jobs[i++]); }));
await b.close();
writeFileSync(`${root}/result.json`, JSON.stringify(res));
console.log('pages', res.length);
