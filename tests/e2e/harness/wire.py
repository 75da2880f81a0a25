"""A listener that only counts connections: what the program's window sends to a site it
must never reach. Every TCP connection is accepted, counted and closed at once, so even a
connection opened ahead of time (a preconnect, a TLS handshake that names the host) shows
up, not only HTTP requests."""

import socket
import threading
import time

WATCHED_ADDRESS = "127.0.0.3"


class AcceptCounter:
    __test__ = False

    def __init__(self, address=WATCHED_ADDRESS, ports=(80, 443)):
        self._lock = threading.Lock()
        self._accepts = []
        self._closing = threading.Event()
        self._sockets = []
        self._threads = []
        for port in ports:
            sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind((address, port))
            sock.listen(64)
            sock.settimeout(0.1)
            self._sockets.append(sock)
            thread = threading.Thread(target=self._serve, args=(sock, port), daemon=True)
            thread.start()
            self._threads.append(thread)

    def _serve(self, sock, port):
        while not self._closing.is_set():
            try:
                conn, peer = sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self._accepts.append((time.monotonic(), port, peer))
            conn.close()

    def accepts(self):
        """Every connection so far: (monotonic time, local port, peer address)."""
        with self._lock:
            return list(self._accepts)

    def close(self):
        self._closing.set()
        for thread in self._threads:
            thread.join(timeout=5)
        for sock in self._sockets:
            sock.close()
