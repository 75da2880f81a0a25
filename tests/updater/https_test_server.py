#!/usr/bin/env python3
"""A small HTTPS server for the update service's tests.

    https_test_server.py DIR

Makes its own certificate authority and a certificate for 127.0.0.1 in DIR (DIR/ca.pem is
the CA to trust), serves the files of DIR/site on 127.0.0.1 at a free port, prints the port
on one line and runs until it is killed. Each request is appended to DIR/requests.log as
one JSON line with its path and headers.

Besides files, these paths behave specially:
  /status/<code>      answers <code> with an empty body
  /redirect?to=<url>  answers 302 with Location <url>
  /stall              announces 1000 bytes, sends 10 and then nothing for a minute
  /endless            sends bytes without a length until the client gives up
"""
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse


def make_certificates(folder):
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=Corvela updater test CA", "-keyout", ca_key, "-out", ca)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", key,
            "-out", csr)
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
            "-days", "2", "-extfile", ext, "-out", cert)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = ""
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record(self):
        entry = {"path": self.path, "headers": {k.lower(): v for k, v in self.headers.items()}}
        with self.log_lock, open(os.path.join(self.folder, "requests.log"), "a") as f:
            f.write(json.dumps(entry) + "\n")

    def send_body(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        try:
            if path.startswith("/status/"):
                self.send_body(int(path.split("/")[2]))
            elif path == "/redirect":
                target = urllib.parse.parse_qs(url.query)["to"][0]
                self.send_body(302, headers=[("Location", target)])
            elif path == "/stall":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b"x" * 10)
                self.wfile.flush()
                time.sleep(60)
            elif path == "/endless":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                chunk = b"y" * 65536
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            else:
                file = os.path.normpath(os.path.join(self.folder, "site", path.lstrip("/")))
                if not file.startswith(os.path.join(self.folder, "site")) or not os.path.isfile(file):
                    self.send_body(404)
                    return
                with open(file, "rb") as f:
                    self.send_body(200, f.read())
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(os.path.join(folder, "site"), exist_ok=True)
    cert, key = make_certificates(folder)
    Handler.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
