// A served App in a real browser: a click and a slider move run their Python
// callbacks, and a push and a timer update the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { haveModule, assertNoErrors, hoverMark, tooltipText, sleep, withServedApp } from '../lib/harness.mjs';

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

test('App page: a callback chart is drawn at the start and an updated one runs its script', { skip: !haveModule, timeout: 4 * WAIT }, async () => {
  await withServedApp(CHART_APP, WAIT, async (page, { errors }) => {
    const bars = () => page.evaluate(() => document.querySelectorAll('#c-wrap svg [data-idx]').length);
    assert.ok(await bars() > 0, 'drawn before any input moved');
    await page.waitForFunction(() => window.__zk_ws && window.__zk_ws.readyState === 1);
    // bars grow in: hover once they take the pointer
    const tooltipOver = async (selector) => {
      let text = null;
      for (const until = Date.now() + WAIT; !text && Date.now() < until; await sleep(100)) {
        await page.mouse.move(1, 1);
        try {
          await hoverMark(page, selector);
          text = await tooltipText(page);
        } catch { /* still growing */ }
      }
      return text;
    };
    assert.match(await tooltipOver('#c-wrap svg [data-idx="1"]'), /b1/);
    await page.mouse.move(1, 1);
    await page.focus('#n');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelectorAll('#c-wrap svg [data-idx="2"]').length > 0);
    // the new chart's script takes its wrapper's id as the first one's did
    await page.waitForFunction(() => !document.querySelector('#c-wrap [id^="zkp"]'));
    assert.match(await tooltipOver('#c-wrap svg [data-idx="2"]'), /b2/);
    assertNoErrors(errors);
  });
});
