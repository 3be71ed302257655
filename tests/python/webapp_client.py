"""Loopback helpers for the App tests: a served App on a free port, raw HTTP
requests and a minimal WebSocket client written against RFC 6455."""
import os
import random
import socket
import struct
import threading
import time

TIMEOUT = 30.0  # generous: a loaded machine may be slow, never wrong
# The fields an opening handshake carries besides its Host and key.
UPGRADE = b"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"


def _below_ephemeral():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def free_port():
    """A port free on loopback, below the range the kernel hands outgoing
    connections: a port the kernel gave out (bind to 0) is soon some client
    socket's own, and a server started on it then fails with "Address
    already in use"."""
    top = _below_ephemeral()
    rng = random.Random(os.getpid() ^ time.monotonic_ns())
    for _ in range(200):
        port = rng.randrange(10000, top) if top > 10100 else 0
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", port))
            return s.getsockname()[1]
        except OSError:
            continue
        finally:
            s.close()
    raise OSError("no free port on loopback")


def serve(app):
    """Serves app on a daemon thread; returns the port once it accepts."""
    port = free_port()
    errors = []

    def run():
        try:
            app.serve(port)
        except Exception as e:  # serve only ever ends by raising
            errors.append(e)

    threading.Thread(target=run, daemon=True).start()
    if listening(port, ended=lambda: bool(errors)):
        return port
    raise errors[0] if errors else TimeoutError("server did not start")


def listening(port, wait=TIMEOUT, ended=lambda: False):
    """True once a server listens on port, within `wait`; False once
    ended() says its server has gone."""
    deadline = time.monotonic() + wait
    while time.monotonic() < deadline and not ended():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return True
        except OSError:
            time.sleep(0.02)
    return False


def each_allocation(run, keys, picks, workers=4):
    """{key: (allocations of its run, {allocation: what it saw})}, a run a
    child: run(0, key) counts a key's allocations (its "count"), run(at,
    key) fails them from `at` on; picks(count) chooses the allocations."""
    from concurrent.futures import ThreadPoolExecutor
    counts = {k: run(0, k).get("count", 0) for k in keys}
    assert all(counts.values()), counts
    cases = [(at, k) for k in keys for at in picks(counts[k])]
    with ThreadPoolExecutor(max_workers=workers) as pool:
        got = list(pool.map(lambda c: run(*c), cases))
    return {k: (counts[k], {at: r for (at, kk), r in zip(cases, got) if kk == k}) for k in keys}


def request(port, raw, parts=None, pause=0.05):
    """Sends raw (or the byte pieces in parts, pausing between them) and reads
    until the server closes."""
    c = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    for i, p in enumerate(parts or [raw]):
        if i:
            time.sleep(pause)
        c.sendall(p)
    c.shutdown(socket.SHUT_WR)
    data = b""
    while True:
        try:
            d = c.recv(65536)
        except ConnectionResetError:
            break
        if not d:
            break
        data += d
    c.close()
    return data


def mask_frame(opcode, payload, fin=True):
    key = os.urandom(4)
    n = len(payload)
    b0 = (0x80 if fin else 0) | opcode
    if n < 126:
        head = bytes([b0, 0x80 | n])
    elif n < 65536:
        head = bytes([b0, 0x80 | 126]) + struct.pack(">H", n)
    else:
        head = bytes([b0, 0x80 | 127]) + struct.pack(">Q", n)
    return head + key + bytes(b ^ key[i % 4] for i, b in enumerate(payload))


class WsClient:
    def __init__(self, port, headers=b"", wait=None):
        """Opens the session; with `wait`, a handshake not answered within
        it leaves `handshake` empty, the request sent (see answered)."""
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.sock.sendall(b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                          % port + UPGRADE + headers + b"\r\n")
        self.buf = b""
        self.handshake = b""
        self.answered(wait)

    def answered(self, wait=None):
        """Reads the answer to the handshake; with `wait`, False when none
        came within it."""
        self.sock.settimeout(TIMEOUT if wait is None else wait)
        try:
            while b"\r\n\r\n" not in self.buf:
                d = self.sock.recv(4096)
                if not d:
                    break
                self.buf += d
        except socket.timeout:
            if wait is None:
                raise
            return False
        finally:
            self.sock.settimeout(TIMEOUT)
        head, _, self.buf = self.buf.partition(b"\r\n\r\n")
        self.handshake = head + b"\r\n\r\n"
        return True

    def sync(self):
        """Returns once the server runs this session: its pong answers a ping
        sent after the handshake, and the session subscribes to updates
        before it reads."""
        self.send(9, b"sync")
        while True:
            op, payload, _ = self.recv_frame()
            if (op, payload) == (10, b"sync"):
                return

    def send(self, opcode, payload, fin=True):
        self.sock.sendall(mask_frame(opcode, payload, fin))

    def _need(self, n):
        while len(self.buf) < n:
            d = self.sock.recv(65536)
            if not d:
                raise EOFError("closed")
            self.buf += d

    def recv_frame(self):
        """(opcode, payload, raw bytes) of the next server frame."""
        self._need(2)
        n = self.buf[1] & 0x7F
        h = 2
        if n == 126:
            self._need(4)
            n = struct.unpack(">H", self.buf[2:4])[0]
            h = 4
        elif n == 127:
            self._need(10)
            n = struct.unpack(">Q", self.buf[2:10])[0]
            h = 10
        self._need(h + n)
        raw = self.buf[:h + n]
        self.buf = self.buf[h + n:]
        return raw[0] & 0x0F, raw[h:], raw

    def closed(self):
        try:
            self._need(len(self.buf) + 1)
            return False
        except (EOFError, ConnectionResetError):
            return True

    def close(self):
        self.sock.close()
