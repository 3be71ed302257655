// Texts a caller controls never run as script: an App page title that tries
// to close the title element, and hover slots holding script text, are shown
// as text in a real browser and leave window.__pwned undefined.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, haveModule, pythonJson, assertNoErrors, withServedApp } from '../lib/harness.mjs';

const TITLE = '</title><script>window.__pwned=1</script><img src=x onerror="window.__pwned=2">';

const APP = `
import socket, korvanth
s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
app = korvanth.App("Main")
app.page("/", ${JSON.stringify(TITLE)}).chart("o", "ok")
print(port, flush=True)
app.serve(port)
`;

test('an App page title is text, not markup', { skip: !haveModule, timeout: 60000 }, async () => {
  await withServedApp(APP, 30000, async (page) => {
    await page.waitForFunction(() => document.getElementById('o-wrap')?.textContent === 'ok');
    assert.equal(await page.evaluate(() => typeof window.__pwned), 'undefined');
    assert.equal(await page.title(), TITLE);
    assert.equal(await page.evaluate(() => document.querySelectorAll('script').length), 1);
  });
});

test('hover slots with script text stay data under every alias', { skip: !haveModule, timeout: 60000 }, async () => {
  const pages = pythonJson(`
import json, korvanth
base = korvanth.Chart(korvanth._korv_call("bar", json.dumps({"labels": ["a", "b"], "values": [1, 2]})))
evil = json.dumps([{"title": "</script><script>window.__pwned=1</script>", "html": "<b>kept</b>"},
                   {"title": "<!--", "kv": [["k", "\\"><img src=x onerror=window.__pwned=2>"]]}])
out = {}
for name in ["hover_slots", "set_hover", "hover_data", "tooltip_slots", "with_hover", "hover_json"]:
    try:
        getattr(base, name)("1;window.__pwned=1;//")
        out[name + " refused"] = False
    except ValueError:
        out[name + " refused"] = True
    out[name] = getattr(base, name)(evil).html
print(json.dumps(out))
`);
  const browser = await launch();
  try {
    for (const [name, html] of Object.entries(pages)) {
      if (name.endsWith(' refused')) {
        assert.equal(html, true, `${name}: a text that is no JSON reached the page`);
        continue;
      }
      const { page, errors, close } = await openPage(browser, { html });
      assert.equal(await page.evaluate(() => typeof window.__pwned), 'undefined', name);
      // the first slot still shows as its tooltip, title as text
      await page.hover('[data-idx="0"]');
      await page.waitForFunction(() => document.getElementById('zk-tip')?.classList.contains('zk-vis'));
      const head = await page.evaluate(() => document.querySelector('#zk-tip .zk-head')?.textContent);
      assert.equal(head, '</script><script>window.__pwned=1</script>', name);
      assert.equal(await page.evaluate(() => typeof window.__pwned), 'undefined', name);
      assertNoErrors(errors);
      await close();
    }
  } finally {
    await browser.close();
  }
});
