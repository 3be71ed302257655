// Pages edited by Chart methods: the CSP-safe form runs under a strict
// nonce policy, and the edit scripts run without errors on real pages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, assertNoErrors, hoverMark, tooltipCard, openPage, haveModule, pythonJson, settle } from '../lib/harness.mjs';

function makePages() {
  const code = `
import json, re, korvanth
def page(name, **kw): return korvanth.Chart(korvanth._korv_call(name, json.dumps(kw)))
tips = [{"title": t, "kv": [["k", t]]} for t in ["tip-a", "tip-b", "tip-c"]]
bar = page("bar", labels=["a", "b", "c"], values=[3, 1, 4], title="Bars", hover_json=json.dumps(tips))
box = page("boxplot", labels=["x"] * 5 + ["y"] * 5, values=[1, 2, 3, 4, 9, 2, 3, 3, 5, 6])
tree = page("treemap", labels=["A", "B", "C"], values=[5, 3, 2])
safe = bar.csp_safe().html
out = {
  "plain": bar.html,
  "safe": safe,
  "nonce": re.search(r'<script nonce="([^"]*)">', safe).group(1),
  "edited": {
    "bar": bar.margin(20).segment_bars().grid_x().no_select().animate(50).no_background().title("T").html,
    "box": box.grid_y().margin(10).a11y("Boxes", "d").neon_bloom().html,
    "tree": tree.no_background().responsive().csp_safe().html,
    "effects": bar.glow().caption("Source").subtitle("Sub").pulse(above=2, color="red").watermark("W").shadow().html,
  },
  "hidden_values": page("bar", labels=["a", "b", "c"], values=[3, 1, 4], show_values=True,
                        hover_json=json.dumps(tips)).hide_values().html,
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

// Serves the page from an origin with the policy as a response header.
async function openWithPolicy(html, policy) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  await page.route('http://korv.test/**', (route) => route.fulfill({
    status: 200, contentType: 'text/html', body: html, headers: { 'content-security-policy': policy },
  }));
  await page.goto('http://korv.test/chart.html');
  // The bars grow in from their foot: a hover waits for them to stand.
  await settle(page);
  return { page, errors, close: () => context.close() };
}

test('the CSP-safe page runs under a strict nonce policy', { skip: !haveModule }, async () => {
  const policy = `default-src 'none'; script-src 'nonce-${pages.nonce}'; style-src 'unsafe-inline'; img-src data:`;
  const { page, errors, close } = await openWithPolicy(pages.safe, policy);
  // the page's own scripts ran: tick classes were set and tooltips work
  assert.equal(await page.evaluate(() => window.__zkac__), 1);
  await hoverMark(page, 'rect[data-idx="1"]');
  assert.equal((await tooltipCard(page)).title, 'tip-b');
  assertNoErrors(errors);
  await close();
});

test('the same policy blocks the page before conversion', { skip: !haveModule }, async () => {
  const policy = `default-src 'none'; script-src 'nonce-${pages.nonce}'; style-src 'unsafe-inline'`;
  const { page, errors, close } = await openWithPolicy(pages.plain, policy);
  assert.equal(await page.evaluate(() => window.__zkac__), undefined);
  assert.ok(errors.some((e) => e.includes('Content Security Policy')), errors.join('\n'));
  await close();
});

// The pulse never ends, so pages with effects are not waited on for their
// animations.
async function openUnsettled(html) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  await page.setContent(html, { waitUntil: 'load' });
  return { page, errors, close: () => context.close() };
}

test('edit scripts run on bar, box and treemap pages', { skip: !haveModule }, async () => {
  for (const [name, html] of Object.entries(pages.edited)) {
    const { page, errors, close } = name === 'effects' ? await openUnsettled(html) : await openPage(browser, { html });
    assertNoErrors(errors);
    if (name === 'bar') {
      // margin moved the plot rectangle in by 20 on each side and laid the
      // bars out inside it
      const before = pages.edited.bar.match(/data-zk="([^"]*)"/)[1].split(',').map(Number);
      const after = await page.evaluate(() => document.querySelector('svg').getAttribute('data-zk').split(',').map(Number));
      assert.deepEqual(after, [before[0] + 20, before[1] + 20, before[2] - 40, before[3] - 40]);
      const inside = await page.evaluate(([L, T, W, H]) => [...document.querySelectorAll('svg rect[data-idx][data-v]')]
        .every((r) => { const x = +r.getAttribute('x'), y = +r.getAttribute('y');
          return x >= L - 1e-6 && x + +r.getAttribute('width') <= L + W + 1e-6 && y >= T - 1e-6 && y + +r.getAttribute('height') <= T + H + 1e-6; }), after);
      assert.ok(inside);
      // three ticks give one separator
      const seps = await page.evaluate(() => [...document.querySelectorAll('svg rect')]
        .filter((r) => r.getAttribute('fill') === '#ffffff' && r.style.pointerEvents === 'none').length);
      assert.equal(seps, 1);
      await hoverMark(page, 'rect[data-idx="2"]');
      assert.equal((await tooltipCard(page)).title, 'tip-c');
    }
    if (name === 'effects') {
      assert.equal(await page.evaluate(() => document.querySelector('.zk-caption').textContent), 'Source');
      assert.equal(await page.evaluate(() => document.querySelector('.zk-subtitle').textContent), 'Sub');
      // the pulse reaches the bars above 2 only
      const pulsing = await page.evaluate(() => [...document.querySelectorAll('svg [data-v]')]
        .filter((e) => e.style.animation.includes('zk-pulse')).map((e) => e.getAttribute('data-v')));
      assert.deepEqual(pulsing.map(Number), [3, 4]);
    }
    if (name === 'box') {
      const shown = await page.evaluate(() => [...document.querySelectorAll('line.zk-gl')]
        .every((l) => (l.getAttribute('y1') === l.getAttribute('y2')) === (getComputedStyle(l).display === 'none')));
      assert.ok(shown);
    }
    await close();
  }
});

// Hiding a chart's value texts leaves its card whole: the card's values are
// no chart texts.
test('hide_values hides the value texts, not the values on the card', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages.hidden_values });
  const shown = await page.evaluate(() => [...document.querySelectorAll('svg text.zk-val')]
    .filter((t) => getComputedStyle(t).display !== 'none').length);
  assert.equal(shown, 0);
  assert.ok(await page.evaluate(() => document.querySelectorAll('svg text.zk-val').length) > 0);
  await hoverMark(page, 'rect[data-idx="1"]');
  const card = await tooltipCard(page);
  assert.equal(card.title, 'tip-b');
  assert.deepEqual(card.rows, [['k', 'tip-b']]);
  const visible = await page.evaluate(() => [...document.querySelectorAll('#zk-tip .zk-val')]
    .map((v) => getComputedStyle(v).display !== 'none' && v.getBoundingClientRect().width > 0));
  assert.deepEqual(visible, [true]);
  assertNoErrors(errors);
  await close();
});
