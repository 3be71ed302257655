// Pages past their budget drawn thinner than their data, in Chromium: the
// mean and median lines of Chart methods read the whole data's values, not
// the marks drawn (a bar page of 10^5 values, or event rows of as many
// events, keeps each pixel column's first, last, least and greatest, whose
// mean is far from the data's), and
// the page's note lies inside its svg, clear of every mark and text. Both
// builds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, haveEarlierModule, pythonJsonIn, moduleDir,
  earlierModuleDir } from '../lib/harness.mjs';

const MAKE = `
import json, os
import numpy as np
import korvanth
os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
n = 100000
# rising values, their leading ones the least: a page of the leading bars, or
# of each column's extremes, reads another mean than the data's
values = [float(i % 1000) + i / 50.0 for i in range(n)]
values[n // 2] = 1e5
# events rising in five rows, every row's pixel columns kept: their mean is
# their columns', not the data's
events = sorted(float(i % 977) ** 1.5 for i in range(n))
cases = {"bars": ("bar", {"labels": [f"L{i}" for i in range(n)], "values": values}, values),
         "events": ("eventplot", {"x": events, "categories": [f"r{i % 5}" for i in range(n)]}, events)}
out = {}
for name, (call, payload, whole) in cases.items():
    try:
        page = korvanth._korv_call(call, json.dumps(payload))
    except ValueError:  # a family the build has not
        continue
    out[name] = {"html": korvanth.Chart(page).mean().median().html,
                 "marks": page.count("<rect data-idx=") + page.count("<line data-idx="),
                 "mean": float(np.mean(whole)), "median": float(np.median(whole))}
print(json.dumps(out))
`;

// (what each case's page note says it drew)
const NOTES = {
  bars: /^[\d,]+ of 100,000 bars drawn: each pixel column's first, last, least and greatest$/,
  events: /^[\d,]+ of 100,000 events drawn: each pixel column's first, last, least and greatest$/,
};

const BUILDS = [['current', moduleDir, haveModule], ['earlier', earlierModuleDir(), haveEarlierModule()]];

let browser;
const made = {};
before(async () => {
  if (!haveModule) return;
  for (const [name, dir, have] of BUILDS) if (have) made[name] = pythonJsonIn(dir, MAKE);
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

for (const [name, , have] of BUILDS) for (const kind of Object.keys(NOTES)) {
  test(`${name}: a thinned page of ${kind}: its mean and median lines read the whole data`,
    { skip: !haveModule || !have }, async (t) => {
      const m = made[name][kind];
      if (!m) return t.skip(`the ${name} build draws no ${kind}`);
      const { page, errors, close } = await openPage(browser, { html: m.html });
      const r = await page.evaluate(() => {
        const svg = document.querySelector('svg');
        const texts = [...svg.querySelectorAll('text')].map((t) => t.textContent);
        const box = (e) => e.getBoundingClientRect();
        const note = svg.querySelector('text.zk-note');
        if (!note) return { mean: texts.find((t) => t.startsWith('μ ')), median: texts.find((t) => t.startsWith('Med ')) };
        const n = box(note), s = box(svg);
        const under = [...svg.querySelectorAll('[data-idx], text:not(.zk-note), line')].filter((e) => {
          const b = box(e);
          return b.width > 0 && b.left < n.right && n.left < b.right && b.top < n.bottom && n.top < b.bottom;
        }).length;
        return {
          mean: texts.find((t) => t.startsWith('μ ')), median: texts.find((t) => t.startsWith('Med ')),
          note: note.textContent, inside: n.left >= s.left && n.right <= s.right && n.top >= s.top && n.bottom <= s.bottom,
          under,
        };
      });
      assert.equal(r.mean, `μ ${m.mean.toFixed(2)}`);
      assert.equal(r.median, `Med ${m.median.toFixed(2)}`);
      assert.ok(m.marks < 10000, `the page is thinned (${m.marks} marks)`);
      assert.match(r.note, NOTES[kind]);
      assert.ok(r.inside, 'the note lies inside the svg');
      assert.equal(r.under, 0, 'no mark, line or text lies under the note');
      assertNoErrors(errors);
      await close();
    });
}
