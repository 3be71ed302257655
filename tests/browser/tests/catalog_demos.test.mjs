// Every demo program's page (one per example row) loads in the browser with
// no script error, and a demo mark shows its tooltip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import { launch, openPage, pageErrors, assertNoErrors, haveModule, pythonJson, hoverMark, tooltipText } from '../lib/harness.mjs';

const kitDir = fileURLToPath(new URL('../../python', import.meta.url));

let browser;
let pages;
before(async () => {
  if (!haveModule) return;
  pages = pythonJson(`
import json, sys
sys.path.insert(0, ${JSON.stringify(kitDir)})
import catalog_kit
print(json.dumps(catalog_kit.demo_pages()))
`);
  browser = await launch();
});
after(async () => { if (browser) await browser.close(); });

test('every demo page loads without script errors', { skip: !haveModule }, async () => {
  const names = Object.keys(pages);
  assert.ok(names.length > 300);
  const failed = await pageErrors(browser, pages);
  assert.deepEqual(failed, {});
});

test('a demo mark shows its tooltip', { skip: !haveModule }, async () => {
  const { page, errors, close } = await openPage(browser, { html: pages['bar/basic'] });
  await hoverMark(page, '[data-idx="1"]');
  const tip = await tooltipText(page);
  assert.ok(tip && tip.includes('Beta'), `tooltip: ${tip}`);
  assertNoErrors(errors);
  await close();
});
