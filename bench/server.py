"""The benchmark's HTTP server on 127.0.0.1: answers the eleven addresses 全搜 loads with the
fixture pages of bench/pages/ and their pictures, and writes down when each request arrives (on
time.monotonic(), the clock tarnivo_xwindow's times are on)."""

import http.server
import os
import socketserver
import threading
import time

from sites import PAGES, PICTURES_PER_PAGE, picture_path

PAGES_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")


class Recorder:
    def __init__(self):
        self.lock = threading.Lock()
        self.entries = []  # (monotonic time, host, target, status)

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


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        arrived = time.monotonic()
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        path = self.path.split("?", 1)[0]
        found = CONTENT.get((host, path))
        RECORDER.add((arrived, host, self.path, 200 if found else 404))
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

    def log_message(self, *args):
        pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def page_requests(entries):
    """Arrival time of the first request of each of the eleven pages, by name."""
    first = {}
    for arrived, host, target, _ in entries:
        name = PAGE_BY_ADDRESS.get((host, target.split("?", 1)[0]))
        if name and name not in first:
            first[name] = arrived
    return first


def all_loaded(entries):
    seen = {(host, target.split("?", 1)[0]) for _, host, target, status in entries if status == 200}
    return len(seen) >= len(CONTENT), max((e[0] for e in entries), default=0.0)
