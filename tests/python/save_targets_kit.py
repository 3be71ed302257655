"""What a save must leave when its path is already something: a device
node, a FIFO, a symbolic link (to a file, or dangling) or a socket. Each
check takes a folder, a writer (path -> None) and the bytes the writer puts
in a plain new file; the earlier build's tests run them in its own
interpreter too."""
import os
import select
import socket
import stat
import threading

import pytest


def expected(tmp_path, write):
    """What the writer puts in a plain new file."""
    plain = tmp_path / "plain" / "page"
    plain.parent.mkdir()
    write(str(plain))
    return plain.read_bytes()


def left_over(folder):
    return [n for n in os.listdir(folder) if ".tmp" in n]


def device_node(tmp_path, minor):
    """A new node of the memory devices (3: null, 7: full), never the system's own."""
    node = tmp_path / "dev" / "node"
    node.parent.mkdir()
    os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, minor))
    try:
        os.close(os.open(node, os.O_WRONLY))
    except PermissionError:
        pytest.skip("device nodes cannot be opened on this file system")
    return node


def still_device(node, minor):
    st = os.lstat(node)
    assert stat.S_ISCHR(st.st_mode) and st.st_rdev == os.makedev(1, minor)
    assert left_over(node.parent) == []


def through_device(tmp_path, write, want):
    node = device_node(tmp_path, 3)
    write(str(node))
    still_device(node, 3)


def full_device(tmp_path, write, want):
    # What the device answers reaches the caller: the save did not happen.
    node = device_node(tmp_path, 7)
    with pytest.raises(OSError, match="No space left on device|refused"):
        write(str(node))
    still_device(node, 7)


def through_fifo(tmp_path, write, want):
    fifo = tmp_path / "fifo" / "pipe"
    fifo.parent.mkdir()
    os.mkfifo(fifo)
    # Open for reading first (without waiting for a writer), then read on a
    # thread of this process until the writer is done.
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    got, returned = [], threading.Event()

    def reader():
        while True:
            if select.select([fd], [], [], 0.05)[0]:
                chunk = os.read(fd, 1 << 16)
                if not chunk:
                    return
                got.append(chunk)
            elif returned.is_set():
                return

    t = threading.Thread(target=reader, daemon=True)
    t.start()
    try:
        write(str(fifo))
    finally:
        returned.set()
        t.join(120)
        os.close(fd)
    assert not t.is_alive()
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    assert b"".join(got) == want
    assert left_over(fifo.parent) == []


def through_link(tmp_path, write, want):
    (tmp_path / "real").mkdir()
    (tmp_path / "links").mkdir()
    target = tmp_path / "real" / "page"
    target.write_bytes(b"older and longer " * 1000)
    link = tmp_path / "links" / "page"
    # Relative: the target lies beside the link, wherever the caller stands.
    os.symlink("../real/page", link)
    write(str(link))
    assert os.readlink(link) == "../real/page"
    assert target.read_bytes() == want
    assert left_over(tmp_path / "links") == [] and left_over(tmp_path / "real") == []


def through_dangling_link(tmp_path, write, want):
    (tmp_path / "real").mkdir()
    link = tmp_path / "page"
    os.symlink(tmp_path / "real" / "new", link)
    write(str(link))
    assert os.readlink(link) == str(tmp_path / "real" / "new")
    assert (tmp_path / "real" / "new").read_bytes() == want
    assert os.listdir(tmp_path / "real") == ["new"]


def refused_socket(tmp_path, write, want):
    place = tmp_path / "sock" / "s"
    place.parent.mkdir()
    s = socket.socket(socket.AF_UNIX)
    s.bind(str(place))
    try:
        with pytest.raises(OSError, match="socket|refused"):
            write(str(place))
        assert stat.S_ISSOCK(os.lstat(place).st_mode)
    finally:
        s.close()
    assert left_over(place.parent) == []


TARGETS = {"device": through_device, "full device": full_device, "fifo": through_fifo, "link": through_link,
           "dangling link": through_dangling_link, "socket": refused_socket}
