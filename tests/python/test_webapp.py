"""App: state, widgets, pages and the loopback server (HTTP and WebSocket)."""
import base64
import json
import re
import socket
import struct
import threading
import time

import pytest

import korvanth
from webapp_client import UPGRADE, WsClient, mask_frame, request, serve

BOOT = "\n".join([
    '(function(){',
    'var ws = new WebSocket("ws://" + location.host + "/ws");',
    'window.__zk_ws = ws;',
    'window.zkSendEvent = function(id, value){',
    '  if (ws.readyState === 1) ws.send(JSON.stringify({type:"event", id: id, value: value}));',
    '};',
    'function fit(f){',
    '  var d = f.contentDocument;',
    '  if (!d || d.URL !== "about:srcdoc" || !d.documentElement) return;',
    '  f.zkWidth = f.clientWidth;',
    '  f.style.height = Math.ceil(d.documentElement.getBoundingClientRect().height) + "px";',
    '}',
    'var widths = new ResizeObserver(function(seen){',
    '  seen.forEach(function(e){ if (e.target.clientWidth !== e.target.zkWidth) fit(e.target); });',
    '});',
    'function frame(f){',
    '  f.addEventListener("load", function(){ fit(f); });',
    '  fit(f);',
    '  widths.observe(f);',
    '}',
    'document.querySelectorAll("iframe.zk-frame").forEach(frame);',
    'ws.onmessage = function(ev){',
    '  var msg = JSON.parse(ev.data);',
    '  if (msg.type === "update") {',
    '    var el = document.getElementById(msg.id);',
    '    if (!el) return;',
    '    var t = document.createElement("template");',
    '    t.innerHTML = msg.html;',
    '    var next = t.content.childNodes, now = el.childNodes;',
    '    var isFrame = function(n){ return n.nodeName === "IFRAME" && n.classList.contains("zk-frame"); };',
    '    if (next.length === 1 && now.length === 1 && isFrame(next[0]) && isFrame(now[0])) {',
    '      now[0].srcdoc = next[0].srcdoc;',
    '      return;',
    '    }',
    '    el.querySelectorAll("iframe.zk-frame").forEach(function(f){ widths.unobserve(f); });',
    '    el.innerHTML = msg.html;',
    '    el.querySelectorAll("script").forEach(function(old){',
    '      var s = document.createElement("script");',
    '      for (var i = 0; i < old.attributes.length; i++) s.setAttribute(old.attributes[i].name, '
    'old.attributes[i].value);',
    '      s.text = old.text;',
    '      old.parentNode.replaceChild(s, old);',
    '    });',
    '    el.querySelectorAll("iframe.zk-frame").forEach(frame);',
    '  }',
    '};',
    'window.addEventListener("pagehide", function(){ ws.onclose = null; });',
    'ws.onclose = function(ev){',
    '  var d = document.createElement("div");',
    '  d.className = "zk-closed";',
    '  d.setAttribute("role", "alert");',
    '  d.style.cssText = "position:sticky;top:0;z-index:2147483647;color:#991b1b;background:#fef2f2;'
    'border-bottom:1px solid #fecaca;padding:8px 12px;font:13px/1.4 sans-serif;white-space:pre-wrap;overflow-wrap:anywhere";',
    '  d.textContent = "This page lost its connection to the app" + (ev.reason ? ": " + ev.reason : "") + '
    '"; reload the page to go on";',
    '  document.body.insertBefore(d, document.body.firstChild);',
    '};',
    '})();',
])


def div(id, html):
    return f'<div id="{id}-wrap" role="status" aria-live="polite" aria-atomic="true">{html}</div>'


def doc(title, body):
    return (f'<!doctype html><html><head><meta charset="utf-8"><title>{title}</title></head><body>{body}'
            f'<script>{BOOT}</script></body></html>')


def page_of(app, path="/"):
    port = serve(app)
    raw = request(port, b"GET " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    head, _, body = raw.partition(b"\r\n\r\n")
    return head, body.decode()


def test_boot_script_is_the_whole_page_script():
    assert len(BOOT.encode()) == 2412
    head, body = page_of(korvanth.App("T"))
    assert body == doc("T", "")


WIDGETS = [
    (lambda a: a.button("go", "Run & stop"),
     '<button id="go" onclick="zkSendEvent(\'go\', \'click\')">Run &amp; stop</button>'),
    (lambda a: a.slider("s", 0, 10),
     '<input type="range" id="s" min="0" max="10" step="1" value="0" oninput="zkSendEvent(\'s\', this.value)">'),
    (lambda a: a.slider("s", 0, 1, 0.1, 0.5),
     '<input type="range" id="s" min="0" max="1" step="0.1" value="0.5" oninput="zkSendEvent(\'s\', this.value)">'),
    (lambda a: a.slider("s", -1e21, 1e-7, value=-0.0),
     '<input type="range" id="s" min="-1000000000000000000000" max="0.0000001" step="1" value="-0" '
     'oninput="zkSendEvent(\'s\', this.value)">'),
    (lambda a: a.checkbox("c", "Show", True),
     '<label for="c"><input type="checkbox" id="c" checked onchange="zkSendEvent(\'c\', this.checked ? \'true\' : '
     '\'false\')"> Show</label>'),
    (lambda a: a.checkbox("c", "Show"),
     '<label for="c"><input type="checkbox" id="c" onchange="zkSendEvent(\'c\', this.checked ? \'true\' : '
     '\'false\')"> Show</label>'),
    (lambda a: a.dropdown("d", ["a", "b"], "b"),
     '<select id="d" onchange="zkSendEvent(\'d\', this.value)"><option value="a">a</option>'
     '<option value="b" selected>b</option></select>'),
    (lambda a: a.dropdown("d", ["a", "b"], "z"),
     '<select id="d" onchange="zkSendEvent(\'d\', this.value)"><option value="a">a</option>'
     '<option value="b">b</option></select>'),
    (lambda a: a.dropdown("d", []), '<select id="d" onchange="zkSendEvent(\'d\', this.value)"></select>'),
    (lambda a: a.text_input("t"),
     '<input type="text" id="t" value="" placeholder="" oninput="zkSendEvent(\'t\', this.value)">'),
    (lambda a: a.text_input("t", "a<b", 'say "hi"'),
     '<input type="text" id="t" value="a&lt;b" placeholder="say &quot;hi&quot;" '
     'oninput="zkSendEvent(\'t\', this.value)">'),
]


@pytest.mark.parametrize("build,markup", WIDGETS)
def test_widget_markup(build, markup):
    app = korvanth.App("T")
    assert build(app) is app
    _, body = page_of(app)
    wid = markup.split('id="')[1].split('"')[0]
    assert body == doc("T", div(wid, markup))


# Ids reach single-quoted script strings: apostrophes, backslashes and line
# breaks must not end or bend the string; quotes are attribute-escaped.
ID_CASES = [
    ('a"b', 'a&quot;b', 'a&quot;b'),
    ("it's", "it's", "it\\'s"),
    ("a\\b", "a\\b", "a\\\\b"),
    ("x\ny", "x\ny", "x\\ny"),
    ("a>b", "a>b", "a>b"),
]


@pytest.mark.parametrize("id,attr,script", ID_CASES)
def test_widget_ids_escaped_for_script_and_attribute(id, attr, script):
    app = korvanth.App("T").button(id, "L")
    _, body = page_of(app)
    assert f'<button id="{attr}" onclick="zkSendEvent(\'{script}\', \'click\')">L</button>' in body
    assert f'<div id="{attr}-wrap"' in body


def test_pages_items_and_titles():
    app = korvanth.App("Main")
    app.chart("o", "<p>1</p>").chart("o", "<p>2</p>")
    app.page("/a").button("b", "B").page("/").text_input("t")
    app.page("/a", "About").page("/new", "<i>N</i>")
    app.page("/a").chart("b", "replaced")
    _, root = page_of(app)
    assert root == doc("Main", div("o", "<p>2</p>") + div("t", '<input type="text" id="t" value="" placeholder="" '
                                                                  'oninput="zkSendEvent(\'t\', this.value)">'))
    _, a = page_of(app, "/a")
    assert a == doc("About", div("b", "replaced"))
    _, n = page_of(app, "/new")
    # The title is text: the tab shows "<i>N</i>" either way, and no markup can end the element.
    assert n.startswith('<!doctype html><html><head><meta charset="utf-8"><title>&lt;i&gt;N&lt;/i&gt;</title>')


def test_same_input_twice_lists_twice_with_last_markup():
    app = korvanth.App("T").button("x", "one").button("x", "two")
    _, body = page_of(app)
    m = '<button id="x" onclick="zkSendEvent(\'x\', \'click\')">two</button>'
    assert body == doc("T", div("x", m) + div("x", m))


ARG_ERRORS = [
    (lambda: korvanth.App(title=None), TypeError),
    (lambda: korvanth.App().checkbox("c", "l", 1), TypeError),
    (lambda: korvanth.App().chart("o", korvanth.Chart("<p>")), TypeError),
    (lambda: korvanth.App().chart("o", None), TypeError),
    (lambda: korvanth.App().text_input("t", None), TypeError),
    (lambda: korvanth.App().dropdown("d", "ab"), TypeError),
    (lambda: korvanth.App().add_callback("ab", "o", print), TypeError),
    (lambda: korvanth.App().slider("s", object(), 1), TypeError),
    (lambda: korvanth.App().push("o", 42), AttributeError),
]


@pytest.mark.parametrize("call,exc", ARG_ERRORS)
def test_argument_errors(call, exc):
    with pytest.raises(exc):
        call()


def test_signatures_and_chaining():
    assert korvanth.App.__text_signature__ == '(title="Korvanth App")'
    assert korvanth.App.slider.__text_signature__ == "($self, id, min, max, step=1.0, value=None)"
    app = korvanth.App()
    assert app.auth("u", "p").interval(float("nan"), "o", None).add_callback(["a"], "o", 5) is app
    assert app.push("o", "x") is None
    _, body = page_of(korvanth.App())
    assert "<title>Korvanth App</title>" in body


# ---- HTTP answers -----------------------------------------------------------

NOT_FOUND = b"HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 13\r\nConnection: close\r\n\r\n404 Not Found"
UNAUTH = (b'HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm="korvanth"\r\nContent-Type: text/plain\r\n'
          b'Content-Length: 16\r\nConnection: close\r\n\r\n401 Unauthorized')
ACCEPT_101 = (b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              b"Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n")


@pytest.fixture(scope="module")
def plain_port():
    app = korvanth.App("Grüße ✓")
    app.chart("o", "é")
    return serve(app)


def test_page_answer_counts_bytes(plain_port):
    raw = request(plain_port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    body = doc("Grüße ✓", div("o", "é")).encode()
    assert raw == (b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                   + str(len(body)).encode() + b"\r\nConnection: close\r\n\r\n" + body)


@pytest.mark.parametrize("req", [
    b"GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"GET /?a=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"GET /ws/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    b"GET /WS HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
])
def test_not_found(plain_port, req):
    assert request(plain_port, req) == NOT_FOUND


@pytest.mark.parametrize("req", [b"", b"\r\nGET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"])
def test_closed_without_answer(plain_port, req):
    assert request(plain_port, req) == b""


@pytest.mark.parametrize("req", [b"POST / HTTP/1.0\r\n\r\n", b"HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                                 b"GET / HTTP/1.1\nHost: 127.0.0.1\n\n", b"GET / HTTP/1.1\r\nHost: [::1]:80\r\nX:\r\n\r\n"])
def test_other_methods_and_lone_line_feeds_get_the_page(plain_port, req):
    assert request(plain_port, req).startswith(b"HTTP/1.1 200 OK\r\n")


def plain(status):
    return (b"HTTP/1.1 " + status + b"\r\nContent-Type: text/plain\r\nContent-Length: " + str(len(status)).encode()
            + b"\r\nConnection: close\r\n\r\n" + status)


KEY = b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
REFUSED = [
    (b"FOO / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"501 Not Implemented"),
    (b"get / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"501 Not Implemented"),  # methods are case-sensitive
    (b"FOO /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n" + KEY + b"\r\n", b"501 Not Implemented"),
    (b"G(T / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/2.0\r\n\r\n", b"505 HTTP Version Not Supported"),
    (b"GET / HTTP/0.9\r\n\r\n", b"505 HTTP Version Not Supported"),
    (b"GET /ws HTTP/2.0\r\n" + KEY + b"\r\n", b"505 HTTP Version Not Supported"),
    (b"GET / HTTP/1\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1x\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: -5\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1e3\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length:\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000000\r\n\r\n", b"413 Content Too Large"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhelloX\r\n0\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
     b"400 Bad Request"),
    (b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", b"501 Not Implemented"),
    # cut off inside its headers, then half-closed
    (b"GET / HTTP/1.1\r\nHost: localhost\r\nX-Cut: ha", b"400 Bad Request"),
    (b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n" + KEY, b"400 Bad Request"),
    # heads RFC 9112 has refused
    (b"GET / HTTP/1.1\r\n\r\n", b"400 Bad Request"),  # no Host
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1/x\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost: a b\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nNo colon here\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost : 127.0.0.1\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A : 1\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n: 1\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n folded\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r2\r\n\r\n", b"400 Bad Request"),
    (b"GET  / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"400 Bad Request"),
    (b"GET / HTTP/1.1 \r\nHost: 127.0.0.1\r\n\r\n", b"400 Bad Request"),
    (b"GET / x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"400 Bad Request"),
    (b"GET /\r\nHost: 127.0.0.1\r\n\r\n", b"400 Bad Request"),
    (b"GET / x\n\n", b"400 Bad Request"),
    (b"GET /\x01 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", b"400 Bad Request"),
]


@pytest.fixture(scope="module")
def refusing_port():
    app = korvanth.App("T").chart("o", "drawn")  # drawn already: not drawn again at the start
    calls = []
    app.add_callback(["s"], "o", lambda v: calls.append(v) or "handled")
    return serve(app), calls


@pytest.mark.parametrize("req,status", REFUSED, ids=[r[0][:40].decode(errors="replace") for r in REFUSED])
def test_requests_that_break_the_protocol_are_refused(refusing_port, req, status):
    port, calls = refusing_port
    # an event behind the request, in case the refusal let it through as a session
    raw = request(port, req + mask_frame(1, b'{"id":"s","value":"1"}'))
    assert raw == plain(status)
    assert calls == []


HOST = b"Host: 127.0.0.1\r\n"


def head_of(size):
    """A GET head of exactly `size` bytes, padded in one field."""
    start, end = b"GET / HTTP/1.1\r\n" + HOST + b"X-Pad: ", b"\r\n\r\n"
    return start + b"a" * (size - len(start) - len(end)) + end


# Heads refused whole, beside what a peer answers them: the websockets
# package for handshakes, http.server for the rest; no peer where it is
# lenient (http.server parts a request line at tabs, as RFC 9112 lets it) or
# where its cap on a head is not ours.
HEAD_FAULTS = [  # (name, request, our answer, the peer asked, its status)
    ("two keys", b"GET /ws HTTP/1.1\r\n" + HOST + UPGRADE + KEY + KEY + b"\r\n", b"400 Bad Request", "websockets", 400),
    ("two keys that differ", b"GET /ws HTTP/1.1\r\n" + HOST + UPGRADE + KEY
     + b"Sec-WebSocket-Key: AAAAAAAAAAAAAAAAAAAAAA==\r\n\r\n", b"400 Bad Request", "websockets", 400),
    ("two versions", b"GET /ws HTTP/1.1\r\n" + HOST + UPGRADE + KEY + b"Sec-WebSocket-Version: 13\r\n\r\n",
     b"400 Bad Request", "websockets", 400),
    ("two versions, one unknown", b"GET /ws HTTP/1.1\r\n" + HOST + UPGRADE + KEY + b"Sec-WebSocket-Version: 8\r\n\r\n",
     b"400 Bad Request", "websockets", 400),
    ("a method alone", b"GET\r\n\r\n", b"400 Bad Request", "http.server", 400),
    ("a method alone, no line end", b"GET", b"400 Bad Request", "http.server", 400),
    ("tabs between the words", b"GET\t/\tHTTP/1.1\r\n" + HOST + b"\r\n", b"400 Bad Request", None, None),
    ("a tab after the method", b"GET\t/ HTTP/1.1\r\n" + HOST + b"\r\n", b"400 Bad Request", None, None),
    ("a head a byte past the cap", head_of(8193), b"431 Request Header Fields Too Large", None, None),
    ("a field past any cap", b"GET / HTTP/1.1\r\n" + HOST + b"X-Pad: " + b"a" * 70000 + b"\r\n\r\n",
     b"431 Request Header Fields Too Large", "http.server", 431),
    ("a target past the cap", b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n" + HOST + b"\r\n",
     b"414 URI Too Long", None, None),
    ("a target past any cap", b"GET /" + b"a" * 70000 + b" HTTP/1.1\r\n" + HOST + b"\r\n",
     b"414 URI Too Long", "http.server", 414),
]


@pytest.fixture(scope="module")
def peers():
    """Ports of a websockets server (None without the package) and an
    http.server, each on a daemon thread."""
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    class Page(BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *a):
            pass

    http = ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=http.serve_forever, daemon=True).start()
    out = {"http.server": http.server_address[1], "websockets": None}
    try:
        import asyncio
        import websockets
    except ImportError:
        websockets = None
    ready = threading.Event()

    def run():
        async def session(ws, path=None):
            await ws.wait_closed()

        async def main():
            async with websockets.serve(session, "127.0.0.1", 0) as server:
                out["websockets"] = server.sockets[0].getsockname()[1]
                ready.set()
                await asyncio.Future()

        asyncio.run(main())

    if websockets:
        threading.Thread(target=run, daemon=True).start()
        assert ready.wait(TIMEOUT_S)
    yield out
    http.shutdown()


def status_of(raw):
    # http.server answers a line with no version in HTTP/0.9's form: its error page alone
    m = re.match(rb"HTTP/1\.[01] (\d{3}) ", raw) or re.search(rb"Error code: (\d{3})", raw)
    return int(m.group(1)) if m else None


@pytest.mark.parametrize("req,answer,peer,peer_status", [c[1:] for c in HEAD_FAULTS], ids=[c[0] for c in HEAD_FAULTS])
def test_heads_refused_whole_as_the_peers_refuse_them(refusing_port, peers, req, answer, peer, peer_status):
    port, calls = refusing_port
    raw = request(port, req + mask_frame(1, b'{"id":"s","value":"1"}'))
    assert raw == plain(answer)
    assert calls == []
    if peer and peers[peer]:
        assert status_of(request(peers[peer], req)) == peer_status


@pytest.mark.parametrize("parts", [
    [b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello"],
    [b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhe", b"llo"],
    [b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: Chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\nX-T: 1\r\n\r\n"],
    [b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", b"lo\r\nA\r\n0123456789\r\n0\r\n", b"\r\n"],
    [b"GET / HTTP/1.0\r\n\r\n"],
    [b"DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"],
    [head_of(8192)],  # fills the cap exactly
])
def test_requests_with_sound_framing_get_the_page(plain_port, parts):
    assert request(plain_port, None, parts=parts).startswith(b"HTTP/1.1 200 OK\r\n")


def test_a_body_cut_short_is_not_answered(plain_port):
    assert request(plain_port, b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nhello") == b""


def test_head_split_across_segments_is_answered_whole():
    app = korvanth.App("T").auth("u", "p")
    port = serve(app)
    good = base64.b64encode(b"u:p")
    raw = request(port, None, parts=[b"GET / HTTP/1.1\r\nHost: localhost\r\n", b"Authorization: Basic " + good + b"\r\n\r\n"])
    assert raw.startswith(b"HTTP/1.1 200 OK\r\n")


def b64(s):
    return base64.b64encode(s).decode()


AUTH_CASES = [
    (None, False),
    ("Basic " + b64(b"user:pa:ss"), True),
    ("basic " + b64(b"user:pa:ss"), False),
    ("Basic  " + b64(b"user:pa:ss"), False),
    ("Basic " + b64(b"user:pa:ss").rstrip("="), False),
    ("Basic " + b64(b"user:pa:sx"), False),
    ("Basic " + b64(b"user"), False),
    ("Basic " + b64(b"\xff\xfe:pa:ss"), False),
    ("Basic !!!!", False),
    ("Basic", False),
    ("Basic " + b64(b"use:r:pa:ss"), False),
]


@pytest.fixture
def auth_port():
    # one server per case: failed logins from one address are throttled
    return serve(korvanth.App("T").auth("user", "pa:ss"))


@pytest.mark.parametrize("value,ok", AUTH_CASES)
@pytest.mark.parametrize("target", [b"/", b"/nowhere", b"/ws"])
def test_basic_auth(auth_port, value, ok, target):
    hdr = b"" if value is None else b"AUTHORIZATION: " + value.encode() + b"\r\n"
    raw = request(auth_port, b"GET " + target + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n" + UPGRADE + KEY
                  + hdr + b"\r\n") if target == b"/ws" and ok else None
    if raw is None:
        raw = request(auth_port, b"GET " + target + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n" + hdr + b"\r\n")
    if not ok:
        assert raw == UNAUTH
    elif target == b"/":
        assert raw.startswith(b"HTTP/1.1 200 OK")
    elif target == b"/ws":
        assert raw.startswith(ACCEPT_101)
    else:
        assert raw == NOT_FOUND


# ---- WebSocket ----------------------------------------------------------------

def slider_app():
    app = korvanth.App("T")
    app.slider("s", 0, 10).chart("o", "")
    app.add_callback(["s"], "o", lambda v: f"<b>{v}</b>")
    return app


def test_handshake_for_the_rfc_key():
    port = serve(slider_app())
    assert WsClient(port).handshake == ACCEPT_101
    # spaces around the key, letter case of names and tokens, other tokens listed beside them do not matter
    raw = request(port, b"GET /ws HTTP/1.1\r\nhost: 127.0.0.1\r\nsec-websocket-KEY:   dGhlIHNhbXBsZSBub25jZQ==  \r\n"
                  b"UPGRADE: WebSocket\r\nconnection: keep-alive, Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n")
    assert raw == ACCEPT_101


HANDSHAKE = {"Host": b"127.0.0.1", "Upgrade": b"websocket", "Connection": b"Upgrade",
             "Sec-WebSocket-Key": b"dGhlIHNhbXBsZSBub25jZQ==", "Sec-WebSocket-Version": b"13"}
VERSION_13 = (b"HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\nContent-Type: text/plain\r\n"
              b"Content-Length: 20\r\nConnection: close\r\n\r\n426 Upgrade Required")
HANDSHAKE_FAULTS = [  # (request line, fields changed (None drops one), answer)
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Version": b"8"}, VERSION_13),
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Version": b"13, 8"}, VERSION_13),
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Version": None}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Upgrade": None}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Upgrade": b"h2c"}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Connection": None}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Connection": b"close"}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Key": None}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Key": b"a"}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Key": base64.b64encode(b"x" * 15)}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Key": base64.b64encode(b"x" * 17)}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.1", {"Sec-WebSocket-Key": b"dGhlIHNhbXBsZSBub25jZQ"}, b"400 Bad Request"),
    (b"POST /ws HTTP/1.1", {}, b"400 Bad Request"),
    (b"GET /ws HTTP/1.0", {}, b"400 Bad Request"),
]


@pytest.mark.parametrize("line,changed,answer", HANDSHAKE_FAULTS,
                         ids=[f"{l.decode()} {c}" for l, c, _ in HANDSHAKE_FAULTS])
def test_handshakes_rfc_6455_refuses_are_refused(refusing_port, line, changed, answer):
    port, calls = refusing_port
    fields = {**HANDSHAKE, **changed}
    head = line + b"\r\n" + b"".join(k.encode() + b": " + v + b"\r\n" for k, v in fields.items() if v is not None)
    raw = request(port, head + b"\r\n" + mask_frame(1, b'{"id":"s","value":"1"}'))
    assert raw == (answer if answer.startswith(b"HTTP/") else plain(answer))
    assert calls == []


DOUBLED = {  # fields given twice, in order: either copy may be the one a check reads
    "foreign origin first": [b"Origin: http://evil.example", b"Origin: http://127.0.0.1:{port}"],
    "foreign origin last": [b"Origin: http://127.0.0.1:{port}", b"Origin: http://evil.example"],
    "same origin twice": [b"Origin: http://127.0.0.1:{port}", b"Origin: http://127.0.0.1:{port}"],
    "two hosts": [b"Host: 127.0.0.1:{port}", b"Host: 127.0.0.1:{port}"],
}


@pytest.mark.parametrize("target", [b"/ws", b"/"])
@pytest.mark.parametrize("doubled", DOUBLED)
def test_a_field_that_comes_once_is_refused_when_doubled(refusing_port, doubled, target):
    port, calls = refusing_port
    fields = {k: v for k, v in HANDSHAKE.items() if not (doubled == "two hosts" and k == "Host")}
    head = b"GET " + target + b" HTTP/1.1\r\n" + b"".join(k.encode() + b": " + v + b"\r\n" for k, v in fields.items())
    head += b"".join(line.replace(b"{port}", str(port).encode()) + b"\r\n" for line in DOUBLED[doubled])
    raw = request(port, head + b"\r\n" + mask_frame(1, b'{"id":"s","value":"1"}'))
    assert raw == plain(b"400 Bad Request")
    assert calls == []


@pytest.mark.parametrize("origin,ok", [
    (b"http://127.0.0.1:{port}", True), (b"http://evil.example", False), (b"null", False), (None, True)])
def test_cross_origin_handshake_refused(origin, ok):
    port = serve(slider_app())
    hdr = b"" if origin is None else b"Origin: " + origin.replace(b"{port}", str(port).encode()) + b"\r\n"
    c = WsClient(port, hdr)
    if ok:
        assert c.handshake == ACCEPT_101
    else:
        assert c.handshake.startswith(b"HTTP/1.1 403 Forbidden\r\n")


def test_slider_event_update_frame_and_next_page():
    app = slider_app()
    port = serve(app)
    c = WsClient(port)
    c.send(1, json.dumps({"type": "event", "id": "s", "value": "5"}).encode())
    op, payload, raw = c.recv_frame()
    assert payload == b'{"html":"<b>5.0</b>","id":"o-wrap","type":"update"}'
    assert raw[:2] == bytes([0x81, len(payload)])
    # a new page shows the slider where it was registered, and the output drawn from there
    _, body = page_of_port(port)
    assert div("o", "<b>0.0</b>") in body and 'value="0"' in body


def page_of_port(port):
    raw = request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    head, _, body = raw.partition(b"\r\n\r\n")
    return head, body.decode()


EVENT_VALUES = [
    ("s", "abc", 0.0), ("s", "", 0.0), ("s", "1e3", 1000.0), ("s", "-2.5", -2.5),
    ("c", "True", False), ("c", "true", True), ("t", "x<y", "x<y"), ("nowidget", "v", "v"),
    # a value sent as a JSON number, true, a list or null arrives as sent
    ("s", 42.5, 42.5), ("s", 7, 7.0), ("t", 42.5, "42.5"), ("c", True, True), ("t", [1, "x"], '[1, "x"]'),
    ("t", None, ""),
]


@pytest.mark.parametrize("id,value,expected", EVENT_VALUES)
def test_event_values_reach_handlers_by_kind(id, value, expected):
    app = korvanth.App()
    app.slider("s", 0, 10).checkbox("c", "C").text_input("t")
    got = []
    app.add_callback([id], "o", lambda v: got.append(v) or "ok")
    port = serve(app)
    c = WsClient(port)
    got.clear()  # the first drawing, from the registered value, is done before any client is taken
    c.send(1, json.dumps({"type": "event", "id": id, "value": value}).encode())
    c.recv_frame()
    assert got == [expected] and type(got[0]) is type(expected)


def test_session_values_are_per_session_and_callbacks_run_in_order():
    app = korvanth.App()
    app.slider("a", 0, 10, value=3).slider("b", 0, 10, value=7).chart("o")
    app.add_callback(["a", "b"], "o", lambda a, b: f"{a}+{b}")
    app.add_callback(["a"], "o", lambda a: f"second {a}")
    port = serve(app)
    s1, s2 = WsClient(port), WsClient(port)
    s1.send(1, b'{"id":"b","value":"9"}')
    assert s1.recv_frame()[1] == b'{"html":"3.0+9.0","id":"o-wrap","type":"update"}'
    s2.send(1, b'{"id":"a","value":"1"}')
    assert s2.recv_frame()[1] == b'{"html":"1.0+7.0","id":"o-wrap","type":"update"}'
    assert s2.recv_frame()[1] == b'{"html":"second 1.0","id":"o-wrap","type":"update"}'
    # neither session's output reaches a new page, whose sliders stand at 3 and 7
    assert div("o", "second 3.0") in page_of_port(port)[1]


def test_failing_handlers_report_and_send_nothing(capfd):
    app = korvanth.App()
    app.add_callback(["x"], "bad", lambda v: 1 / 0)
    app.add_callback(["x"], "none", lambda v: None)
    app.add_callback(["x"], "good", lambda v: "fine")
    port = serve(app)
    c = WsClient(port)
    c.send(1, b'{"id":"x","value":"1"}')
    assert json.loads(c.recv_frame()[1])["id"] == "bad-wrap"  # the note of the raise
    assert json.loads(c.recv_frame()[1])["id"] == "none-wrap"  # the note of what it returned
    assert c.recv_frame()[1] == b'{"html":"fine","id":"good-wrap","type":"update"}'
    c.send(1, b"{not json")
    c.send(9, b"sync")
    assert c.recv_frame()[:2] == (10, b"sync")
    c.send(1, b"\xff\xfe")  # no longer an event: the connection fails with 1007
    assert c.recv_frame()[:2] == (8, b"\x03\xef")
    err = capfd.readouterr().err
    assert "ZeroDivisionError" in err
    assert "korvanth webapp: callback for output 'bad' raised an exception (see traceback above)\n" in err
    assert ("korvanth webapp: callback for output 'none' did not return renderable html/Chart: "
            "AttributeError: 'NoneType' object has no attribute 'html'\n") in err
    assert "korvanth webapp: non-utf8 ws frame: " in err
    assert "korvanth webapp: malformed ws message JSON: " in err


def test_callbacks_failing_at_once_write_each_traceback_whole(capfd):
    n = 6  # fewer than the callback threads a burst may take
    together = threading.Barrier(n, timeout=TIMEOUT_S)

    def deep(k, v):
        if k:
            return deep(k - 1, v)
        raise ValueError(f"bad value {v}")

    def handler(v):
        together.wait()
        return deep(20, v)

    app = korvanth.App()
    app.slider("s", 0, 100).chart("o", "x")
    app.add_callback(["s"], "o", handler)
    port = serve(app)
    clients = [WsClient(port) for _ in range(n)]
    for i, c in enumerate(clients):
        c.sync()
        c.send(1, json.dumps({"id": "s", "value": str(i)}).encode())
        time.sleep(0.05)  # each on a thread of its own, all failing at the barrier's release
    err = []
    line = "korvanth webapp: callback for output 'o' raised an exception (see traceback above)\n"
    wait_until(lambda: err.append(capfd.readouterr().err) or "".join(err).count(line) >= n)
    one = (r"Traceback \(most recent call last\):\n(?:  .*\n)+ValueError: bad value (\d+)\.0\n" + re.escape(line))
    text = "".join(err)
    assert re.fullmatch(f"(?:{one})+", text), text[:3000]
    assert sorted(int(v) for v in re.findall(one, text)) == list(range(n))


def test_handler_returning_chart_sends_its_page():
    app = korvanth.App()
    app.add_callback(["x"], "o", lambda v: korvanth.Chart("<p>chart</p>"))
    c = WsClient(serve(app))
    c.send(1, b'{"id":"x","value":"1"}')
    assert c.recv_frame()[1] == b'{"html":"<p>chart</p>","id":"o-wrap","type":"update"}'


def framed(id, html):
    esc = html.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
    return (f'<iframe class="zk-frame" title="{id}" style="display:block;width:100%;border:0" '
            f'srcdoc="{esc}"></iframe>')


# A whole document (a chart's page) is shown in a frame of its own, on the
# page and in updates alike; a fragment stays part of the page.
REGIONS = [
    ('<!DOCTYPE html><html><body style="x">a "b" & <i>c</i></body></html>', True),
    ("\n  <!doctype html><p>x", True),
    ("\ufeff<html lang=en><p>x</p></html>", True),
    ("<HTML>", True),
    ("<htmlx>x", False),
    ("<html", False),
    ("<p>chart</p>", False),
    ("text before <!doctype html>", False),
]


@pytest.mark.parametrize("html,whole", REGIONS, ids=[str(i) for i in range(len(REGIONS))])
def test_whole_documents_are_framed_on_pages_and_in_updates(html, whole):
    app = korvanth.App()
    app.chart("o", html).chart("p")
    app.add_callback(["x"], "o", lambda v: html)
    port = serve(app)
    shown = framed("o", html) if whole else html
    assert div("o", shown) in page_of_port(port)[1]
    c = WsClient(port)
    c.send(1, b'{"id":"x","value":"1"}')
    assert json.loads(c.recv_frame()[1]) == {"html": shown, "id": "o-wrap", "type": "update"}
    app.push("p", html)
    assert json.loads(c.recv_frame()[1]) == {"html": framed("p", html) if whole else html, "id": "p-wrap",
                                             "type": "update"}
    assert div("p", framed("p", html) if whole else html) in page_of_port(port)[1]


def test_a_chart_page_is_framed_whole():
    chart = korvanth._korv_call("bar", json.dumps({"labels": ["a", "b"], "values": [1, 2]}))
    app = korvanth.App().chart("o", chart)
    body = page_of_port(serve(app))[1]
    assert div("o", framed("o", chart)) in body
    assert "<style>" not in body  # the chart's rules stay in its frame


class StrFails(Exception):
    def __str__(self):
        raise RuntimeError("no text")


NOTES = [
    (lambda v: ValueError(f"bad <script>{v}</script> & more"),
     "ValueError: bad &lt;script&gt;x&lt;/script&gt; &amp; more"),
    (lambda v: KeyError(v), "KeyError: 'x'"),
    (lambda v: StrFails(), "StrFails"),
    (lambda v: RuntimeError("\u00e9" * 5000), "RuntimeError: " + "\u00e9" * 1986 + "\u2026"),
]


@pytest.mark.parametrize("error,text", NOTES, ids=["escaped", "key", "no_text", "cut"])
def test_a_raising_callback_is_told_to_its_session_only(capfd, error, text):
    def handler(v):
        if v:
            raise error(v)
        return "first"

    app = korvanth.App()
    app.text_input("t").chart("o")
    app.add_callback(["t"], "o", handler)
    port = serve(app)
    asking, other = WsClient(port), WsClient(port)
    other.sync()
    asking.send(1, b'{"id":"t","value":"x"}')
    msg = json.loads(asking.recv_frame()[1])
    assert msg["id"] == "o-wrap"
    note = re.fullmatch(r'<div class="zk-failed" role="alert" style="[^"<>]*">'
                        r'This output could not be updated: its callback raised (.*)</div>', msg["html"], re.S)
    assert note and note[1] == text
    # the other session is sent nothing: its next frame answers its own ping
    other.send(9, b"after")
    assert other.recv_frame()[:2] == (10, b"after")
    assert div("o", "first") in page_of_port(port)[1]
    err = capfd.readouterr().err
    assert "Traceback (most recent call last):" in err
    assert "korvanth webapp: callback for output 'o' raised an exception (see traceback above)\n" in err


class HtmlNotText:
    html = 5


RETURNS = [
    (None, "NoneType, not text or a Chart"),
    (42, "int, not text or a Chart"),
    (b"<b>page</b>", "bytes, not text or a Chart"),
    (HtmlNotText(), "HtmlNotText, whose html is int, not text"),
    ("\ud800", "text that cannot be written as UTF-8"),
]


@pytest.mark.parametrize("result,text", RETURNS, ids=["none", "int", "bytes", "html_not_text", "surrogate"])
def test_a_callback_that_returns_no_page_is_told_to_its_session_only(capfd, result, text):
    app = korvanth.App()
    app.text_input("t").chart("o")
    app.add_callback(["t"], "o", lambda v: result if v else "first")
    port = serve(app)
    asking, other = WsClient(port), WsClient(port)
    other.sync()
    asking.send(1, b'{"id":"t","value":"x"}')
    msg = json.loads(asking.recv_frame()[1])
    assert msg["id"] == "o-wrap"
    note = re.fullmatch(r'<div class="zk-failed" role="alert" style="[^"<>]*">'
                        r'This output could not be updated: its callback returned (.*)</div>', msg["html"], re.S)
    assert note and note[1] == text, msg["html"]
    # the other session is sent nothing: its next frame answers its own ping
    other.send(9, b"after")
    assert other.recv_frame()[:2] == (10, b"after")
    assert div("o", "first") in page_of_port(port)[1]
    assert "korvanth webapp: callback for output 'o' did not return renderable html/Chart: " in capfd.readouterr().err


def test_ping_pong_125_bytes_and_close_answered():
    c = WsClient(serve(slider_app()))
    c.send(9, bytes(range(125)))
    op, payload, raw = c.recv_frame()
    assert (op, payload) == (10, bytes(range(125)))
    assert raw[:2] == bytes([0x8A, 125])
    c.send(8, struct.pack(">H", 1000))
    assert c.recv_frame()[:2] == (8, struct.pack(">H", 1000))
    assert c.closed()


def test_push_from_another_thread_reaches_session_and_next_page():
    app = slider_app()
    port = serve(app)
    c = WsClient(port)
    c.sync()
    t = threading.Thread(target=lambda: app.push("o", 'say "hi"\n'))
    t.start()
    t.join(TIMEOUT_S)
    assert c.recv_frame()[1] == b'{"html":"say \\"hi\\"\\n","id":"o-wrap","type":"update"}'
    assert div("o", 'say "hi"\n') in page_of_port(port)[1]
    app.push("o", korvanth.Chart("<p>c</p>"))
    assert c.recv_frame()[1] == b'{"html":"<p>c</p>","id":"o-wrap","type":"update"}'


TIMEOUT_S = 60


def test_configuring_methods_refused_while_serving():
    app = slider_app()
    serve(app)
    with pytest.raises(RuntimeError, match="Already borrowed"):
        app.button("b", "B")
    app.push("o", "still works")


def test_handler_that_pushes_and_a_pushing_thread_both_finish():
    app = korvanth.App()
    app.add_callback(["x"], "o", lambda v: (app.push("side", "from handler"), "done")[1])
    c = WsClient(serve(app))
    c.send(1, b'{"id":"x","value":"1"}')
    got = [json.loads(c.recv_frame()[1])["id"] for _ in range(2)]
    assert sorted(got) == ["o-wrap", "side-wrap"]
    stop = threading.Event()

    def pusher():
        i = 0
        while not stop.is_set() and i < 20000:
            app.push("p", str(i))
            i += 1

    t = threading.Thread(target=pusher)
    t.start()
    answers = 0
    deadline = time.monotonic() + TIMEOUT_S
    for _ in range(20):
        c.send(1, b'{"id":"x","value":"1"}')
    while answers < 20 and time.monotonic() < deadline:
        answers += json.loads(c.recv_frame()[1])["id"] == "o-wrap"
    stop.set()
    t.join(TIMEOUT_S)
    assert not t.is_alive()
    assert answers == 20


def test_serve_inside_a_handler_raises_and_server_goes_on(capfd):
    app = korvanth.App()
    app.add_callback(["x"], "o", lambda v: app.serve(0))
    app.add_callback(["x"], "ok", lambda v: "alive")
    c = WsClient(serve(app))
    c.send(1, b'{"id":"x","value":"1"}')
    note = json.loads(c.recv_frame()[1])
    assert note["id"] == "o-wrap" and "RuntimeError: " in note["html"]
    assert c.recv_frame()[1] == b'{"html":"alive","id":"ok-wrap","type":"update"}'
    assert "RuntimeError" in capfd.readouterr().err


def test_address_in_use_raises():
    app = korvanth.App()
    port = serve(app)
    with pytest.raises(RuntimeError):
        korvanth.App().serve(port)
    with pytest.raises(RuntimeError):
        korvanth.App().serve(0, "no-such-host.invalid")


# ---- hostile input -------------------------------------------------------------

def test_oversized_head_and_silent_client_do_not_stop_others():
    port = serve(slider_app())
    silent = socket.create_connection(("127.0.0.1", port))
    big = request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + b"a" * 20000 + b"\r\n\r\n")
    assert big == plain(b"431 Request Header Fields Too Large")
    assert request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startswith(b"HTTP/1.1 200 OK")
    silent.close()


@pytest.mark.parametrize("frames", [
    [bytes([0x81, 0xFF]) + struct.pack(">Q", 1 << 63) + b"\0\0\0\0"],
    [bytes([0x81, 0xFF]) + struct.pack(">Q", (1 << 64) - 4) + b"\0\0\0\0"],
    [mask_frame(1, b"a" * (1 << 19), fin=False)] + [mask_frame(0, b"a" * (1 << 19), fin=False)] * 3,
])
def test_oversized_messages_end_with_1009(frames):
    port = serve(slider_app())
    c = WsClient(port)
    for f in frames:
        try:
            c.sock.sendall(f)
        except (BrokenPipeError, ConnectionResetError):
            break
    assert c.recv_frame()[:2] == (8, struct.pack(">H", 1009))
    assert request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startswith(b"HTTP/1.1 200 OK")


def test_fragmented_message_is_assembled():
    c = WsClient(serve(slider_app()))
    msg = json.dumps({"type": "event", "id": "s", "value": "7"}).encode()
    c.send(1, msg[:5], fin=False)
    c.send(9, b"mid")
    c.send(0, msg[5:12], fin=False)
    c.send(0, msg[12:], fin=True)
    assert c.recv_frame()[:2] == (10, b"mid")
    assert c.recv_frame()[1] == b'{"html":"<b>7.0</b>","id":"o-wrap","type":"update"}'


def test_a_slow_callback_holds_up_neither_pages_nor_handshakes_nor_other_sessions():
    app = korvanth.App("T")
    app.slider("s", 0, 10).chart("o", "")
    began, done = threading.Event(), threading.Event()

    def handler(v):
        if v == 9.0:  # the slow one: three seconds, or until the test is done measuring
            began.set()
            release.wait(3)
            done.set()
        return f"<b>{v}</b>"

    release = threading.Event()
    app.add_callback(["s"], "o", handler)
    port = serve(app)
    a, b = WsClient(port), WsClient(port)
    a.sync()
    b.sync()
    a.send(1, b'{"id":"s","value":"9"}')
    a.send(1, b'{"id":"s","value":"2"}')  # behind the slow one in its session
    a.send(9, b"after")
    assert began.wait(TIMEOUT_S)
    t0 = time.monotonic()
    assert request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startswith(b"HTTP/1.1 200 OK\r\n")
    get_s = time.monotonic() - t0
    t0 = time.monotonic()
    c = WsClient(port)
    handshake_s = time.monotonic() - t0
    assert c.handshake == ACCEPT_101
    t0 = time.monotonic()
    b.send(1, b'{"id":"s","value":"1"}')
    assert b.recv_frame()[1] == b'{"html":"<b>1.0</b>","id":"o-wrap","type":"update"}'
    other_s = time.monotonic() - t0
    # all of it answered while the slow callback still ran
    assert not done.is_set()
    release.set()
    # generous bounds for a loaded machine; unloaded, each takes a few ms
    assert max(get_s, handshake_s, other_s) < 1.5, (get_s, handshake_s, other_s)
    # the slow session keeps its order: both replies, then the pong of the ping sent after them
    assert [a.recv_frame()[1] for _ in range(3)] == [
        b'{"html":"<b>9.0</b>","id":"o-wrap","type":"update"}',
        b'{"html":"<b>2.0</b>","id":"o-wrap","type":"update"}',
        b"after"]


def recv_update(c, output):
    """The next update frame of output, past the other frames."""
    while True:
        op, payload, _ = c.recv_frame()
        if op == 1 and json.loads(payload)["id"] == output + "-wrap":
            return payload


# Sessions fresh, or known quick: a session's quick callbacks before tell
# nothing of its next one, and a burst of them may be larger than the pool.
# Behind the burst, a known-quick session and a brand-new one are answered
# while the slow callbacks still run.
@pytest.mark.parametrize("slow_sessions,known_quick", [(4, False), (8, False), (8, True), (16, True), (40, True),
                                                      (80, True), (120, True), (120, False)])
def test_a_burst_of_slow_callbacks_leaves_a_thread_for_the_timer_and_quick_sessions(slow_sessions, known_quick):
    app = korvanth.App("T")
    app.slider("s", 0, 10).chart("o", "")
    release = threading.Event()
    began = []
    ticks = []

    def handler(v):
        if v == 9.0:  # three seconds, or until the test is done measuring
            began.append(v)
            release.wait(3)
        return f"<b>{v}</b>"

    app.add_callback(["s"], "o", handler)
    app.interval(0.1, "t", lambda: ticks.append(time.monotonic()) or "tick")
    port = serve(app)
    try:
        quick = WsClient(port)
        quick.sync()
        quick.send(1, b'{"id":"s","value":"1"}')
        assert recv_update(quick, "o") == b'{"html":"<b>1.0</b>","id":"o-wrap","type":"update"}'
        slow = [WsClient(port) for _ in range(slow_sessions)]
        for c in slow:
            c.sync()
            if known_quick:
                c.send(1, b'{"id":"s","value":"1"}')
                assert recv_update(c, "o") == b'{"html":"<b>1.0</b>","id":"o-wrap","type":"update"}'
        frame = mask_frame(1, b'{"id":"s","value":"9"}')
        t0 = time.monotonic()
        for c in slow:  # at once: built before, sent back to back
            c.sock.sendall(frame)
        wait_until(lambda: len(began) >= slow_sessions)  # all of them at once
        burst_s = time.monotonic() - t0
        t0 = time.monotonic()
        quick.send(1, b'{"id":"s","value":"2"}')
        payload = recv_update(quick, "o")
        quick_s = time.monotonic() - t0
        assert payload == b'{"html":"<b>2.0</b>","id":"o-wrap","type":"update"}'
        n = len(ticks)
        wait_until(lambda: len(ticks) >= n + 3)
        ticking_s = time.monotonic() - t0
        fresh = WsClient(port)
        fresh.sync()
        t0 = time.monotonic()
        fresh.send(1, b'{"id":"s","value":"3"}')
        payload = recv_update(fresh, "o")
        fresh_s = time.monotonic() - t0
        assert payload == b'{"html":"<b>3.0</b>","id":"o-wrap","type":"update"}'
        assert not release.is_set() and len(began) < slow_sessions + 1
        # generous bounds for a loaded machine, well under the slow callbacks'
        # 3 s; unloaded, a few ms and 0.3 s
        assert burst_s < 1.5 and quick_s < 1.5 and ticking_s < 2.5 and fresh_s < 1.5, (
            burst_s, quick_s, ticking_s, fresh_s)
    finally:
        release.set()
    for c in slow:
        assert recv_update(c, "o") == b'{"html":"<b>9.0</b>","id":"o-wrap","type":"update"}'


def test_outputs_with_no_html_are_drawn_from_the_registered_values_before_any_event():
    app = korvanth.App("T")
    app.slider("s", 0, 10, value=3).checkbox("c", "C", checked=True).text_input("t", "hi")
    app.chart("o").chart("kept", "given").chart("both", "")
    calls = []
    app.add_callback(["s", "c", "t", "never"], "o", lambda s, c, t, n: calls.append((s, c, t, n)) or f"<b>{s}</b>")
    app.add_callback(["s"], "kept", lambda s: calls.append("kept") or "redrawn")
    app.add_callback(["s"], "both", lambda s: "first")
    app.add_callback(["c"], "both", lambda c: f"second {c}")
    app.add_callback(["s"], "fails", lambda s: 1 / 0)
    port = serve(app)
    body = request(port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").partition(b"\r\n\r\n")[2].decode()
    assert div("o", "<b>3.0</b>") in body
    assert div("kept", "given") in body
    assert div("both", "second True") in body  # in registration order, as an event runs them
    assert calls == [(3.0, True, "hi", "")]  # once, at the start


# ---- timers -------------------------------------------------------------------

def wait_until(cond, limit=TIMEOUT_S):
    deadline = time.monotonic() + limit
    while not cond():
        assert time.monotonic() < deadline, "condition not met in time"
        time.sleep(0.01)


def test_late_ticks_coalesce_into_one_call_then_the_period_resumes():
    app = korvanth.App()
    calls = []
    period, slow = 0.5, 1.75

    def slow_first():
        calls.append(time.monotonic())
        if len(calls) == 1:
            time.sleep(slow)
        return str(len(calls))

    app.interval(period, "t", slow_first)
    serve(app)
    wait_until(lambda: len(calls) >= 5)
    assert calls[1] - calls[0] >= slow
    # the ticks due at 0.5, 1.0 and 1.5 s, while the slow call ran, are the one
    # call that follows it; no call comes back to back with the one before
    # (half a period of margin for a late start on a loaded machine)
    gaps = [b - a for a, b in zip(calls[1:], calls[2:])]
    assert all(g > period / 2 for g in gaps), gaps


@pytest.mark.parametrize("slow_timers", [8, 12])
def test_slow_timers_leave_threads_for_a_quick_one(slow_timers):
    app = korvanth.App()
    release = threading.Event()
    for i in range(slow_timers):
        app.interval(0.1, f"slow{i}", lambda: "slow" if not release.wait(3) else "")
    ticks = []
    app.interval(0.1, "quick", lambda: ticks.append(time.monotonic()) or "quick")
    serve(app)
    try:
        wait_until(lambda: ticks)
        t0, n0 = time.monotonic(), len(ticks)
        time.sleep(2)  # while the slow ticks run
        window, n = time.monotonic() - t0, len(ticks) - n0
    finally:
        release.set()
        app.stop()
    # half its ticks, generous for a loaded machine; idle, nearly all
    assert n >= window / 0.1 / 2, (n, window)


@pytest.mark.parametrize("seconds", [0, -1, float("nan")])
def test_short_periods_tick_every_hundredth(seconds):
    app = korvanth.App()
    n = []
    app.interval(seconds, "t", lambda: n.append(time.monotonic()) or "x")
    serve(app)
    wait_until(lambda: len(n) >= 21)
    assert n[20] - n[0] < 10  # far from a period of a second; 0.2 s when idle


@pytest.mark.parametrize("seconds", [float("inf"), 1e300])
def test_periods_no_clock_can_hold_never_tick_and_leave_the_others(seconds):
    app = korvanth.App()
    never, other = [], []
    app.interval(seconds, "a", lambda: never.append(1) or "x")
    app.interval(0.02, "b", lambda: other.append(1) or "y")
    serve(app)
    # both timers start together: the other has ticked often by now
    wait_until(lambda: len(other) >= 10)
    assert never == []


def test_timer_publishes_to_sessions_and_pages(capfd):
    app = korvanth.App().chart("t", "start")
    count = iter(range(1, 10**6))
    app.interval(0.05, "t", lambda: f"tick {next(count)}")
    app.interval(0.05, "bad", lambda: 42)
    port = serve(app)
    c = WsClient(port)
    first = json.loads(c.recv_frame()[1])
    assert first["id"] == "t-wrap" and first["html"].startswith("tick ")
    assert '<div id="t-wrap" role="status" aria-live="polite" aria-atomic="true">tick ' in page_of_port(port)[1]
    err = []
    line = "korvanth webapp: callback for output 'bad' did not return renderable html/Chart: "
    try:
        wait_until(lambda: err.append(capfd.readouterr().err) or "".join(err).count(line) >= 2)
    finally:
        # the failing timer would go on writing into every later test's stderr
        app.stop()
