// Canvas pages in Chromium: they load without script errors, hostile stored
// texts run nothing, group hover turns on and off, the fit script scales the
// page, and the developer overlay turns drags into calls and deltas.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { launch, haveModule, pythonJson, moduleDir, sleep } from '../lib/harness.mjs';

function makePages() {
  return pythonJson(`
import json, os, tempfile, korvanth
bar = korvanth._korv_call("bar", json.dumps({"labels": ["a", "b", "c"], "values": [3, 1, 2]}))
def base():
    cv = korvanth.Canvas(800, 600)
    cv.place(korvanth.Chart(html=bar), 20, 20, 400, 300, name="c", group="g1")
    cv.line(500, 100, 700, 100, hover_group="g1", width=2)
    cv.circle(600, 200, 6, fill="#22c55e", hover_group="g1")
    cv.rect(450, 350, 80, 40, fill="#334155", name="r")
    cv.text("hello", 460, 500, name='q"x\\\\y')
    cv.arrow(10, 590, 200, 590)
    cv.gradient("gr", "#fff", "#000")
    cv.rect(600, 400, 50, 50, fill="url(#gr)")
    return cv
cv = base()
cv.link("g1", ["r"])
hostile = base().to_json()
doc = json.loads(hostile)
doc["elements"][3]["Rect"]["fill"] = 'red" onload="window.__pwned=1'
doc["elements"][3]["Rect"]["group"] = 'x"><script>window.__pwned=2</script>'
doc["background"] = 'red;}</style><script>window.__pwned=3</script><style>'
path = os.path.join(tempfile.mkdtemp(), "h.json")
open(path, "w").write(json.dumps(doc))
print(json.dumps({"page": cv.build().html, "hostile": korvanth.canvas_load(path).build().html,
                  "dev": cv.dev().html, "state": cv.to_json()}))
`);
}

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

async function open(html, viewport = { width: 1000, height: 800 }) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  await page.setContent(html, { waitUntil: 'load' });
  await sleep(200);
  return { page, errors, close: () => context.close() };
}

async function center(page, selector) {
  const b = await page.locator(selector).first().boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

async function drag(page, from, dx, dy) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + dx / 2, from.y + dy / 2, { steps: 3 });
  await page.mouse.move(from.x + dx, from.y + dy, { steps: 3 });
  await page.mouse.up();
}

test('canvas page loads without errors and keeps hostile texts inert', { skip: !haveModule }, async () => {
  for (const html of [pages.page, pages.hostile]) {
    const { page, errors, close } = await open(html);
    assert.deepEqual(errors, []);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await page.locator('iframe').count(), 1);
    await close();
  }
});

test('group hover activates and deactivates', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.page);
  const state = () => page.evaluate(() => {
    const l = document.querySelector('.zk-hvl');
    const c = document.querySelector('circle.zk-anch');
    const r = document.querySelector('rect[data-zk-grp]');
    return { op: l.getAttribute('stroke-opacity'), sw: l.getAttribute('stroke-width'), lf: l.style.filter,
      r: c.getAttribute('r'), anim: r.style.animation };
  });
  const idle = await state();
  assert.equal(idle.op, '1.0000');
  assert.equal(idle.lf, '');
  await page.mouse.move(...Object.values(await center(page, '.zk-hvh')));
  await sleep(100);
  const on = await state();
  assert.equal(on.op, '1');
  assert.equal(Number(on.sw), 4.4);
  assert.match(on.lf, /drop-shadow/);
  assert.equal(Number(on.r), 1.9 * 6);
  assert.match(on.anim, /zk-sat-pulse/);
  await page.mouse.move(5, 5);
  await sleep(100);
  const off = await state();
  assert.equal(off.op, '1.0000');
  assert.equal(off.sw, '2.00');
  assert.equal(off.lf, '');
  assert.equal(off.r, '6.00');
  assert.equal(off.anim, '');
  assert.deepEqual(errors, []);
  await close();
});

test('fit script shrinks the canvas to the window, never enlarges it', { skip: !haveModule }, async () => {
  for (const [vp, want] of [[{ width: 400, height: 600 }, 'scale(0.5)'], [{ width: 1600, height: 1200 }, 'scale(1)']]) {
    const { page, close } = await open(pages.page, vp);
    assert.equal(await page.evaluate(() => document.getElementById('zk-canvas-root').style.transform), want);
    await close();
  }
  const { page, close } = await open(pages.page, { width: 1600, height: 1200 });
  await page.setViewportSize({ width: 400, height: 300 });
  // The resize event comes when the browser gets to it; a loaded machine can take longer than a fixed pause.
  await page.waitForFunction(() => document.getElementById('zk-canvas-root').style.transform === 'scale(0.5)', null, { timeout: 120000 }).catch(() => {});
  assert.equal(await page.evaluate(() => document.getElementById('zk-canvas-root').style.transform), 'scale(0.5)');
  await close();
});

test('developer overlay turns drags into calls and deltas', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open(pages.dev);
  const code = () => page.evaluate(() => document.querySelector('.zk-dev-code').textContent);
  assert.equal(await code(), '# drag elements to generate code');
  assert.equal(await page.evaluate(() => document.querySelector('.zk-dev-list').textContent), 'no changes yet');
  await drag(page, await center(page, '[data-zk-name="r"]'), 10, -4);
  await drag(page, await center(page, '[data-zk-name="r"]'), 5, 0);
  // A press on the handle without moving records nothing.
  const h = await center(page, '.zk-dev-handle');
  await page.mouse.move(h.x, h.y);
  await page.mouse.down();
  await page.mouse.up();
  // The next press on the handle comes after the double-click interval.
  await sleep(600);
  await drag(page, await center(page, '.zk-dev-handle'), 20, 10);
  for (let i = 0; i < 100 && !(await code()).includes('cv.resize('); i += 1) await sleep(100);
  await drag(page, await center(page, 'text[data-zk-name]'), 3, 7);
  for (let i = 0; i < 100 && (await code()).split('\n').length < 3; i += 1) await sleep(100);
  const lines = (await code()).split('\n');
  assert.deepEqual(lines.slice(0, 2), ['cv.nudge("r", 15.0, -4.0)', 'cv.resize("c", 20.0, 10.0)']);
  assert.equal(lines.length, 3);
  // The quoted name comes back through Python's literal reader unchanged.
  const literal = lines[2].slice('cv.nudge('.length, lines[2].lastIndexOf(', 3.0'));
  const name = execFileSync('/usr/bin/python3', ['-c', 'import ast,sys; print(ast.literal_eval(sys.stdin.read()), end="")'],
    { input: literal, encoding: 'utf8' });
  assert.equal(name, 'q"x\\y');
  assert.equal(lines[2], `cv.nudge(${literal}, 3.0, 7.0)`);
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Download JSON' }).click(),
  ]);
  assert.equal(download.suggestedFilename(), 'canvas_layout.json');
  const deltas = readFileSync(await download.path(), 'utf8');
  assert.equal(deltas, await page.evaluate(() => window.__zkDevDeltas()));
  assert.match(deltas, /^\{\n {2}"r": \{\n {4}"dx": 15,/);
  // Applied to the canvas, the document moves the elements as on screen.
  const applied = pythonJson(`
import json, os, sys, tempfile, korvanth
d = json.loads(sys.stdin.read())
p = os.path.join(tempfile.mkdtemp(), "s.json")
open(p, "w").write(d["state"])
cv = korvanth.canvas_load(p)
n = cv.apply_deltas_json(d["deltas"])
els = json.loads(cv.to_json())["elements"]
print(json.dumps({"n": n, "r": els[3]["Rect"], "c": els[0]["Chart"]}))
`, JSON.stringify({ state: pages.state, deltas }));
  assert.equal(applied.n, 3);
  assert.deepEqual([applied.r.x, applied.r.y], [465, 346]);
  assert.deepEqual([applied.c.w, applied.c.h], [420, 310]);
  assert.deepEqual(errors, []);
  await close();
});

test('gallery canvas pages load cleanly and the placed chart shows its tooltip', { skip: !haveModule }, async () => {
  const scripts = new URL('../../../scripts/gallery_parts/canvas.py', import.meta.url).pathname;
  const got = pythonJson(`
import importlib.util, json, korvanth
spec = importlib.util.spec_from_file_location("canvas_part", ${JSON.stringify(scripts)})
mod = importlib.util.module_from_spec(spec); spec.loader.exec_module(mod)
out = {}
for call, name, payload, finish in mod.demos():
    out[name] = finish(korvanth.Chart(korvanth._korv_call(call, json.dumps(payload)))).html
print(json.dumps(out))
`);
  for (const [name, html] of Object.entries(got)) {
    const { page, errors, close } = await open(html, { width: 1200, height: 800 });
    await sleep(300);
    assert.deepEqual(errors, [], name);
    if (name === 'canvas_dashboard') {
      const frame = page.frames().find((f) => f !== page.mainFrame());
      const bar = frame.locator('rect[data-idx]').first();
      await bar.hover();
      await sleep(300);
      assert.equal(await frame.evaluate(() => document.getElementById('zk-tip')?.classList.contains('zk-vis')), true);
    }
    await close();
  }
});
