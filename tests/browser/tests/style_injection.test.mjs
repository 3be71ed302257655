// A caller's text that lands in a style element or a style attribute stays
// CSS: texts that try to close the element or the attribute and open a
// script never run, in the current build and in both files of the earlier
// build. Every Chart method that takes text is given such texts; the CSS
// methods still apply an ordinary rule, and CSS reads an escaped "</style>"
// inside a string as the same text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, haveModule, moduleDir, earlierModuleDir, haveEarlierModule, pythonJsonIn } from '../lib/harness.mjs';

const BUILDS = [
  ['current', moduleDir, haveModule],
  ['earlier', earlierModuleDir('earlier'), haveEarlierModule('earlier')],
  ['earlier2', earlierModuleDir('earlier2'), haveEarlierModule('earlier2')],
];

// The texts, each setting its own value of window.x when it gets out.
const PAYLOADS = [
  '</style><script>window.x=1</script>',
  '</STYLE ><script>window.x=2</script>',
  'x"><script>window.x=3</script>',
  "x'><img src=x onerror=window.x=4>",
  '</style><img src=x onerror="window.x=5">',
];

// Methods whose argument is script on purpose.
const SCRIPT_BY_DESIGN = ['js', 'inject_js', 'custom_js'];

const SWEEP = `
import json, korvanth
PAY = json.loads(${JSON.stringify(JSON.stringify(PAYLOADS))})
SKIP = set(${JSON.stringify(SCRIPT_BY_DESIGN)})
base = korvanth.Chart(korvanth._korv_call("bar", json.dumps({"title": "T", "labels": ["a", "b", "c"], "values": [3, 1, 2]})))
pages = {}
for name in sorted(dir(korvanth.Chart)):
    if name.startswith("_") or name in SKIP or name.startswith(("save", "export", "show", "write")):
        continue
    fn = getattr(korvanth.Chart, name)
    sig = getattr(fn, "__text_signature__", None)
    if not sig or "path" in sig:  # these write files
        continue
    params = [p.strip() for p in sig.strip("()").split(",")[1:] if p.strip() and p.strip() not in ("/", "*")]
    for p in params:
        pname = p.split("=")[0]
        for k, pay in enumerate(PAY):
            kw = {pname: pay}
            kw.update({q: 1 for q in params if "=" not in q and q != p})
            try:
                r = fn(base, **kw)
            except Exception:
                continue  # the text is refused, or the method takes no text here
            if isinstance(r, korvanth.Chart) and r.html != base.html:
                pages[f"{name}({pname}) #{k}"] = r.html
benign = {}
for name in ["css", "custom_css", "inject_css"]:
    benign[name] = getattr(base, name)(
        '.zk-ttl{fill:rgb(1, 2, 3)}body::after{content:"</style>"}@media (min-width: 1px){body{margin:3px}}').html
print(json.dumps({"pages": pages, "benign": benign}))
`;

let browser;
before(async () => { if (haveModule) browser = await launch(); });
after(async () => { if (browser) await browser.close(); });

for (const [build, dir, have] of BUILDS) {
  test(`no caller text runs as script through a Chart method (${build})`, { skip: !have, timeout: 900000 }, async () => {
    const { pages, benign } = pythonJsonIn(dir, SWEEP);
    // The sweep reaches the CSS methods with every text.
    for (const m of ['css', 'custom_css', 'inject_css'])
      for (let k = 0; k < PAYLOADS.length; ++k) assert.ok(`${m}(css) #${k}` in pages, `${m} #${k}`);
    const context = await browser.newContext({ javaScriptEnabled: true });
    const page = await context.newPage();
    const ran = [];
    try {
      for (const [name, html] of Object.entries(pages)) {
        await page.setContent(html, { waitUntil: 'load' });
        // an image error event comes after load
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
        const x = await page.evaluate(() => window.x);
        if (x !== undefined) ran.push(`${name}: window.x=${x}`);
      }
      assert.deepEqual(ran, []);
      for (const [name, html] of Object.entries(benign)) {
        await page.setContent(html, { waitUntil: 'load' });
        const got = await page.evaluate(() => ({
          fill: getComputedStyle(document.querySelector('.zk-ttl')).fill,
          after: getComputedStyle(document.body, '::after').content,
          margin: getComputedStyle(document.body).marginTop,
        }));
        assert.deepEqual(got, { fill: 'rgb(1, 2, 3)', after: '"</style>"', margin: '3px' }, name);
      }
    } finally {
      await context.close();
    }
  });
}
