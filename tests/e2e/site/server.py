"""The local test site: static pages by host and path, run-time routes, and a report API.

One `TestSite` listens on 127.0.0.1:443 (TLS) and 127.0.0.1:80 (plain http) for every
host name; the Host header picks the page. Lookup order for a request:
  1. /__report             pages post {"key": ..., "value": ...} here (JSON body), or
                           GET /__report?key=K&value=V (value parsed as JSON if it can be)
  2. /__site/<file>        shared helpers from pages/_shared/ (report.js, probe.js)
  3. a route registered with route(host, path, ...), host "*" for any host
  4. pages/<host>/<path>, then pages/_default/<path>; "/" means index.html and a path
     without a file extension also tries <path>.html
  5. 404
"""

import http.server
import json
import mimetypes
import pathlib
import socket
import socketserver
import ssl
import threading
import time
import urllib.parse

PAGES_DIR = pathlib.Path(__file__).resolve().parent / "pages"


class Route:
    def __init__(self, status=200, body=b"", content_type="text/html; charset=utf-8",
                 headers=None, delay=0.0, stall=False, close=False, handler=None):
        if isinstance(body, str):
            body = body.encode()
        elif isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
            if content_type.startswith("text/html"):
                content_type = "application/json"
        self.status = status
        self.body = bytes(body)
        self.content_type = content_type
        self.headers = dict(headers or {})
        self.delay = delay
        self.stall = stall
        self.close = close
        self.handler = handler


class Request:
    """One request as the site saw it."""

    def __init__(self, method, scheme, host, path, headers, body):
        self.method, self.scheme, self.host, self.path = method, scheme, host, path
        self.headers, self.body, self.time = headers, body, time.monotonic()

    @property
    def url(self):
        return f"{self.scheme}://{self.host}{self.path}"

    def __repr__(self):
        return f"<{self.method} {self.url}>"


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 60  # idle keep-alive connections
    server_version = "CorvelaTestSite/1"

    def setup(self):
        site = self.server.site
        if self.server.tls_context is not None:
            # Handshake here, in the connection's own thread, so a slow client stalls no one.
            self.request.settimeout(10)
            self.request = self.server.tls_context.wrap_socket(self.request, server_side=True)
        site._track(self.request, True)
        super().setup()

    def finish(self):
        try:
            super().finish()
        finally:
            self.server.site._track(self.request, False)

    def log_message(self, fmt, *args):
        self.server.site._log(fmt % args)

    # -- dispatch -------------------------------------------------------------------------
    def do_GET(self):
        self._dispatch()

    def do_POST(self):
        self._dispatch()

    def do_HEAD(self):
        self._dispatch()

    def do_PUT(self):
        self._dispatch()

    def do_OPTIONS(self):
        self._dispatch()

    def _dispatch(self):
        site = self.server.site
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        host = (self.headers.get("Host") or "").split(":")[0].lower()
        req = Request(self.command, self.server.scheme, host, self.path,
                      {k.lower(): v for k, v in self.headers.items()}, body)
        site._record(req)
        path = urllib.parse.urlsplit(self.path).path

        if path == "/__report":
            return self._report(req)
        if path.startswith("/__site/"):
            return self._file(PAGES_DIR / "_shared", path[len("/__site/"):])

        route = site._find_route(host, self.path)
        if route is not None:
            return self._route(route, req)
        for folder in (PAGES_DIR / host, PAGES_DIR / "_default"):
            if host and folder.is_dir() and self._file(folder, path.lstrip("/"), missing_ok=True):
                return
        self._send(404, b"<!doctype html><title>Not found</title>Not found\n")

    def _report(self, req):
        cors = {"Access-Control-Allow-Origin": "*", "Access-Control-Allow-Methods": "POST, GET",
                "Access-Control-Allow-Headers": "Content-Type"}
        if self.command == "OPTIONS":
            return self._send(204, headers=cors)
        try:
            if self.command == "POST":
                data = json.loads(req.body.decode() or "null")
                key, value = data["key"], data.get("value")
            else:
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                key, raw = query["key"][0], query.get("value", [""])[0]
                try:
                    value = json.loads(raw)
                except ValueError:
                    value = raw
            if not isinstance(key, str):
                raise ValueError("key is not a string")
        except (ValueError, KeyError, TypeError) as e:
            return self._send(400, f"bad report: {e}\n".encode(), "text/plain", cors)
        self.server.site._store(key, value, req)
        self._send(204, headers=cors)

    def _route(self, route, req):
        site = self.server.site
        if route.handler is not None:
            route = route.handler(req) or route
        if route.stall:
            site._stopping.wait()  # never answer; ends when the site stops
            self.close_connection = True
            return
        if route.delay and site._stopping.wait(route.delay):
            self.close_connection = True
            return
        if route.close:
            self.close_connection = True
            return
        self._send(route.status, route.body, route.content_type, route.headers)

    def _file(self, folder, rel, missing_ok=False):
        folder = folder.resolve()
        candidates = []
        rel = urllib.parse.unquote(rel)
        target = (folder / rel).resolve() if rel else folder
        if target.is_dir():
            candidates.append(target / "index.html")
        else:
            candidates.append(target)
            if not target.suffix:
                candidates.append(target.with_name(target.name + ".html"))
        for c in candidates:
            if folder in c.parents and c.is_file():
                ctype = mimetypes.guess_type(c.name)[0] or "application/octet-stream"
                if ctype.startswith("text/") or ctype in ("application/javascript",):
                    ctype += "; charset=utf-8"
                self._send(200, c.read_bytes(), ctype)
                return True
        if not missing_ok:
            self._send(404, b"Not found\n", "text/plain")
        return False

    def _send(self, status, body=b"", content_type="text/html; charset=utf-8", headers=None):
        self.send_response(status)
        headers = dict(headers or {})
        no_body = status in (204, 304) or 100 <= status < 200
        if not no_body:
            if not any(k.lower() == "content-type" for k in headers):
                headers["Content-Type"] = content_type
            headers.setdefault("Content-Length", str(len(body)))
        headers.setdefault("Cache-Control", "no-store")
        for k, v in headers.items():
            self.send_header(k, v)
        self.end_headers()
        if not no_body and self.command != "HEAD":
            self.wfile.write(body)


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, site, address, scheme, tls_context):
        self.site, self.scheme, self.tls_context = site, scheme, tls_context
        super().__init__(address, _Handler)

    def handle_error(self, request, client_address):
        self.site._log(f"connection error from {client_address}")


class TestSite:
    """The site. Start it with start(), stop it with stop() (a stopped site refuses connections)."""

    __test__ = False  # not a pytest test class

    def __init__(self, cert_file=None, key_file=None, address="127.0.0.1", https_port=443,
                 http_port=80, log_file=None):
        self.cert_file, self.key_file = cert_file, key_file
        self.address, self.https_port, self.http_port = address, https_port, http_port
        self.log_file = log_file
        self._lock = threading.Condition()
        self._routes = {}
        self._results = {}
        self._requests = []
        self._connections = set()
        self._servers = []
        self._threads = []
        self._stopping = threading.Event()

    # -- life cycle -----------------------------------------------------------------------
    def start(self):
        if self._servers:
            return self
        self._stopping.clear()
        if self.cert_file:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(self.cert_file, self.key_file)
            ctx.set_alpn_protocols(["http/1.1"])
            self._servers.append(_Server(self, (self.address, self.https_port), "https", ctx))
        if self.http_port:
            self._servers.append(_Server(self, (self.address, self.http_port), "http", None))
        for srv in self._servers:
            t = threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.1},
                                 daemon=True)
            t.start()
            self._threads.append(t)
        return self

    def stop(self):
        self._stopping.set()
        for srv in self._servers:
            srv.shutdown()
            srv.server_close()
        for t in self._threads:
            t.join(timeout=5)
        with self._lock:
            conns = list(self._connections)
        for c in conns:
            try:
                c.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self._servers, self._threads = [], []

    @property
    def running(self):
        return bool(self._servers)

    # -- routes ---------------------------------------------------------------------------
    def route(self, host, path, status=200, body=b"", content_type="text/html; charset=utf-8",
              headers=None, delay=0.0, stall=False, close=False, handler=None):
        """Answer `host` + `path` (with its query if the path has one; host "*" for any host)
        with this response from now on, instead of the static pages.
        delay: seconds before answering; stall: never answer; close: drop the connection;
        handler(request) -> Route or None: decide per request."""
        r = Route(status, body, content_type, headers, delay, stall, close, handler)
        with self._lock:
            self._routes[(host.lower(), path)] = r
        return r

    def redirect(self, host, path, location, status=302):
        return self.route(host, path, status=status, headers={"Location": location})

    def unroute(self, host, path):
        with self._lock:
            self._routes.pop((host.lower(), path), None)

    def _find_route(self, host, full_path):
        path = urllib.parse.urlsplit(full_path).path
        with self._lock:
            for key in ((host, full_path), (host, path), ("*", full_path), ("*", path)):
                if key in self._routes:
                    return self._routes[key]
        return None

    # -- reports --------------------------------------------------------------------------
    def _store(self, key, value, req):
        with self._lock:
            self._results.setdefault(key, []).append(value)
            self._lock.notify_all()
        self._log(f"report {key} from {req.host}: {json.dumps(value)[:500]}")

    def results(self, key):
        """Every value reported under `key`, oldest first."""
        with self._lock:
            return list(self._results.get(key, []))

    def clear_results(self, key=None):
        with self._lock:
            if key is None:
                self._results.clear()
            else:
                self._results.pop(key, None)

    def wait_results(self, key, count, timeout):
        """Waits until `count` values were reported under `key`; returns them all."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self._results.get(key, [])) < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(
                        f"timed out after {timeout}s waiting for {count} report(s) '{key}'; "
                        f"got {len(self._results.get(key, []))}; keys so far: "
                        f"{sorted(self._results)}")
                self._lock.wait(left)
            return list(self._results[key])

    def wait_result(self, key, timeout):
        """The latest value reported under `key`, waiting up to `timeout` s for the first."""
        return self.wait_results(key, 1, timeout)[-1]

    # -- request log ----------------------------------------------------------------------
    def _record(self, req):
        with self._lock:
            self._requests.append(req)
            self._lock.notify_all()
        self._log(f"{req.method} {req.url}")

    def requests(self, host=None, path=None):
        """Requests seen so far, optionally only those for `host` and/or `path` (no query)."""
        with self._lock:
            reqs = list(self._requests)
        return [r for r in reqs
                if (host is None or r.host == host)
                and (path is None or urllib.parse.urlsplit(r.path).path == path)]

    def wait_request(self, host, path, timeout):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                found = self.requests(host, path)
                if found:
                    return found[-1]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out after {timeout}s waiting for a request "
                                         f"to {host}{path}")
                self._lock.wait(left)

    # -- internals ------------------------------------------------------------------------
    def _track(self, conn, add):
        with self._lock:
            (self._connections.add if add else self._connections.discard)(conn)

    def _log(self, line):
        if self.log_file:
            with self._lock, open(self.log_file, "a") as f:
                f.write(f"{time.monotonic():.3f} {line}\n")
