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

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = makePages();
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
    assert.equal(frames.length, 4);
    for (const f of frames) {
      // each embedded bar chart gets one band; the line chart's marks carry no values
      const [n, bars] = await f.evaluate(() => [document.querySelectorAll('svg .zk-sigma-band').length,
        document.querySelectorAll('svg rect[data-v]').length]);
      assert.equal(n, bars ? 1 : 0);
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
