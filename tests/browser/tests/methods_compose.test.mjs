// Composition and overlay methods on real pages: every script runs without a
// console error and does what it is for (labels appear once per mark with
// the last settings, bands and lines are drawn, filters hide and show,
// overlays and stacked frames hold both charts, tooltips still work).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, hoverMark, tooltipCard, openPage, haveModule, pythonJson } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, korvanth
def page(name, **kw): return korvanth.Chart(korvanth._korv_call(name, json.dumps(kw)))
tips = [{"title": "tip-" + t} for t in "abcdefgh"]
bar = page("bar", labels=list("abcdefgh"), values=[2, 4, 4, 4, 5, 5, 7, 9], title="Bars", hover_json=json.dumps(tips))
line = page("line", labels=[str(i) for i in range(30)], values=[(i * 7) % 11 for i in range(30)], title="Line")
sc = page("scatter", x=list(range(200)), y=[(i * 37) % 101 for i in range(200)])
out = {
  "labels": bar.text_position("inside").text_angle(30).html,
  "stats": bar.sigma_bands(n=1).stats_badge().reference_band(3, 6).rolling_median(3).turning_points()
             .change_points(0.5).annotate_gap(0, 7).rank_labels().event_markers([1, 5], ["go"]).html,
  "filter": bar.show_labels("top").html,
  "focus": bar.dim_others([2]).desaturate([1]).highlight_group(["a", "c"]).color_density().hover_family().html,
  "compose": bar.compose(line, "multiply").stamp("W").flourish().mask_circle().morph_bg().image_bg("data:,").html,
  "stack": bar.hstack(line).vstack(bar).sigma_bands().export_button().html,
  "thin": sc.downsample(50).nice_x_axis().html,
  "tools": line.export_button().compare_ticker().nice_x_axis(5).mask_poly(5).html,
  "hover": bar.hover_slots(json.dumps([{"title": "new-" + t, "image": "data:,"} for t in "abcdefgh"])).html,
}
print(json.dumps(out))
`;
  return pythonJson(code);
}

// Small fixture charts with known values: plot rectangle 50,36,700,360 and
// y ticks 0..10, so positions can be checked exactly.
function makeFixtures() {
  const code = `
import json, korvanth
from korvanth import Chart
def bars(vals, ticks=True, h=None, w=30):
    hs = h or [abs(v) * 36 for v in vals]
    marks = "".join(f'<rect data-idx="{i}" data-v="{v}" x="{60 + 40 * i}" y="{396 - hs[i]}" width="{w}" height="{hs[i]}"/>'
                    for i, v in enumerate(vals))
    yt = "".join(f'<text class="zk-yt" x="40" y="{396 - 36 * k}">{k}</text>' for k in range(11)) if ticks else ""
    return Chart('<html><head></head><body><svg width="800" height="440" data-zk="50,36,700,360" role="group">'
                 + yt + marks + '</svg></body></html>')
def xticks(vals):
    t = "".join(f'<text class="zk-xt" x="{100 + 50 * i}" y="420">{v}</text>' for i, v in enumerate(vals))
    return Chart('<html><head></head><body><svg width="800" height="440">' + t + '</svg></body></html>')
sig = bars([2, 4, 4, 4, 5, 5, 7, 9])
out = {
  "sigma": sig.sigma_bands(n=1).html,
  "badge": bars([1, 2, 3, 4]).stats_badge().html,
  "turning": bars([1, 3, 2, 4]).turning_points().html,
  "gap0": bars([0, 5]).annotate_gap(0, 1).html,
  "change": bars([1, 1, 1, 8, 8, 8]).change_points(1.5).html,
  "median0": bars([2, 4, 8]).rolling_median(window=0).html,
  "refzero": bars([0, 0, -1]).reference_band(1, 2).html,
  "ranks": bars([3, 9, 5]).rank_labels().html,
  "ranks_asc": bars([3, 9, 5]).rank_labels(ascending=True).html,
  "nice1": xticks([0, 19, 38, 57]).nice_x_axis().html,
  "nice2": xticks([0, 25, 50, 75, 100]).nice_x_axis().html,
  "nice3": xticks(["12.5k", "2.5k", "1", "2"]).nice_x_axis(step=5).html,
  "events": bars([1, 2, 3]).event_markers([2, 7, 0], ["launch"]).html,
  "vl_place": bars([1, 1], ticks=False, h=[30, 15], w=20).text_position("auto").html,
  "vl_pct": Chart(bars([0.256, 2]).html).inject_js("window.__zk_text__={format:'.0%'};").uniform_text(8, "show").html,
  "vl_si": bars([-2500, 1.234567e6]).inject_js("window.__zk_text__={format:'.2s'};").text_angle(0).html,
  "vl_plain": bars([1.23456, 3]).text_angle(0).text_position("outside").html,
  "vl_hide": bars([123456789, 2]).uniform_text(8, "hide").html,
  "family": Chart('<html><head></head><body><svg width="400" height="200">'
                  + "".join(f'<rect data-idx="{i}" data-path="{p}" x="{10 + 60 * i}" y="10" width="50" height="50"/>'
                            for i, p in enumerate(["0", "0/1", "0/1/2", "3"]))
                  + '</svg></body></html>').hover_family().html,
}
def frame(title, vals):
    c = bars(vals).compare_ticker().html.replace('role="group">', f'role="group"><text class="zk-ttl">{title}</text>', 1)
    return '<iframe style="width:300px;height:200px" srcdoc="' + c.replace("&", "&amp;").replace('"', "&quot;") + '"></iframe>'
out["ticker"] = ('<html><head></head><body>' + frame("A", [50, 50]) + frame("B", [30, 30]) + frame("C", [25, 25])
                 + '</body></html>')
print(json.dumps(out))
`;
  return pythonJson(code);
}

let browser;
let pages;
let fx;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
  fx = makeFixtures();
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

async function open(name) {
  return openPage(browser, { html: pages[name] });
}

test('value labels appear once per bar with the settings of the last block', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open('labels');
  const got = await page.evaluate(() => [...document.querySelectorAll('text.zk-vt')].map((t) => [t.textContent,
    t.getAttribute('transform') || '', +t.getAttribute('y')]));
  const bars = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-v]')].map((r) => r.getBBox())
    .map((b) => [b.y, b.height]));
  assert.equal(got.length, bars.length);
  assert.deepEqual(got.map((g) => g[0]), ['2', '4', '4', '4', '5', '5', '7', '9']);
  assert.ok(got.every((g) => g[1].startsWith('rotate(30 ')), 'the angle of the second block reaches every label');
  // inside: the label sits within its bar
  got.forEach((g, i) => assert.ok(g[2] > bars[i][0] && g[2] < bars[i][0] + bars[i][1] + 11));
  assertNoErrors(errors);
  await hoverMark(page, 'rect[data-idx="3"]');
  assert.equal((await tooltipCard(page)).title, 'tip-d');
  await close();
});

test('statistical overlays draw at the values the marks carry', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open('stats');
  assertNoErrors(errors);
  const r = await page.evaluate(() => {
    const svg = document.querySelector('svg');
    const band = svg.querySelector('.zk-sigma-band');
    const firstMark = svg.querySelector('[data-idx]');
    const behind = !!(band.compareDocumentPosition(firstMark) & Node.DOCUMENT_POSITION_FOLLOWING);
    const badge = [...svg.querySelectorAll('.zk-stats-badge text')].map((t) => t.textContent);
    return {
      behind, badge,
      refBand: !!svg.querySelector('.zk-ref-band'),
      median: !!svg.querySelector('.zk-rolling-median'),
      ranks: [...svg.querySelectorAll('.zk-rank')].map((t) => t.textContent),
      gap: svg.querySelector('.zk-gap text').textContent,
      events: svg.querySelectorAll('.zk-event').length,
      peaks: svg.querySelectorAll('.zk-peak,.zk-trough').length,
    };
  });
  assert.ok(r.behind, 'the band lies behind the marks');
  assert.deepEqual(r.badge, ['n', '8', 'mean', '5.00', 'median', '4.50', 'std', '2.00', 'min', '2.00', 'max', '9.00']);
  assert.ok(r.refBand && r.median);
  assert.deepEqual(r.ranks, ['#1', '#2', '#3', '#4', '#5', '#6', '#7', '#8']);
  assert.equal(r.gap, '+7.00 (+350.0%)');
  assert.equal(r.events, 2);
  assert.equal(r.peaks, 0, 'a rising series has no turning point');
  await close();
});

test('the series filter hides and shows marks', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open('filter');
  const pills = page.locator('.zk-sl-pill');
  assert.ok((await pills.count()) >= 2);
  const label = await pills.first().textContent();
  const visible = () => page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx]')]
    .filter((e) => getComputedStyle(e).display !== 'none').length);
  const all = await visible();
  await pills.first().click();
  await page.waitForTimeout(300);
  assert.ok((await visible()) < all, `clicking ${label} hides its marks`);
  await page.locator('.zk-sl-reset').click();
  await page.waitForTimeout(50);
  assert.equal(await visible(), all);
  assertNoErrors(errors);
  await close();
});

test('dimming, desaturation, group highlight and recolouring', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open('focus');
  assertNoErrors(errors);
  const r = await page.evaluate(() => [...document.querySelectorAll('svg rect[data-idx]')].map((e) => ({
    op: e.style.opacity, f: e.style.filter, fill: e.style.getPropertyValue('fill'),
  })));
  assert.equal(r[2].op, '1');
  assert.equal(r[0].op, '0.2'); // in the group: keeps the dimming
  assert.equal(r[1].op, '0.15'); // outside the group: dimmed by the group highlight, which ran last
  assert.equal(r[1].f, 'saturate(0.15)');
  assert.equal(r[0].fill, 'rgb(99, 102, 241)');
  assert.equal(r[7].fill, 'rgb(239, 68, 68)');
  await close();
});

test('overlays stack on one drawing and stacked pages hold both charts', { skip: !haveModule }, async () => {
  {
    const { page, errors, close } = await open('compose');
    assertNoErrors(errors);
    const r = await page.evaluate(() => {
      const svg = document.querySelector('svg');
      return {
        blend: getComputedStyle(svg.querySelector('g[style*="mix-blend-mode"]')).mixBlendMode,
        stamp: [...svg.querySelectorAll('text')].some((t) => t.textContent === 'W' && t.getAttribute('font-weight') === '900'),
        dots: svg.querySelectorAll('.zk-flourish circle').length,
        clip: svg.getAttribute('clip-path'),
        firstChild: svg.firstElementChild.tagName,
      };
    });
    assert.equal(r.blend, 'multiply');
    assert.ok(r.stamp);
    assert.equal(r.dots, 120);
    assert.equal(r.clip, 'url(#zk-cm)');
    assert.equal(r.firstChild, 'image');
    await close();
  }
  {
    const { page, errors, close } = await open('stack');
    await page.waitForTimeout(200);
    const frames = page.frames().filter((f) => f !== page.mainFrame());
    // the stack inside the stack lays its two frames out in place: one frame a chart
    assert.equal(frames.length, 3);
    for (const f of frames) {
      // each embedded chart gets one band, a bar chart's from its bars and a line chart's from its line
      const [n, marks] = await f.evaluate(() => [document.querySelectorAll('svg .zk-sigma-band').length,
        document.querySelectorAll('svg rect[data-v], svg polyline[data-pts]').length]);
      assert.ok(marks > 0);
      assert.equal(n, 1);
    }
    assertNoErrors(errors);
    await close();
  }
});

test('thinning hides the points it drops; page tools run', { skip: !haveModule }, async () => {
  {
    const { page, errors, close } = await open('thin');
    assertNoErrors(errors);
    const shown = await page.evaluate(() => [...document.querySelectorAll('svg [data-idx][data-x][data-y]')]
      .filter((e) => e.style.display !== 'none').length);
    assert.equal(shown, 50);
    await close();
  }
  {
    const { page, errors, close } = await open('tools');
    assertNoErrors(errors);
    assert.equal(await page.locator('button.zk-export-btn').count(), 1);
    const ticks = await page.evaluate(() => [...document.querySelectorAll('.zk-xt')]
      .sort((a, b) => +a.getAttribute('x') - +b.getAttribute('x')).map((t) => t.textContent));
    assert.deepEqual(ticks.slice(0, 3), ['0', '5', '10']);
    await close();
  }
});

test('replaced hover data shows in the tooltip', { skip: !haveModule }, async () => {
  const { page, errors, close } = await open('hover');
  await hoverMark(page, 'rect[data-idx="2"]');
  assert.equal((await tooltipCard(page)).title, 'new-c');
  assertNoErrors(errors);
  await close();
});

async function evalOn(name, fn) {
  const { page, errors, close } = await openPage(browser, { html: fx[name] });
  const got = await page.evaluate(`(() => { const q = (sel) => [...document.querySelectorAll(sel)]; return (${fn})(); })()`);
  assertNoErrors(errors);
  await close();
  return got;
}

// In the page, q(selector) lists the matching elements.
const q = () => [];

test('overlay scripts draw at the fixed values of small fixture charts', { skip: !haveModule }, async () => {
  const cases = [
    ['sigma', () => { const r = document.querySelector('.zk-sigma-band'), l = document.querySelector('.zk-sigma-mean');
      return [+r.getAttribute('y'), +r.getAttribute('height'), +l.getAttribute('y1')].map((v) => Math.round(v * 1e6) / 1e6); }, [144, 144, 216]],
    ['badge', () => q('.zk-stats-badge text').map((t) => t.textContent).filter((_, i) => i % 2),
      ['4', '2.50', '2.50', '1.12', '1.00', '4.00']],
    ['turning', () => q('.zk-peak,.zk-trough').map((p) => p.getAttribute('class') + ':' + p.getAttribute('fill')),
      ['zk-peak:#22c55e', 'zk-trough:#ef4444']],
    ['gap0', () => document.querySelector('.zk-gap text').textContent, '+5.00 (+0.0%)'],
    ['change', () => q('.zk-change').map((t) => t.textContent + '@' + t.getAttribute('x')), ['\u25B2@195']],
    ['median0', () => document.querySelector('.zk-rolling-median').getAttribute('points'), '75,306 115,216 155,36'],
    // 1 to 2 over bars of 0, 0, -1 (T 36, H 360): one axis unit high, two above the axis's top at 0
    ['refzero', () => q('.zk-ref-band').map((r) => [r.getAttribute('height'), r.getAttribute('y')]), [['360', '-684']]],
    ['ranks', () => q('.zk-rank').sort((a, b) => a.getAttribute('x') - b.getAttribute('x')).map((t) => t.textContent),
      ['#3', '#1', '#2']],
    ['ranks_asc', () => q('.zk-rank').sort((a, b) => a.getAttribute('x') - b.getAttribute('x')).map((t) => t.textContent),
      ['#1', '#3', '#2']],
    ['nice1', () => q('.zk-xt').map((t) => t.textContent), ['0', '20', '40', '60']],
    ['nice2', () => q('.zk-xt').map((t) => t.textContent), ['0', '30', '60', '90', '90']],
    ['nice3', () => q('.zk-xt').map((t) => t.textContent), ['0', '5', '10', '15']],
    ['events', () => q('line.zk-event').map((l) => l.getAttribute('x1')).concat(
      q('svg > text[transform]').map((t) => t.textContent)), ['155', '75', 'launch', '']],
  ];
  for (const [name, fn, want] of cases) assert.deepEqual(await evalOn(name, fn), want, name);
});

test('value labels: placement, formats and the fit test', { skip: !haveModule }, async () => {
  const labels = () => q('text.zk-vt').map((t) => [t.textContent, t.getAttribute('text-anchor'), +t.getAttribute('y'),
    t.style.display]);
  const place = await evalOn('vl_place', labels);
  // a 30 px bar takes its label inside, a 15 px bar 4 px above its top
  assert.deepEqual(place.map((l) => l[2]), [366 + 15 + 11 / 3, 381 - 4]);
  assert.deepEqual((await evalOn('vl_pct', labels)).map((l) => l[0]), ['26%', '200%']);
  assert.deepEqual((await evalOn('vl_si', labels)).map((l) => l[0]), ['-2.50K', '1.23M']);
  assert.deepEqual((await evalOn('vl_plain', labels)).map((l) => l[0]), ['1.235', '3']);
  const hide = await evalOn('vl_hide', labels);
  assert.deepEqual(hide.map((l) => l[3]), ['none', '']);
});

test('family hover keeps ancestors and descendants by path', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: fx.family });
  await page.hover('rect[data-path="0/1"]');
  const ops = await page.evaluate(() => [...document.querySelectorAll('rect')].map((r) => r.style.opacity));
  assert.deepEqual(ops, ['1', '1', '1', '0.1']);
  await page.mouse.move(390, 190);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('rect')].map((r) => r.style.opacity)),
    ['', '', '', '']);
  assertNoErrors(errors);
  await close();
});

test('the comparison ticker ranks shift-clicked frames in the parent page', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: fx.ticker });
  await page.waitForTimeout(200);
  const frames = await page.$$('iframe');
  for (const f of frames) await f.click({ modifiers: ['Shift'], position: { x: 150, y: 150 } });
  const text = await page.evaluate(() => document.getElementById('zk-cmp-ticker').textContent);
  assert.equal(text, 'A >> B > C');
  assert.equal(await page.evaluate(() => document.querySelectorAll('iframe.zk-cmp-sel').length), 3);
  assertNoErrors(errors);
  await close();
});

// Frames of a stacked page have no height of their own: each is fitted to
// its chart's page, so the whole chart shows and nothing needs scrolling,
// for charts of different heights, side by side, one above another and
// stacked again inside a frame.
function stackedPages() {
  return pythonJson(`
import json, korvanth
def bar(h, t):
    return korvanth.Chart(korvanth._korv_call("bar", json.dumps({"title": t, "labels": ["a", "b", "c"],
                                                                  "values": [3, 5, 2], "height": h})))
a, b, c = bar(260, "short"), bar(520, "tall"), bar(700, "taller")
line = korvanth.Chart(korvanth._korv_call("line", json.dumps({"labels": ["a", "b"], "values": [1, 2], "height": 430})))
print(json.dumps({"row2": a.hstack(b).html, "row3": a.hstack(line.hstack(c)).html, "column2": b.vstack(a).html,
                  "column3": a.vstack(b).vstack(c, gap=0).html, "mixed": a.hstack(b).vstack(line.hstack(c)).html}))
`);
}

test('stacked frames show each chart whole, with nothing to scroll', { skip: !haveModule }, async () => {
  const all = stackedPages();
  for (const [name, html] of Object.entries(all)) {
    const { page, errors, close } = await openPage(browser, { html, viewport: { width: 1100, height: 600 } });
    try {
      // Fitting runs on each frame's load: wait for every frame, at any
      // depth, to cover its document, within a generous limit.
      const handle = await page.waitForFunction(() => {
        const out = [];
        let ready = true;
        (function walk(doc, depth) {
          for (const f of doc.querySelectorAll('iframe')) {
            const d = f.contentDocument;
            if (!d || d.readyState !== 'complete') { ready = false; continue; }
            const svg = d.querySelector('svg');
            out.push({ depth, frame: f.clientHeight, doc: d.documentElement.scrollHeight,
                       svg: svg ? svg.getBoundingClientRect().bottom : 0 });
            walk(d, depth + 1);
          }
        })(document, 0);
        return ready && out.length && out.every((o) => o.frame >= o.doc && o.frame >= o.svg) ? out : false;
      }, null, { timeout: 60000, polling: 100 });
      const frames = await handle.jsonValue();
      assert.ok(frames.some((o) => o.svg > 160), name);  // taller than a frame's own 150 px
      assertNoErrors(errors);
    } finally {
      await close();
    }
  }
});
