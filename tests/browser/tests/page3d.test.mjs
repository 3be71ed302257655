// 3D pages made by the built module, with WebGL and without it (the 2D
// fallback): every variant draws without script errors, dragging turns the
// scene, the wheel zooms, and where the page makes hit entries, hovering a
// point shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { chromiumPath, patient, openPage, assertNoErrors, haveModule, pythonJson } from '../lib/harness.mjs';

const PTS = { x: [0, 4, 1, 3, 2], y: [0, 1, 4, 2, 3], z: [1, 3, 0, 4, 2], color_values: [0, 1, 2, 0, 1],
  color_labels: ['alpha', 'beta', 'gamma'], x_label: 'east', y_label: 'north', background: '#0e1117' };
const BAR = { labels: ['a', 'b', 'c'], series: [[3, 1, 2], [2, 2, -1]], values: [3, 1, 2] };
// [page name, call, payload, tooltips expected without WebGL, with WebGL]
const VARIANTS = [
  ['scatter', 'scatter3d', PTS, true, false],
  ['line', 'line3d', PTS, true, true],
  ['scatter terrain', 'scatter3d', { ...PTS, scene: 'terrain' }, false, false],
  ['scatter tower', 'scatter3d', { ...PTS, scene: 'fr_tower' }, false, false],
  ['scatter radial', 'scatter3d', { ...PTS, scene: 'polar' }, false, false],
  ['scatter podium', 'scatter3d', { ...PTS, scene: 'podium' }, false, false],
  ['dbscan', 'dbscan3d', { x: [0, 0.1, 0.2, 5, 5.1, 5.2, 9], y: [0, 0.1, 0, 5, 5, 5.1, 0], z: [0, 0, 0.1, 5, 5.1, 5, 9],
    min_samples: 2, background: '#ffffff' }, true, false],
  ...['basic', 'horizontal', 'grouped', 'stacked', 'relative', 'grouped_stacked', 'marimekko', 'pictogram',
    'multicategory', 'circular'].map((v) => [`bar ${v}`, 'bar3d', { ...BAR, variant: v }, false, false]),
  ...['terrain', 'tower', 'radial', 'podium'].map((s) => [`bar ${s}`, 'bar3d', { ...BAR, scene: s }, false, false]),
];

function makePages() {
  const code = `
import json, sys, korvanth
rows = json.loads(sys.stdin.read())
print(json.dumps([korvanth._korv_call(c, json.dumps(p)) for _, c, p, *_ in rows]))
`;
  return pythonJson(code, JSON.stringify(VARIANTS));
}

// The page's header values, read from its text.
// A card row holds the coordinate's own digits: two decimals where they
// hold it, as the page's data attributes write it.
const own = (v) => (Math.round(Math.abs(v) * 100) / 100 === Math.abs(v) ? v.toFixed(2) : String(v));
const shows = (v) => new RegExp('(^|[^0-9.])' + own(v).replace('.', '\\.') + '(?![0-9.])');

function header(html) {
  const num = (name) => Number(html.match(new RegExp(`[ ,]${name}=(-?\\d+)`))[1]);
  const arr = (name) => JSON.parse(html.match(new RegExp(`[ ,]${name}=(\\[[^\\]]*\\])`))[1]);
  return { W: num('W'), H: num('H'), X: arr('X'), Y: arr('Y'), Z: arr('Z'), cid: html.match(/cid='(c3d\d+)'/)[1] };
}

// Where the engine puts point i at the starting camera, in canvas pixels.
function project(h, i) {
  const b = (a) => { const lo = Math.min(...a), hi = Math.max(...a); return [lo, (hi - lo) || 1]; };
  const [xm, xr] = b(h.X), [ym, yr] = b(h.Y), [zm, zr] = b(h.Z);
  const p = [(h.X[i] - xm) / xr - 0.5, (h.Y[i] - ym) / yr - 0.5, (h.Z[i] - zm) / zr - 0.5];
  const yaw = 0.785, pitch = 0.6, d = 2.4;
  const e = [d * Math.cos(yaw) * Math.cos(pitch), d * Math.sin(yaw) * Math.cos(pitch), d * Math.sin(pitch)];
  const f = e.map((v) => -v / d);
  const rl = Math.hypot(f[1], f[0]), r = [-f[1] / rl, f[0] / rl, 0];
  const u = [f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]];
  const dv = p.map((v, k) => v - e[k]), dot = (a, c) => a[0] * c[0] + a[1] * c[1] + a[2] * c[2];
  const dp = dot(dv, f), th = Math.tan(0.4), sc = Math.min(h.W, h.H) * 0.34;
  return [h.W / 2 + dot(dv, r) / (dp * th) * sc, h.H / 2 - dot(dv, u) / (dp * th) * sc];
}

const canvasState = (cid) => ({ img: document.getElementById(cid + 'c').toDataURL(),
  inked: (() => { const c = document.getElementById(cid + 'c'), d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let n = 0; for (let k = 3; k < d.length; k += 16) if (d[k] > 0) n++; return n; })() });

let pages;
const browsers = {};
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  const args = ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-sandbox'];
  browsers.webgl = patient(await chromium.launch({ executablePath: chromiumPath(), headless: true, args, timeout: 120000 }));
  browsers.canvas = patient(await chromium.launch({ executablePath: chromiumPath(), headless: true, timeout: 120000,
    args: [...args, '--disable-webgl', '--disable-3d-apis'] }));
});
after(async () => { for (const b of Object.values(browsers)) await b.close(); });

for (const mode of ['webgl', 'canvas']) {
  VARIANTS.forEach(([name, , , tipCanvas, tipGl], k) => {
    test(`${name} (${mode}): draws, turns, zooms${(mode === 'canvas' ? tipCanvas : tipGl) ? ', shows a tooltip' : ''}`,
      { skip: !haveModule }, async () => {
        const html = pages[k];
        const h = header(html);
        const { page, errors, close } = await openPage(browsers[mode], { html, viewport: { width: 960, height: 640 } });
        const gl = await page.evaluate(() => !!document.createElement('canvas').getContext('webgl'));
        assert.equal(gl, mode === 'webgl');
        await page.waitForTimeout(50);
        const start = await page.evaluate(canvasState, h.cid);
        assert.ok(start.inked > 500, `blank canvas (${start.inked} inked samples)`);
        const box = await page.locator(`#${h.cid}`).boundingBox();
        const s = box.width / h.W;
        const wantTip = mode === 'canvas' ? tipCanvas : tipGl;
        if (wantTip) {
          const i = h.X.length - 1;
          const [px, py] = project(h, i);
          await page.mouse.move(box.x + px * s, box.y + py * s, { steps: 3 });
          const tip = await page.evaluate((cid) => { const t = document.getElementById(cid + 't'); return { cls: t.className, text: t.textContent }; }, h.cid);
          assert.equal(tip.cls, 'c3t v');
          assert.match(tip.text, shows(h.X[i]));
        }
        const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
        await page.mouse.move(cx, cy);
        await page.mouse.down();
        await page.mouse.move(cx + 90, cy + 20, { steps: 5 });
        await page.mouse.up();
        const turned = await page.evaluate(canvasState, h.cid);
        assert.ok(turned.img !== start.img, 'dragging did not turn the scene');
        await page.mouse.wheel(0, 300);
        await page.waitForTimeout(50);
        const zoomed = await page.evaluate(canvasState, h.cid);
        assert.ok(zoomed.img !== turned.img, 'the wheel did not zoom');
        assertNoErrors(errors);
        await close();
      });
  });
}

test('scatter tooltip heading and pin (canvas)', { skip: !haveModule }, async () => {
  const html = pages[0];
  const h = header(html);
  const { page, errors, close } = await openPage(browsers.canvas, { html, viewport: { width: 960, height: 640 } });
  const box = await page.locator(`#${h.cid}`).boundingBox();
  const s = box.width / h.W;
  const [px, py] = project(h, 1);
  await page.mouse.move(box.x + px * s, box.y + py * s, { steps: 3 });
  await page.mouse.down();
  await page.mouse.up();
  const tip = await page.evaluate((cid) => { const t = document.getElementById(cid + 't'); return { cls: t.className, head: t.querySelector('b').textContent, html: t.innerHTML }; }, h.cid);
  assert.equal(tip.cls, 'c3t v p');
  assert.equal(tip.head, 'beta');
  assert.match(tip.html, /<span>east:<\/span> <span class="tv">4\.00<\/span>/);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate((cid) => document.getElementById(cid + 't').className, h.cid), 'c3t');
  assertNoErrors(errors);
  await close();
});

test('one quick move onto the point beside shows that point\'s tooltip (canvas)', { skip: !haveModule }, async () => {
  const html = pages[0];
  const h = header(html);
  const { page, errors, close } = await openPage(browsers.canvas, { html, viewport: { width: 960, height: 640 } });
  const box = await page.locator(`#${h.cid}`).boundingBox();
  const s = box.width / h.W;
  // Point 1 is drawn 113 px right of point 0, where point 0's card shows.
  const [a, b] = [0, 1].map((i) => { const [px, py] = project(h, i); return { x: box.x + px * s, y: box.y + py * s }; });
  const tip = () => page.evaluate((cid) => {
    const t = document.getElementById(cid + 't'), r = t.getBoundingClientRect();
    return { cls: t.className, text: t.textContent, events: getComputedStyle(t).pointerEvents,
      left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  }, h.cid);
  await page.mouse.move(a.x - 20, a.y);
  await page.mouse.move(a.x, a.y, { steps: 4 });
  const shown = await tip();
  assert.equal(shown.cls, 'c3t v');
  assert.match(shown.text, shows(h.X[0]));
  assert.equal(shown.events, 'none');
  assert.ok(b.x >= shown.left && b.x <= shown.right && b.y >= shown.top && b.y <= shown.bottom,
    `point 1 ${JSON.stringify(b)} lies under point 0's card ${JSON.stringify(shown)}`);
  await page.mouse.move(b.x, b.y);
  const next = await tip();
  assert.equal(next.cls, 'c3t v');
  assert.match(next.text, shows(h.X[1]));
  assertNoErrors(errors);
  await close();
});

test('dbscan legend row hides its cluster (canvas)', { skip: !haveModule }, async () => {
  const html = pages[6];
  const h = header(html);
  const { page, errors, close } = await openPage(browsers.canvas, { html, viewport: { width: 960, height: 640 } });
  const box = await page.locator(`#${h.cid}`).boundingBox();
  const s = box.width / h.W;
  const tipAt = async (i) => {
    const [px, py] = project(h, i);
    await page.mouse.move(box.x + px * s, box.y + py * s, { steps: 3 });
    return page.evaluate((cid) => { const t = document.getElementById(cid + 't'); return t.className === 'c3t v' ? t.querySelector('b').textContent : null; }, h.cid);
  };
  assert.equal(await tipAt(0), 'Cluster 1');
  assert.equal(await tipAt(3), 'Cluster 2');
  // Row 0 of the legend at the right: x from W - 156, y from 30 to 52.
  await page.mouse.move(box.x + (h.W - 100) * s, box.y + 41 * s);
  await page.mouse.down();
  await page.mouse.up();
  assert.equal(await tipAt(0), null);
  assert.equal(await tipAt(3), 'Cluster 2');
  assertNoErrors(errors);
  await close();
});

test('page hook: the export button option shows the button', { skip: !haveModule }, async () => {
  const html = pythonJson(`
import json, korvanth
print(json.dumps(korvanth._korv_call("scatter3d", json.dumps({"x": [1, 2], "y": [1, 2], "z": [1, 2], "export_button": True}))))
`);
  const h = header(html);
  const { page, errors, close } = await openPage(browsers.webgl, { html });
  assert.equal(await page.evaluate((cid) => document.getElementById(cid + 'x').className, h.cid), 'c3x v');
  assert.equal(await page.evaluate((cid) => getComputedStyle(document.getElementById(cid + 'x')).display, h.cid), 'flex');
  assertNoErrors(errors);
  await close();
});

test('sizes that are no positive number raise no script error', { skip: !haveModule }, async () => {
  const got = pythonJson(`
import json, korvanth
p = {"x": [1, 2], "y": [1, 2], "z": [1, 2]}
print(json.dumps([korvanth._korv_call(c, json.dumps(dict(p, width=w, height=h)))
                  for c in ["scatter3d", "bar3d"] for w, h in [(0, 0), (-40, -30), (300, 0)]]))
`);
  for (const mode of ['webgl', 'canvas']) {
    for (const html of got) {
      const { page, errors, close } = await openPage(browsers[mode], { html });
      await page.waitForTimeout(30);
      assertNoErrors(errors);
      await close();
    }
  }
});

// Every drawing mode of the engine, on a real page whose mode and caller
// script are set as a builder would set them.
const MODE_DATA = (() => {
  const n = 40, r = (k, s) => Math.sin(k * 12.9898 + s) * 0.5 + 0.5;
  const pts = { x: [], y: [], z: [] };
  for (let k = 0; k < n; k++) { pts.x.push(r(k, 1) * 10); pts.y.push(r(k, 2) * 10); pts.z.push(r(k, 3) * 10); }
  const grid = { x: [], y: [], z: [] };
  for (let k = 0; k < 40; k++) { grid.x.push(k % 10); grid.y.push(Math.floor(k / 10)); grid.z.push(Math.exp(-(((k % 10) - 5) ** 2) / 6)); }
  const few = { x: [1, 2, 3, 4, 5], y: [0, 1, 0, 1, 0], z: [5, 3, 2, 4, 1] };
  const globe = { x: [2.35, 30, 60, -10, 45], y: [48.85, 10, 20, 0, 30], z: [1, 2, 3, 4, 5] };
  const ring = { x: [1, 2, 3, 4, 5, 6], y: [0, 0, 1, 1, 1, 2], z: [3, 2, 1, 2, 2, 4] };
  return [pts, pts, pts, pts, pts, grid, grid, few, grid, grid, few, pts, few, ring, grid, globe, pts, few];
})();
const MODE_SCRIPT = { 3: 'var RG=2;', 16: 'var S=[0.1,0.9,0.5];', 17: 'var TI=[0,1,2,1,2,3,2,3,4,0,2,4],WIRE=false;',
  15: 'var MAP=[[4000,2000,6000,2000,6000,5000,4000,5000]];' };

function modePages() {
  const code = `
import json, sys, korvanth
rows = json.loads(sys.stdin.read())
print(json.dumps([korvanth._korv_call("scatter3d", json.dumps(dict(p, color_values=[k % 3 for k in range(len(p["x"]))],
                                                                   color_labels=["a", "b", "c"], background="#0e1117")))
                  for p in rows]))
`;
  return pythonJson(code, JSON.stringify(MODE_DATA)).map((html, m) =>
    html.replace(/,M=0,/, `,M=${m},`).replace('\nvar yaw=0.785,pitch=0.6,zoom=1.0', `${MODE_SCRIPT[m] || ''}\nvar yaw=0.785,pitch=0.6,zoom=1.0`));
}

// The first grid position whose hover shows the tooltip, or null: a sweep of
// pointer moves sent inside the page, one round trip for the whole grid.
function findTooltip(page, cid) {
  return page.evaluate((id) => {
    const box = document.getElementById(id).getBoundingClientRect(), t = document.getElementById(id + 't');
    for (let y = 6; y < box.height; y += 8) {
      for (let x = 6; x < box.width; x += 8) {
        window.dispatchEvent(new MouseEvent('mousemove', { clientX: box.left + x, clientY: box.top + y, bubbles: true }));
        if (t.className === 'c3t v') return [x, y];
      }
    }
    return null;
  }, cid);
}

for (const mode of ['webgl', 'canvas']) {
  test(`every drawing mode draws, turns and answers hover (${mode})`, { skip: !haveModule }, async () => {
    const list = modePages();
    for (let m = 0; m < list.length; m++) {
      const html = list[m];
      const cid = html.match(/cid='(c3d\d+)'/)[1];
      const { page, errors, close } = await openPage(browsers[mode], { html, viewport: { width: 960, height: 640 } });
      const start = await page.evaluate(canvasState, cid);
      assert.ok(start.inked > 500, `mode ${m}: blank canvas`);
      const box = await page.locator(`#${cid}`).boundingBox();
      const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
      await page.mouse.move(cx, cy);
      await page.mouse.down();
      await page.mouse.move(cx + 60, cy + 40, { steps: 4 });
      await page.mouse.up();
      await page.dblclick(`#${cid}`);  // back to the starting camera
      const reset = await page.evaluate(canvasState, cid);
      await page.keyboard.down('ArrowUp');
      await page.waitForTimeout(120);
      await page.keyboard.up('ArrowUp');
      const keyed = await page.evaluate(canvasState, cid);
      assert.ok(keyed.img !== reset.img, `mode ${m}: a held arrow key does not move the camera`);
      await page.dblclick(`#${cid}`);
      const wantTip = !(m === 0 && mode === 'webgl');
      const at = await findTooltip(page, cid);
      assert.equal(at !== null, wantTip, `mode ${m}: tooltip ${at ? 'shown' : 'missing'}`);
      assertNoErrors(errors.map((e) => `mode ${m}: ${e}`));
      await close();
    }
  });
}

// A scene without a background lies on the page: on a white page its title was
// drawn white on white. The title's band now holds dark ink on a light page and
// light ink on a dark one, and the scene taken as a picture is opaque, on the
// page's colour. With WebGL and without; in a page of its own and in a frame
// (of its host's origin, and of another).
test('a transparent scene takes the inks and picture ground of the page behind it', { skip: !haveModule }, async () => {
  const got = pythonJson(`
import json, korvanth
p = {"title": "Sample cloud", "x": [0, 4, 1, 3, 2], "y": [0, 1, 4, 2, 3], "z": [1, 3, 0, 4, 2]}
q = {"title": "Sample shares", "labels": ["a", "b", "c"], "values": [3, 1, 2]}
print(json.dumps([korvanth._korv_call("scatter3d", json.dumps(p)), korvanth._korv_call("pie3d", json.dumps(q))]))
`);
  const dark = (html) => html.replace('<head>', '<head><style>html{background:#101418}</style>');
  const framed = (html, ground) => `<!DOCTYPE html><html><body style="margin:0;background:${ground}">` +
    `<iframe style="border:0;width:960px;height:620px" srcdoc="${html.replace(/&/g, '&amp;').replace(/"/g, '&quot;')}"></iframe></body></html>`;
  // a frame of another origin: the scene cannot read its host, and lies on a
  // light ground of its own whatever the host paints
  const foreign = (html, ground) => `<!DOCTYPE html><html><body style="margin:0;background:${ground}">` +
    `<iframe style="border:0;width:960px;height:620px" src="data:text/html;base64,${Buffer.from(html).toString('base64')}"></iframe></body></html>`;
  const cases = [];
  for (const html of got) {
    assert.ok(html.includes('<canvas'));
    cases.push([html, false, [255, 255, 255], false], [dark(html), true, [16, 20, 24], false],
      [framed(html, '#1c1f26'), true, [28, 31, 38], true], [framed(html, '#f5f5f0'), false, [245, 245, 240], true],
      [foreign(html, '#111827'), false, [255, 255, 255], true, true]);
  }
  for (const mode of ['webgl', 'canvas']) {
    for (const [html, onDark, ground, inFrame, ownGround] of cases) {
      const { page, errors, close } = await openPage(browsers[mode], { html, viewport: { width: 960, height: 640 } });
      const label = `${mode} ${onDark ? 'dark' : 'light'}${inFrame ? ' framed' : ''}`;
      const frame = inFrame ? page.frames().find((f) => f !== page.mainFrame()) : page.mainFrame();
      assert.ok(frame, label);
      // the framed page loads after the page holding it
      for (let t = Date.now(); !(await frame.evaluate(() => !!document.querySelector('canvas'))); ) {
        assert.ok(Date.now() - t < 60000, label);
        await page.waitForTimeout(50);
      }
      const seen = await frame.evaluate(() => new Promise((done) => {
        const cv = document.querySelector('canvas[id$="c"]');
        const img = new Image();
        img.onload = () => {
          const o = document.createElement('canvas');
          o.width = img.width; o.height = img.height;
          const g = o.getContext('2d');
          g.drawImage(img, 0, 0);
          const px = g.getImageData(0, 0, o.width, o.height).data;
          const dpr = img.width / parseFloat(getComputedStyle(cv).width) || 1;
          let ink = 0, clear = 0, sure = 0;
          for (let k = 3; k < px.length; k += 4) if (px[k] < 255) clear++;
          // the title's band: 15 px type centred at the top
          for (let y = Math.round(10 * dpr); y < 28 * dpr; y++) {
            for (let x = Math.round(o.width / 2 - 60 * dpr); x < o.width / 2 + 60 * dpr; x++) {
              const i = (y * o.width + x) * 4, s = px[i] + px[i + 1] + px[i + 2];
              if (s < 300) ink++;
              else if (s > 600) sure++;
            }
          }
          // what the screen shows of the scene's corner: its own ground, or the page under it
          const own = cv.getContext('2d').getImageData(1, 1, 1, 1).data[3];
          done({ ink, sure, clear, corner: [px[0], px[1], px[2]], own });
        };
        img.src = cv.toDataURL('image/png');
      }));
      assert.equal(seen.clear, 0, label);
      assert.deepEqual(seen.corner, ground, label);
      if (ownGround) assert.equal(seen.own, 255, `${label}: the scene lies on the host it cannot read`);
      // dark ink on the light ground, light ink on the dark one
      assert.ok(onDark ? seen.ink > 1000 && seen.sure > 30 : seen.sure > 1000 && seen.ink > 30, `${label} ${JSON.stringify(seen)}`);
      assertNoErrors(errors);
      await close();
    }
  }
});

// The labels tool reads a page's names from its text: a grid's cells, written
// as row and column names once each, get one pill per cell, named as the
// page's tooltips name them (a missing cell has none).
test('labels tool names grid cells by row and column (canvas)', { skip: !haveModule }, async () => {
  const { html } = pythonJson(`
import json, korvanth
hm = korvanth._korv_call("heatmap3d", json.dumps({"matrix": [[1, None, 3], [4, 5, 6]],
                                                 "categories": ["north", "south"], "labels": ["a", "b", "c"]}))
bare = korvanth.Chart("<html><head></head><body><p></p></body></html>").show_labels("top").html
tool = next("<script>" + s.split("</script>")[0] + "</script>" for s in bare.split("<script>")[1:] if "__SL__" in s)
print(json.dumps({"html": hm.replace("</body>", tool + "</body>", 1)}))
`);
  const { page, errors, close } = await openPage(browsers.canvas, { html, viewport: { width: 960, height: 640 } });
  await page.waitForSelector('.zk-sl-pill', { timeout: 60000 });
  const pills = await page.locator('.zk-sl-pill').allTextContents();
  assert.deepEqual(pills.map((t) => t.trim()), ['north/a', 'north/c', 'south/a', 'south/b', 'south/c']);
  assertNoErrors(errors);
  await close();
});
