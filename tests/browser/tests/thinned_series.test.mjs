// Lines past their budget drawn thinner than their data, in Chromium: the
// mean and median lines of Chart methods read the whole data's values, not
// the points drawn (each pixel column's first, last, least and greatest,
// whose mean is far from the data's), and the page's note lies inside its
// svg. Both builds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, assertNoErrors, haveModule, haveEarlierModule, pythonJsonIn, moduleDir,
  earlierModuleDir } from '../lib/harness.mjs';

const MAKE = `
import json, os
import numpy as np
import korvanth
os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
n = 600000
# rising values with a spike a pixel column holds: its extremes' mean is
# far from the data's; a run missing in the middle
values = [float(i % 1000) + i / 50.0 for i in range(n)]
values[n // 2] = 1e5
for i in range(n // 3, n // 3 + 500):
    values[i] = None
present = [v for v in values if v is not None]
out = {"mean": float(np.mean(present)), "median": float(np.median(present))}
for variant, payload in [("spline", {"labels": [f"L{i}" for i in range(n)], "values": values}),
                         ("multi", {"x_labels": [f"L{i}" for i in range(n // 3)],
                                    "series": [values[k * n // 3:(k + 1) * n // 3] for k in range(3)]})]:
    page = korvanth._korv_call("line", json.dumps({**payload, "variant": variant}))
    out[variant] = {"html": korvanth.Chart(page).mean().median().html, "points": page.count("data-pts=")}
print(json.dumps(out))
`;

const BUILDS = [['current', moduleDir, haveModule], ['earlier', earlierModuleDir(), haveEarlierModule()]];

let browser;
const made = {};
before(async () => {
  if (!haveModule) return;
  for (const [name, dir, have] of BUILDS) if (have) made[name] = pythonJsonIn(dir, MAKE);
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

for (const [name, , have] of BUILDS) {
  for (const variant of ['spline', 'multi']) {
    test(`${name}: a thinned ${variant} line's mean and median lines read the whole data`,
      { skip: !haveModule || !have }, async () => {
        const m = made[name];
        const { page, errors, close } = await openPage(browser, { html: m[variant].html });
        const r = await page.evaluate(() => {
          const svg = document.querySelector('svg');
          const texts = [...svg.querySelectorAll('text')].map((t) => t.textContent);
          const note = svg.querySelector('text.zk-note');
          const n = note && note.getBoundingClientRect(), s = svg.getBoundingClientRect();
          return {
            mean: texts.find((t) => t.startsWith('μ ')), median: texts.find((t) => t.startsWith('Med ')),
            note: note && note.textContent,
            inside: !!note && n.left >= s.left && n.right <= s.right && n.top >= s.top && n.bottom <= s.bottom,
          };
        });
        // the whole data's, where its drawn points' are another
        assert.equal(r.mean, `μ ${m.mean.toFixed(2)}`);
        assert.equal(r.median, `Med ${m.median.toFixed(2)}`);
        assert.match(r.note || '', /^[\d,]+ of [\d,]+ points drawn: each pixel column's first, last, least and greatest/);
        assert.ok(r.inside, 'the note lies inside the svg');
        assertNoErrors(errors);
        await close();
      });
  }
}
