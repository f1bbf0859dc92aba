"""The benchmark's HTTP server on 127.0.0.1: answers the eleven addresses 全搜 loads with the
fixture pages of bench/pages/ and their pictures, and writes down when each request arrives (on
time.monotonic(), the clock tarnivo_xwindow's times are on). It serves as a proxy too, for a
browser that maps hosts no other way (Firefox): plain http only, every tunnel refused.

"Arrives" is when the kernel received the request's first bytes (the socket's receive
timestamp), not when a Python thread got round to parsing it: with eleven connections and the
first pictures coming in at once, the interpreter falls behind the wire by milliseconds."""

import collections
import http.server
import os
import socket
import socketserver
import struct
import threading
import time
import urllib.parse

from sites import PAGES, PICTURES_PER_PAGE, picture_path

PAGES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")


# received: when the kernel received it; parsed: when the server had read it (both monotonic).
Request = collections.namedtuple("Request", "received host target status parsed")


class Recorder:
    def __init__(self):
        self.lock = threading.Lock()
        self.entries = []  # Requests

    def add(self, entry):
        with self.lock:
            self.entries.append(entry)

    def clear(self):
        with self.lock:
            self.entries = []

    def snapshot(self):
        with self.lock:
            return list(self.entries)


RECORDER = Recorder()
PAGE_BY_ADDRESS = {(host, path): name for name, host, path, _ in PAGES}
HOST_OF_PAGE = {name: host for name, host, _, _ in PAGES}


def read(path):
    with open(path, "rb") as f:
        return f.read()


CONTENT = {}
for _name, _host, _path, _ in PAGES:
    CONTENT[(_host, _path)] = ("text/html; charset=utf-8", read(os.path.join(PAGES_DIR, _name + ".html")))
    for _i in range(PICTURES_PER_PAGE):
        _picture = picture_path(_name, _i)
        CONTENT[(_host, _picture)] = ("image/png", read(os.path.join(PAGES_DIR, _picture[len("/thumbs/"):])))


SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)


def received_at(connection):
    """When the kernel received the bytes waiting on the connection, on time.monotonic(); None
    when the connection has closed or the kernel gave no timestamp. Blocks until bytes wait."""
    try:
        data, ancillary, _, _ = connection.recvmsg(1, socket.CMSG_SPACE(16), socket.MSG_PEEK)
    except OSError:
        return None
    for level, kind, payload in ancillary:
        if data and level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(payload) >= 16:
            seconds, nanoseconds = struct.unpack("qq", payload[:16])
            return seconds + nanoseconds * 1e-9 - (time.time() - time.monotonic())
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_one_request(self):
        # Browsers do not pipeline, so nothing of the next request is buffered in rfile yet.
        self.received = received_at(self.connection)
        super().handle_one_request()

    def do_GET(self):
        arrived = self.received if self.received is not None else time.monotonic()
        parsed = time.monotonic()
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        target = self.path
        if target.startswith("http://"):  # asked of it as a proxy (Firefox): the address whole
            address = urllib.parse.urlsplit(target)
            host = (address.hostname or host).lower()
            target = address.path + ("?" + address.query if address.query else "")
        path = target.split("?", 1)[0]
        found = CONTENT.get((host, path))
        RECORDER.add(Request(arrived, host, target, 200 if found else 404, parsed))
        if found:
            kind, body = found
        else:
            kind, body = "text/plain", b"not here\n"
        self.send_response(200 if found else 404)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client went away mid-answer, as a closing browser may

    def do_CONNECT(self):
        # A tunnel for https, asked of it as a proxy: refused, and written down as unanswered.
        RECORDER.add(Request(time.monotonic(), self.path.split(":")[0].lower(), " (https)", 405, time.monotonic()))
        self.send_response(405)
        self.send_header("Content-Length", "0")
        self.end_headers()
        self.close_connection = True

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # socketserver's backlog of 5 drops connections when eleven pages are asked for at once, and
    # the browser's second try comes 250 ms later.
    request_queue_size = 128

    def server_bind(self):
        # Accepted connections inherit the option.
        self.socket.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        super().server_bind()


def page_requests(entries, when="received"):
    """When the first request of each of the eleven pages arrived, by name: received by the
    kernel, or parsed by the server (when="parsed")."""
    first = {}
    for entry in entries:
        name = PAGE_BY_ADDRESS.get((entry.host, entry.target.split("?", 1)[0]))
        if name:
            first[name] = min(first.get(name, getattr(entry, when)), getattr(entry, when))
    return first


def all_loaded(entries):
    seen = {(e.host, e.target.split("?", 1)[0]) for e in entries if e.status == 200}
    return len(seen) >= len(CONTENT), max((e.received for e in entries), default=0.0)
