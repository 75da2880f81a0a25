"""Self-test of the end-to-end harness; needs no product binary."""

import http.client
import json
import os
import pathlib
import socket
import ssl
import subprocess
import time
import urllib.error
import urllib.request

import pytest
import Xlib.X
import Xlib.Xatom
import Xlib.display

from harness import HOSTS, SERVICE_HOST, Session, processes, wait_until
from harness import namespace as netns


def fetch(url, data=None, timeout=5):
    """(status, final url, body) with Python's default trust store, i.e. the system bundle."""
    req = urllib.request.Request(url, data=data)
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            return r.status, r.url, r.read()
    except urllib.error.HTTPError as e:
        return e.code, url, e.read()


def post_report(host, payload):
    return fetch(f"https://{host}/__report", json.dumps(payload).encode())[0]


# -- namespace, host names, TLS ------------------------------------------------------------
def test_namespace_is_private_and_refuses_to_run_outside(monkeypatch):
    assert netns.in_private_namespace()
    monkeypatch.delenv("CORVELA_E2E_OUTER_MNTNS")
    with pytest.raises(RuntimeError, match="refusing"):
        netns.prepare()


@pytest.mark.parametrize("url, expected", [
    (f"https://{SERVICE_HOST}/login", b"Quorlen"),
    ("https://evil.test/echo", b"Echo page"),
    ("https://accounts.google.com/echo.html?key=x", b"Echo page"),
    ("http://other.test/echo", b"Echo page"),
    ("https://cdn.other.test/__site/report.js", b"corvelaReport"),
])
def test_mapped_hosts_serve_pages_over_trusted_tls(session, url, expected):
    status, _, body = fetch(url)
    assert status == 200 and expected in body


def test_curl_trusts_the_test_ca_and_rejects_unknown_names(session):
    for host in HOSTS:
        out = subprocess.run(["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}",
                              f"https://{host}/echo"], capture_output=True, text=True,
                             timeout=20)
        assert out.stdout == "200", (host, out.stderr)
    # A name outside the mapping does not resolve: the namespace has no other network.
    out = subprocess.run(["curl", "-sS", "https://example.org/"], capture_output=True,
                         text=True, timeout=20)
    assert out.returncode != 0


def test_unknown_path_is_404_and_paths_cannot_escape_the_pages(session):
    assert fetch("https://evil.test/no-such-page")[0] == 404
    conn = http.client.HTTPSConnection("evil.test", timeout=5,
                                       context=ssl.create_default_context())
    conn.request("GET", "/__site/../../server.py")
    assert conn.getresponse().status == 404


# -- report API and routes ------------------------------------------------------------------
def test_reports_round_trip(session):
    site = session.site
    assert post_report(SERVICE_HOST, {"key": "k", "value": {"a": [1, None]}}) == 204
    assert site.wait_result("k", 5) == {"a": [1, None]}
    assert fetch("http://other.test/__report?key=k&value=%22two%22")[0] == 204
    assert site.wait_results("k", 2, 5) == [{"a": [1, None]}, "two"]
    assert site.wait_result("k", 5) == "two"
    assert post_report("evil.test", {"value": 1}) == 400
    with pytest.raises(AssertionError, match="never"):
        site.wait_result("never", 0.3)


def test_routes_answer_with_status_headers_body_and_redirects(session):
    site = session.site
    site.route(SERVICE_HOST, "/empty", status=204)
    site.route("*", "/data.json", body={"version": "1.2.3"})
    site.route(SERVICE_HOST, "/login", body="<p>replaced</p>")
    site.redirect(SERVICE_HOST, "/away", "https://other.test/echo?key=r")
    assert fetch(f"https://{SERVICE_HOST}/empty")[0] == 204
    status, _, body = fetch("https://evil.test/data.json")
    assert status == 200 and json.loads(body) == {"version": "1.2.3"}
    assert fetch(f"https://{SERVICE_HOST}/login")[2] == b"<p>replaced</p>"
    status, final_url, body = fetch(f"https://{SERVICE_HOST}/away")
    assert status == 200 and final_url == "https://other.test/echo?key=r" and b"Echo" in body
    assert [r.url for r in site.requests(path="/away")] == [f"https://{SERVICE_HOST}/away"]


def test_delay_stall_close_and_a_stopped_site(session):
    site = session.site
    site.route(SERVICE_HOST, "/slow", body="ok", delay=0.5)
    site.route(SERVICE_HOST, "/stall", stall=True)
    site.route(SERVICE_HOST, "/drop", close=True)
    started = time.monotonic()
    assert fetch(f"https://{SERVICE_HOST}/slow")[2] == b"ok"
    assert time.monotonic() - started >= 0.5
    with pytest.raises((socket.timeout, TimeoutError, urllib.error.URLError)):
        fetch(f"https://{SERVICE_HOST}/stall", timeout=1)
    site.wait_request(SERVICE_HOST, "/stall", 1)
    with pytest.raises((http.client.RemoteDisconnected, urllib.error.URLError,
                        ConnectionError)):
        fetch(f"https://{SERVICE_HOST}/drop")
    site.stop()
    with pytest.raises(urllib.error.URLError) as refused:
        fetch(f"https://{SERVICE_HOST}/login")
    assert isinstance(refused.value.reason, ConnectionRefusedError)
    site.start()
    assert fetch(f"https://{SERVICE_HOST}/slow")[2] == b"ok"


# -- links handed to the system -------------------------------------------------------------
@pytest.mark.parametrize("opener", [["gio", "open"], ["xdg-open"]])
def test_system_link_openers_end_at_the_recorder(session, opener):
    links = ["https://evil.test/x?a=1&b=2", "mailto:someone@other.test", "tel:+15550100"]
    for link in links:
        subprocess.run(opener + [link], env=session.env, check=True, timeout=20,
                       capture_output=True)
    assert session.wait_recorded_links(3, 10) == links


# -- the program's process and environment ---------------------------------------------------
def test_start_captures_output_exit_code_and_fresh_folders(session):
    session.start("/bin/sh", ["-c", 'echo "$XDG_DATA_HOME|$XDG_CONFIG_HOME|$HOME|$DISPLAY"; '
                                    'stat -c %a "$XDG_RUNTIME_DIR"; echo oops >&2; exit 3'],
                  extra_env={"EXTRA": "1"})
    assert session.wait_exit(10) == 3
    paths, mode = session.stdout().splitlines()
    data, config, home, display = paths.split("|")
    assert data == str(session.data_home) and config == str(session.config_home)
    assert home == str(session.home) and display == session.display_name
    assert mode == "700" and session.stderr() == "oops\n"
    assert session.data_dir("desktop") == session.data_home / "com.quorlen.desktop"
    assert not session.data_dir("institute").exists()


def _own_session(pid):
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    fields = stat.rsplit(")", 1)[1].split()
    return int(fields[3]) == pid  # the session id, after state, ppid and pgrp


def test_teardown_ends_the_program_its_children_and_escaped_daemons(namespace):
    artifacts = namespace.workdir / "teardown-artifacts"
    s = Session(namespace, "teardown", artifacts)
    s.start("/bin/sh", ["-c", "setsid sleep 300 & sleep 300 & sleep 300"])
    # Wait until the setsid'd sleep has really left the program's session: counting the
    # children alone races with setsid() under load.
    wait_until(lambda: any(_own_session(pid) for pid in processes.descendants(s.pid)), 5)
    assert len(processes.descendants()) >= 5  # Xvfb, bus, sh and its sleeps
    s.close()
    assert processes.descendants() == []
    # The setsid'd sleep left the program's process group; the final sweep still ended it.
    assert (artifacts / "leftover-processes.txt").read_text().strip()


# -- X, the window manager and window helpers -------------------------------------------------
class ClientWindow:
    """A plain X window made the way a toolkit would, so the helpers have something to find."""

    def __init__(self, display_name, title="Harness window"):
        self.d = Xlib.display.Display(display_name)
        screen = self.d.screen()
        self.win = screen.root.create_window(
            100, 100, 400, 300, 0, screen.root_depth, Xlib.X.InputOutput, Xlib.X.CopyFromParent,
            background_pixel=screen.white_pixel,
            event_mask=Xlib.X.ButtonPressMask | Xlib.X.KeyPressMask | Xlib.X.StructureNotifyMask)
        atom = self.d.intern_atom
        self.win.set_wm_class("harness", "HarnessWindow")
        self.win.set_wm_protocols([atom("WM_DELETE_WINDOW")])
        self.win.change_property(atom("_NET_WM_PID"), Xlib.Xatom.CARDINAL, 32, [os.getpid()])
        self.win.change_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, title.encode())
        self.win.change_property(atom("_NET_WM_WINDOW_TYPE"), Xlib.Xatom.ATOM, 32,
                                 [atom("_NET_WM_WINDOW_TYPE_NORMAL")])
        # 2x1 icon: opaque red, half-transparent blue (ARGB cardinals).
        self.win.change_property(atom("_NET_WM_ICON"), Xlib.Xatom.CARDINAL, 32,
                                 [2, 1, 0xFFFF0000, 0x800000FF])
        self.win.map()
        self.d.flush()

    def next_event(self, wanted, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while self.d.pending_events():
                ev = self.d.next_event()
                if ev.type == wanted:
                    return ev
            time.sleep(0.02)
        raise AssertionError(f"no X event of type {wanted}")


def test_bare_x_finds_a_window_and_ignores_maximise(session):
    client = ClientWindow(session.display_name)
    win = session.x.wait_main_window(pid=os.getpid(), timeout=5)
    assert wait_until(lambda: session.is_viewable(win), 5)
    assert not session.x.wm_running() and session.active_window() is None
    session.request_maximize(win)
    time.sleep(0.3)
    assert not session.is_maximized(win)
    client.d.close()


@pytest.mark.window_manager
def test_window_manager_and_window_helpers(session):
    client = ClientWindow(session.display_name, "Fenêtre 1")
    win = session.x.wait_main_window(pid=os.getpid(), wm_class="HarnessWindow", timeout=5)
    assert win.id == client.win.id
    assert wait_until(lambda: session.is_viewable(win), 5)
    assert session.window_title(win) == "Fenêtre 1"
    assert session.window_icon(win) == [(2, 1, bytes([255, 0, 0, 255, 0, 0, 255, 128]))]
    assert session.dialogs() == [] and session.x.top_level_windows(os.getpid()) == [win]

    session.activate(win)
    assert wait_until(lambda: session.active_window() == win.id, 5)
    session.request_maximize(win)
    wait_until(lambda: session.is_maximized(win), 5, message="maximised state")
    x, y, w, h = wait_until(lambda: (g := session.geometry(win))[2] > 1000 and g, 5)
    assert w > 1000 and h > 800

    session.click(x + w // 2, y + h // 2)
    assert client.next_event(Xlib.X.ButtonPress).detail == 1
    session.click_window(win, 0.25, 10, button=3)
    ev = client.next_event(Xlib.X.ButtonPress)
    assert (ev.detail, ev.event_x, ev.event_y) == (3, w // 4, 10)
    session.key("a")
    client.next_event(Xlib.X.KeyPress)

    session.send_close_request(win)
    ev = client.next_event(Xlib.X.ClientMessage)
    assert ev.data[1][0] == client.d.intern_atom("WM_DELETE_WINDOW")

    shot = session.screenshot("window.png")
    assert shot.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    client.d.close()


@pytest.mark.no_site
def test_offline_start_refuses_connections(session):
    assert not session.site.running
    with pytest.raises(urllib.error.URLError) as refused:
        fetch(f"https://{SERVICE_HOST}/login")
    assert isinstance(refused.value.reason, ConnectionRefusedError)
