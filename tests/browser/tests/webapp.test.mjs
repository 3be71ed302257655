// A served App in a real browser: a click and a slider move run their Python
// callbacks, and a push and a timer update the page; chart pages keep to
// their own regions, a new page agrees with itself, and a failed callback is
// told to the session that asked.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  haveModule, assertNoErrors, hoverMark, tooltipText, sleep, withServedApp, regionFrame, framedView,
} from '../lib/harness.mjs';

const APP = `
import socket, sys, threading, time, korvanth
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
app = korvanth.App("Live")
app.button("go", "Run").chart("clicks", "none yet")
app.slider("s", 0, 10).chart("o", "")
app.chart("pushed", "waiting").chart("tick", "")
n = [0]
def click(v):
    n[0] += 1
    return f"clicked {n[0]}"
app.add_callback(["go"], "clicks", click)
app.add_callback(["s"], "o", lambda v: f"<b>{v}</b>")
ticks = iter(range(1, 10**9))
app.interval(0.2, "tick", lambda: f"tick {next(ticks)}")
def later():
    sys.stdin.readline()  # the test asks once the page's socket is open
    app.push("pushed", "<em>pushed</em>")
threading.Thread(target=later, daemon=True).start()
print(port, flush=True)
app.serve(port)
`;

// Every wait is for a condition, with room for a loaded machine.
const WAIT = 60000;

test('App page: click, slider, push and timer', { skip: !haveModule, timeout: 4 * WAIT }, async () => {
  await withServedApp(APP, WAIT, async (page, { child, errors }) => {
    await page.waitForFunction(() => window.__zk_ws && window.__zk_ws.readyState === 1);
    await page.click('#go');
    await page.waitForFunction(() => document.getElementById('clicks-wrap').textContent === 'clicked 1');
    await page.click('#go');
    await page.waitForFunction(() => document.getElementById('clicks-wrap').textContent === 'clicked 2');
    // move the slider as a person does: focus it and step it with the arrow key
    await page.focus('#s');
    for (let i = 0; i < 7; i++) await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('#o-wrap b')?.textContent === '7.0');
    await page.waitForFunction(() => /^tick \d+$/.test(document.getElementById('tick-wrap').textContent));
    // pushed once this page's session is known to be subscribed: it has had its answers
    child.stdin.write('push\n');
    await page.waitForFunction(() => document.querySelector('#pushed-wrap em')?.textContent === 'pushed');
    assert.equal(await page.title(), 'Live');
    assertNoErrors(errors);
  });
});

// A chart drawn by a callback: there from the start, and its script (the
// tooltip) works after an update as it does on the first page.
const CHART_APP = `
import json, socket, korvanth
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
app = korvanth.App("Charts")
app.slider("n", 1, 5, value=2).chart("c")
def draw(n):
    k = int(n)
    return korvanth._korv_call("bar", json.dumps({"labels": [f"b{i}" for i in range(k)],
                                                  "values": [i + 1 for i in range(k)]}))
app.add_callback(["n"], "c", draw)
print(port, flush=True)
app.serve(port)
`;

// The tooltip of a mark in a chart's frame, once the bars have grown in and
// take the pointer.
async function tooltipOver(page, frame, selector) {
  const view = framedView(page, frame);
  await (await frame.frameElement()).scrollIntoViewIfNeeded();
  let text = null;
  for (const until = Date.now() + WAIT; !text && Date.now() < until; await sleep(100)) {
    await page.mouse.move(1, 1);
    try {
      await hoverMark(view, selector);
      text = await tooltipText(view);
    } catch { /* still growing, or the frame is loading its next page */ }
  }
  return text;
}

test('App page: a callback chart is drawn at the start and an updated one runs its script', { skip: !haveModule, timeout: 4 * WAIT }, async () => {
  await withServedApp(CHART_APP, WAIT, async (page, { errors }) => {
    const frame = await regionFrame(page, 'c');
    const bars = () => frame.evaluate(() => document.querySelectorAll('svg [data-idx]').length);
    assert.ok(await bars() > 0, 'drawn before any input moved');
    await page.waitForFunction(() => window.__zk_ws && window.__zk_ws.readyState === 1);
    assert.match(await tooltipOver(page, frame, 'svg [data-idx="1"]'), /b1/);
    await page.mouse.move(1, 1);
    await page.focus('#n');
    await page.keyboard.press('ArrowRight');
    // the update loads into the same frame
    await frame.waitForFunction(() => document.querySelectorAll('svg [data-idx="2"]').length > 0);
    await frame.waitForFunction(() => !document.querySelector('[id^="zkp"]'));
    assert.match(await tooltipOver(page, frame, 'svg [data-idx="2"]'), /b2/);
    assertNoErrors(errors);
  });
});

// Iris: a dropdown and a slider drive two bar charts; a button sits right
// before a chart; a third output's callback raises for one species, with
// markup in its message.
const IRIS_APP = `
import json, socket, korvanth
import numpy as np
from sklearn.datasets import load_iris
iris = load_iris()
names = [str(n) for n in iris.target_names]
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
app = korvanth.App("Iris")
app.dropdown("species", names).slider("bins", 2, 12, value=6)
app.chart("clicks", "no clicks").button("go", "Count").chart("means")
app.chart("hist").chart("risky")
def rows(sp):
    return iris.data[iris.target == names.index(sp)]
def means(sp):
    return korvanth._korv_call("bar", json.dumps({"title": f"means {sp}", "labels": list(iris.feature_names),
                                                  "values": [float(v) for v in rows(sp).mean(axis=0)]}))
def hist(sp, bins):
    counts, edges = np.histogram(rows(sp)[:, 0], bins=int(bins))
    return korvanth._korv_call("bar", json.dumps({"title": f"sepal length {sp}",
                                                  "labels": [f"{e:.2f}" for e in edges[:-1]],
                                                  "values": [int(c) for c in counts]}))
def risky(sp):
    if sp == "versicolor":
        raise ValueError("<script>window.zkRan = 1</script> no " + sp)
    return f"<p>fine for {sp}</p>"
n = [0]
def click(v):
    n[0] += 1
    return f"clicks {n[0]}"
app.add_callback(["species"], "means", means)
app.add_callback(["species", "bins"], "hist", hist)
app.add_callback(["species"], "risky", risky)
app.add_callback(["go"], "clicks", click)
print(port, flush=True)
app.serve(port)
`;

const waitForTitle = (frame, t) => frame.waitForFunction((t) => [...document.querySelectorAll('svg text')]
  .some((e) => e.textContent === t), t);
const opened = (page) => page.waitForFunction(() => window.__zk_ws && window.__zk_ws.readyState === 1);

test('App page: chart pages keep to their regions; the page scrolls, the button takes its click, updates and tooltips work', { skip: !haveModule, timeout: 6 * WAIT }, async () => {
  await withServedApp(IRIS_APP, WAIT, async (page, { errors }) => {
    // wide enough for two charts, not for everything in one row
    await page.setViewportSize({ width: 1000, height: 800 });
    await opened(page);
    const means = await regionFrame(page, 'means');
    const hist = await regionFrame(page, 'hist');
    await waitForTitle(means, 'means setosa');
    // the app's own page keeps its flow: one region under the other, and it scrolls
    const layout = await page.evaluate(() => {
      const tops = [...document.querySelectorAll('body > div')].map((d) => d.getBoundingClientRect());
      const stacked = tops.every((r, i) => i === 0 || r.top >= tops[i - 1].bottom - 0.5);
      const cs = getComputedStyle(document.body);
      return { stacked, display: cs.display, overflow: cs.overflowY,
        tall: document.documentElement.scrollHeight > innerHeight };
    });
    assert.deepEqual(layout, { stacked: true, display: 'block', overflow: 'visible', tall: true });
    await page.mouse.move(500, 400);
    await page.mouse.wheel(0, 600);
    await page.waitForFunction(() => scrollY > 0);
    await page.evaluate(() => scrollTo(0, 0));
    // each chart's frame is as tall as its chart, nothing cut, also once the
    // window is narrower and the charts scale down
    const fitted = (id) => page.waitForFunction((id) => {
      const fr = document.querySelector(`#${id}-wrap > iframe`);
      const svg = fr.contentDocument.querySelector('svg');
      const r = svg && svg.getBoundingClientRect();
      return r && r.bottom <= fr.clientHeight + 0.5 && fr.clientHeight - r.bottom < 40 && r.right <= fr.clientWidth + 0.5;
    }, id);
    for (const width of [1000, 560]) {
      await page.setViewportSize({ width, height: 800 });
      for (const id of ['means', 'hist']) await fitted(id);
    }
    assert.ok(await means.evaluate(() => document.querySelector('svg').getBoundingClientRect().width < 560));
    await page.setViewportSize({ width: 1000, height: 800 });
    for (const id of ['means', 'hist']) await fitted(id);
    // the button right before a chart takes its own click
    await page.click('#go');
    await page.waitForFunction(() => document.getElementById('clicks-wrap').textContent === 'clicks 1');
    // updates load into the same regions; the new charts' tooltips work
    await page.selectOption('#species', 'virginica');
    await waitForTitle(means, 'means virginica');
    await waitForTitle(hist, 'sepal length virginica');
    assert.match(await tooltipOver(page, means, 'svg [data-idx="2"]'), /petal length/);
    await page.mouse.move(1, 1);
    await page.focus('#bins');
    await page.keyboard.press('ArrowRight');
    await hist.waitForFunction(() => new Set([...document.querySelectorAll('svg rect[data-idx]')]
      .map((r) => r.getAttribute('data-idx'))).size === 7);
    assert.ok(await tooltipOver(page, hist, 'svg [data-idx="6"]'), 'the lower chart, scrolled to, shows its tooltip');
    assertNoErrors(errors);
  });
});

// What a page shows: the widgets and the outputs drawn from them.
const shown = async (page) => {
  const title = async (id) => {
    const f = await regionFrame(page, id);
    return f.evaluate(() => [...document.querySelectorAll('svg text')].map((e) => e.textContent)
      .find((t) => /^(means|sepal length) /.test(t)));
  };
  return {
    species: await page.$eval('#species', (e) => e.value),
    bins: await page.$eval('#bins', (e) => e.value),
    means: await title('means'),
    hist: await title('hist'),
    bars: await (await regionFrame(page, 'hist')).evaluate(() => new Set([...document.querySelectorAll(
      'svg rect[data-idx]')].map((r) => r.getAttribute('data-idx'))).size),
    risky: await page.$eval('#risky-wrap', (e) => e.textContent),
  };
};
const AT_START = { species: 'setosa', bins: '6', means: 'means setosa', hist: 'sepal length setosa', bars: 6,
  risky: 'fine for setosa' };

test('App page: a new page after another session\'s events shows widgets and outputs that agree', { skip: !haveModule, timeout: 6 * WAIT }, async () => {
  await withServedApp(IRIS_APP, WAIT, async (page, { errors, browser, url }) => {
    await opened(page);
    await page.selectOption('#species', 'virginica');
    await page.focus('#bins');
    await page.keyboard.press('ArrowRight');
    await waitForTitle(await regionFrame(page, 'means'), 'means virginica');
    await (await regionFrame(page, 'hist')).waitForFunction(() => new Set([...document.querySelectorAll(
      'svg rect[data-idx]')].map((r) => r.getAttribute('data-idx'))).size === 7);
    assert.deepEqual(await shown(page), { species: 'virginica', bins: '7', means: 'means virginica',
      hist: 'sepal length virginica', bars: 7, risky: 'fine for virginica' });
    // another visitor, and this one after a reload, start where the app does
    const other = await browser.newPage();
    await other.goto(url);
    assert.deepEqual(await shown(other), AT_START);
    await page.reload();
    assert.deepEqual(await shown(page), AT_START);
    // and the first visitor's next event is computed from what its page shows
    await opened(page);
    await page.focus('#bins');
    await page.keyboard.press('ArrowLeft');
    await (await regionFrame(page, 'hist')).waitForFunction(() => new Set([...document.querySelectorAll(
      'svg rect[data-idx]')].map((r) => r.getAttribute('data-idx'))).size === 5);
    assert.equal((await shown(page)).hist, 'sepal length setosa');
    assertNoErrors(errors);
  });
});

test('App page: a callback that raises shows its note, escaped, to the session that asked only', { skip: !haveModule, timeout: 6 * WAIT }, async () => {
  await withServedApp(IRIS_APP, WAIT, async (page, { errors, browser, url }) => {
    const other = await browser.newPage();
    await other.goto(url);
    await opened(other);
    await opened(page);
    await page.selectOption('#species', 'versicolor');
    const note = await page.waitForSelector('#risky-wrap [role="alert"]');
    assert.equal(await note.textContent(),
      'This output could not be updated: its callback raised ValueError: <script>window.zkRan = 1</script> no versicolor');
    assert.ok(await note.isVisible());
    assert.equal(await page.evaluate(() => [window.zkRan, document.querySelectorAll('#risky-wrap script').length]
      .join()), ',0');
    // the other outputs of that event still arrive
    await waitForTitle(await regionFrame(page, 'means'), 'means versicolor');
    // the other session is told nothing: its own event's answer comes, the note does not
    await other.click('#go');
    await other.waitForFunction(() => document.getElementById('clicks-wrap').textContent === 'clicks 1');
    assert.equal(await other.$eval('#risky-wrap', (e) => e.innerHTML), '<p>fine for setosa</p>');
    // nor is a new page
    await other.reload();
    assert.deepEqual(await shown(other), AT_START);
    // a good value again replaces the note
    await page.selectOption('#species', 'virginica');
    await page.waitForFunction(() => document.getElementById('risky-wrap').textContent === 'fine for virginica');
    assertNoErrors(errors);
  });
});

// A session the server closes is shown at the top of the page, and the
// widgets go quiet; so is a socket that never opens.
const CLOSE_APP = `
import socket, sys, threading, korvanth
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
app = korvanth.App("Closing")
app.button("go", "Run").chart("clicks", "none yet")
n = [0]
def click(v):
    n[0] += 1
    return f"clicked {n[0]}"
app.add_callback(["go"], "clicks", click)
def later():
    sys.stdin.readline()  # the test asks for the stop
    app.stop()
threading.Thread(target=later, daemon=True).start()
print(port, flush=True)
app.serve(port)
`;

const LOST = 'This page lost its connection to the app';
const banner = (page) => page.waitForSelector('body > .zk-closed[role="alert"]').then((el) => el.evaluate((d) => ({
  text: d.textContent, scripts: d.querySelectorAll('script').length,
  atTop: d === document.body.firstChild && getComputedStyle(d).position === 'sticky',
})));
const clicks = (page) => page.evaluate(() => document.getElementById('clicks-wrap').textContent);

test('App page: a stop, a failed connection and a close with a cause are shown; later clicks do nothing', { skip: !haveModule, timeout: 6 * WAIT }, async () => {
  await withServedApp(CLOSE_APP, WAIT, async (page, { child, errors, url }) => {
    await opened(page);
    assert.equal(await page.$('.zk-closed'), null);
    // a close with a cause, as the server sends one: its text stays text
    let side;
    await page.routeWebSocket(/\/ws$/, (ws) => { ws.connectToServer(); side = ws; });
    await page.reload();
    await opened(page);
    await page.click('#go');
    await page.waitForFunction(() => document.getElementById('clicks-wrap').textContent === 'clicked 1');
    const cause = '<script>window.zkRan = 1</script> & <b>no</b>';
    await side.close({ code: 1011, reason: cause });
    assert.deepEqual(await banner(page),
      { text: `${LOST}: ${cause}; reload the page to go on`, scripts: 0, atTop: true });
    await page.click('#go');
    assert.equal(await page.evaluate(() => window.zkRan), undefined);
    await page.unrouteAll();

    // the app stops: its sessions are closed (going away, no cause)
    const html = await (await fetch(url)).text();
    await page.reload();
    await opened(page);
    await page.click('#go');
    await page.waitForFunction(() => document.getElementById('clicks-wrap').textContent === 'clicked 2');
    child.stdin.write('stop\n');
    assert.deepEqual(await banner(page), { text: `${LOST}; reload the page to go on`, scripts: 0, atTop: true });
    await page.click('#go');
    await page.evaluate(() => zkSendEvent('go', 'click'));
    assert.equal(await clicks(page), 'clicked 2');

    // the same page once nothing listens: its socket never opens
    await page.route(url, (r) => r.fulfill({ body: html, contentType: 'text/html; charset=utf-8' }));
    await page.goto(url);
    assert.deepEqual(await banner(page), { text: `${LOST}; reload the page to go on`, scripts: 0, atTop: true });
    assertNoErrors(errors.filter((e) => !/WebSocket connection to .* failed/.test(e)));
  });
});
