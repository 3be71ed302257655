// 3D scenes of more marks than a frame draws whole (WebGL off, so points
// are drawn on the 2D canvas too): the frame draws the marks its view shows
// apart and says how many under the plot (the container's data-note), its
// picture is the whole scene's but for a few pixels, a drawn mark answers
// the pointer with its own card, and a scene of fewer marks is drawn whole,
// pixel for pixel, and says nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { chromiumPath, patient, openPage, assertNoErrors, haveModule, pythonJson } from '../lib/harness.mjs';

// For each scene: [call, payload, the marks its note counts, how many of them].
const SCENES_PY = `
import json, math, random, sys, korvanth
n = int(sys.stdin.read())
r = random.Random(11)
cloud = [[round(r.gauss(0, 1), 4) for _ in range(n)] for _ in range(3)]
x, y, z = cloud
walk, p = [[], [], []], [0.0, 0.0, 0.0]
for _ in range(n):
    for a in range(3):
        p[a] += r.gauss(0, 0.05)
        walk[a].append(round(p[a], 4))
side = int(math.sqrt(n / 2)) + 2
cats = max(2, n // 100)
axes = int(math.sqrt(n)) + 1
scenes = {
    "scatter_3d": ({"x": x, "y": y, "z": z}, "points", n),
    "bubble3d": ({"x": x, "y": y, "z": z, "sizes": [abs(v) + 1 for v in z]}, "bubbles", n),
    "lollipop3d": ({"x": x, "y": y, "z": [abs(v) for v in z]}, "lollipops", n),
    "dumbbell3d": ({"labels": [f"r{i}" for i in range(n)], "start": x, "end": [a + 1 for a in x]}, "rows", n),
    "globe": ({"lats": [max(-89, min(89, 30 * a)) for a in x], "lons": [max(-179, min(179, 60 * b)) for b in y],
               "values": [abs(v) for v in z]}, "points", None),
    "line_3d": ({"x": walk[0], "y": walk[1], "z": walk[2]}, "points", n),
    "surface": ({"matrix": [[math.sin(i / 9) * math.cos(j / 11) for j in range(side)] for i in range(side)]},
                "triangles", 2 * (side - 1) ** 2),
    "violin3d": ({"values": [r.gauss(c % 7, 1 + c % 3) for c in range(cats) for _ in range(20)],
                  "categories": [f"c{c}" for c in range(cats) for _ in range(20)]}, "faces", None),
    "radar3d": ({"axes": [f"a{i}" for i in range(axes)], "series": [[1 + r.random() for _ in range(axes)] for _ in range(axes)],
                 "series_names": [f"s{i}" for i in range(axes)]}, "vertices", axes * axes),
    "funnel3d": ({"labels": [f"st{i}" for i in range(n // 11)], "values": [1000 * math.exp(-i / 500) for i in range(n // 11)]},
                 "stages", n // 11),
}
print(json.dumps({k: [korvanth._korv_call(k, json.dumps(p)), what, count] for k, (p, what, count) in scenes.items()}))
`;

let many, few, browser;
before(async () => {
  if (!haveModule) return;
  many = pythonJson(SCENES_PY, '30000');
  few = pythonJson(SCENES_PY, '1000');
  browser = patient(await chromium.launch({ executablePath: chromiumPath(), headless: true, timeout: 120000,
    args: ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-sandbox', '--disable-webgl', '--disable-3d-apis'] }));
});
after(async () => { if (browser) await browser.close(); });

// The page as it would draw with no bound on the marks a frame draws.
const whole = (html) => html.replace(/var THIN=\d+/, 'var THIN=1e9');

// The canvas over white, three channels a pixel, and the container's note.
function picture() {
  const c = document.querySelector('canvas'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const px = new Array((d.length / 4) * 3);
  for (let k = 0, o = 0; k < d.length; k += 4) {
    const a = d[k + 3] / 255;
    for (let j = 0; j < 3; j++) px[o++] = Math.round(d[k + j] * a + 255 * (1 - a));
  }
  return { px, note: c.parentNode.getAttribute('data-note') };
}

async function open(html) {
  const got = await openPage(browser, { html, viewport: { width: 960, height: 700 } });
  return { ...got, ...(await got.page.evaluate(picture)) };
}

// Shares of the pixels whose largest channel differs by more than 16 and by
// more than 64.
function differ(a, b) {
  let small = 0, large = 0;
  for (let k = 0; k < a.length; k += 3) {
    const d = Math.max(Math.abs(a[k] - b[k]), Math.abs(a[k + 1] - b[k + 1]), Math.abs(a[k + 2] - b[k + 2]));
    if (d > 16) small++;
    if (d > 64) large++;
  }
  return [(3 * small) / a.length, (3 * large) / a.length];
}

// A point of the scene where its hit test finds a mark, by walking the
// pointer over it.
const findMark = () => {
  const box = document.querySelector('.c3w'), tip = box.querySelector('.c3t'), b = box.getBoundingClientRect();
  for (let y = b.top + 40; y < b.bottom - 30; y += 5) {
    for (let x = b.left + 4; x < b.right - 4; x += 5) {
      window.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
      if (tip.className === 'c3t v') return { x, y, head: tip.querySelector('b').textContent, rows: [...tip.querySelectorAll('.tv')].map((e) => e.textContent) };
    }
  }
  return null;
};

// Scenes and the share of pixels that may differ by much from the whole
// scene's: a disc left out lies under those drawn over it, but a face, a
// bar, a spike or a stage's own colour left out may show at their edges.
// (Drawing the farthest of the discs in place of the nearest differs in 3
// to 13 % of the pixels.)
const SCENES = { scatter_3d: 0.015, bubble3d: 0.015, lollipop3d: 0.015, dumbbell3d: 0.05, globe: 0.05, line_3d: 0.015,
  surface: 0.05, violin3d: 0.05, radar3d: 0.015, funnel3d: 0.05 };

for (const [name, most] of Object.entries(SCENES)) {
  test(`${name}: past the marks a frame draws whole, it draws those its view shows apart and says so`,
    { skip: !haveModule, timeout: 600000 }, async () => {
      const [html, what, count] = many[name];
      const thin = await open(html);
      const m = /^(\d+) of (\d+) (\w+) drawn: those this view shows apart$/.exec(thin.note || '');
      assert.ok(m, `note ${JSON.stringify(thin.note)}`);
      const [drawn, of] = [Number(m[1]), Number(m[2])];
      assert.equal(m[3], what);
      if (count !== null) assert.equal(of, count);
      assert.ok(drawn > 0 && drawn < of, `${drawn} of ${of}`);
      const full = await open(whole(html));
      assert.equal(full.note, null, 'a page drawn whole says nothing');
      const [small, large] = differ(thin.px, full.px);
      assert.ok(large < most && small < 2 * most + 0.05,
        `${(100 * large).toFixed(1)} % of the pixels differ by much from the whole scene's (${(100 * small).toFixed(1)} % at all)`);
      const at = await thin.page.evaluate(findMark);
      assert.ok(at, 'no drawn mark answers the pointer');
      assert.ok(at.head.length > 0 && at.rows.length === 3 && at.rows.every((t) => Number.isFinite(Number(t))), JSON.stringify(at));
      assertNoErrors(thin.errors);
      assertNoErrors(full.errors);
      await thin.close();
      await full.close();
    });

  test(`${name}: a scene a frame draws whole is drawn as it would be with no bound`, { skip: !haveModule, timeout: 300000 }, async () => {
    const [html] = few[name];
    const a = await open(html), b = await open(whole(html));
    assert.equal(a.note, null);
    assert.deepEqual(differ(a.px, b.px), [0, 0]);
    await a.close();
    await b.close();
  });
}
