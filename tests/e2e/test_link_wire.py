"""External links put nothing on the wire from the window: the watched sites resolve to a
counter that sees every TCP connection, and not one may arrive, whatever way the page
tries to go there. Each address still reaches the system's handler exactly once, and the
page stays where it was with its history unchanged."""

import json
import time
import urllib.parse

import pytest

from harness import SERVICE_HOST, SIGN_IN_HOST, WWW_HOST, TestSite, wait_until

START = "https://" + SERVICE_HOST
WATCHED = "watched.test"


def steps_url(steps, host=SERVICE_HOST, pause=1200):
    query = urllib.parse.urlencode({"steps": json.dumps(steps), "pause": pause})
    return f"https://{host}/link-steps?{query}"


def assert_nothing_reached(wire, settle=1.5):
    # A connection opened ahead of a click would arrive within moments; give it time.
    time.sleep(settle)
    assert wire.accepts() == [], "connections to a watched site"


@pytest.mark.parametrize("program", ["desktop", "institute"])
def test_no_way_out_of_the_window_opens_a_connection(session, wire, program):
    session.site.redirect(SERVICE_HOST, "/go-out", f"https://{WATCHED}/redirected?from=service")
    session.site.redirect(SERVICE_HOST, "/go-out-twice", "/go-out")
    steps = [
        {"do": "click", "href": f"https://{WATCHED}/clicked?q=1#f"},
        {"do": "click", "href": f"http://{WATCHED}/plain"},
        {"do": "assign", "url": f"https://{WATCHED}/assigned"},
        {"do": "submit", "url": f"https://{WATCHED}/posted"},
        {"do": "click", "href": f"https://{WATCHED}/blank", "target": "_blank"},
        {"do": "open", "url": f"https://{WATCHED}/opened"},
        {"do": "click", "href": f"https://{SERVICE_HOST}@{WATCHED}/user-info"},
        {"do": "click", "href": f"http://{SERVICE_HOST}:80@{WATCHED}/user-info-port"},
        {"do": "click", "href": f"https://{SERVICE_HOST}.{WATCHED}/look-alike"},
        {"do": "click", "href": f"https://APP.{SERVICE_HOST.upper()}/other-subdomain"},
        {"do": "click", "href": "/go-out"},
        {"do": "click", "href": "/go-out-twice"},
    ]
    session.site.redirect(SERVICE_HOST, "/login", steps_url(steps))
    session.start(program)
    done = session.site.wait_result("steps:done", 90)
    assert done.startswith(START + "/link-steps?"), done
    # Each handler is a process of its own: on a busy machine one may record before the one
    # started just ahead of it, so the addresses are compared without their order.
    assert sorted(session.wait_recorded_links(12, 30)) == sorted([
        f"https://{WATCHED}/clicked?q=1#f",
        f"http://{WATCHED}/plain",
        f"https://{WATCHED}/assigned",
        f"https://{WATCHED}/posted",
        f"https://{WATCHED}/blank",
        f"https://{WATCHED}/opened",
        f"https://{SERVICE_HOST}@{WATCHED}/user-info",
        f"http://{SERVICE_HOST}:80@{WATCHED}/user-info-port",
        f"https://{SERVICE_HOST}.{WATCHED}/look-alike",
        f"https://app.{SERVICE_HOST}/other-subdomain",
        f"https://{WATCHED}/redirected?from=service",
        f"https://{WATCHED}/redirected?from=service",
    ])
    history = session.site.wait_result("steps:history", 10)
    assert history["end"] == history["start"], history
    # One window: no popup opened for the new-window cases, no error page took the page.
    assert len(session.x.main_windows(session.pid)) == 1
    assert_nothing_reached(wire)
    assert len(session.recorded_links()) == 12


@pytest.mark.window_manager
def test_a_real_click_reaches_the_system_and_opens_no_connection_ahead_of_the_load(
        session, wire):
    # A real press over a link is when the engine would preconnect to the link's host.
    query = urllib.parse.urlencode({"big": f"https://{WATCHED}/really-clicked"})
    session.site.redirect(SERVICE_HOST, "/login", f"/link-steps?{query}")
    session.start("desktop")
    session.site.wait_result("steps:big-ready", 30)
    win = session.main_window()
    wait_until(lambda: session.is_viewable(win), 10, message="window revealed")
    time.sleep(0.5)
    session.click_window(win, 0.5, 0.5)
    assert session.wait_recorded_links(1, 20) == [f"https://{WATCHED}/really-clicked"]
    # The address reached its handler as a single argument.
    assert all(len(argv) == 1 for argv in session.recorded_invocations())
    assert_nothing_reached(wire)
    assert len(session.recorded_links()) == 1


def test_a_top_link_inside_an_off_site_frame_opens_no_connection(session, wire):
    frame = steps_url([{"do": "click", "href": f"https://{WATCHED}/from-frame", "target": "_top"}],
                      host="other.test", pause=300)
    session.site.route(SERVICE_HOST, "/login", body=f"""<!doctype html>
<script src="/__site/report.js"></script>
<script>var historyAtLoad = history.length;</script>
<iframe src="{frame}"></iframe>
<script>setTimeout(function () {{
  corvelaReport("frame-host", {{location: location.href, history: history.length,
                               historyAtLoad: historyAtLoad}});
}}, 3000);</script>""")
    session.start("desktop")
    assert session.site.wait_result("steps:0", 30)["target"] == "_top"
    assert session.wait_recorded_links(1, 20) == [f"https://{WATCHED}/from-frame"]
    page = session.site.wait_result("frame-host", 20)
    assert page["location"] == START + "/login"
    assert page["history"] == page["historyAtLoad"]
    assert_nothing_reached(wire)
    assert len(session.recorded_links()) == 1


def test_the_service_on_another_port_and_with_user_info_still_loads_in_the_window(session, wire):
    # A second copy of the site answers the service's host on a port of its own.
    auth = session.namespace.authority
    port_site = TestSite(str(auth.server_cert), str(auth.server_key), https_port=8443,
                         http_port=None, log_file=str(session.artifacts / "site-8443.log"))
    port_site.start()
    try:
        steps = [
            {"do": "click", "href": f"https://{SERVICE_HOST.upper()}:8443/echo?key=port"},
        ]
        session.site.redirect(SERVICE_HOST, "/login", steps_url(steps))
        session.start("desktop")
        page = port_site.wait_result("port", 30)
        assert page["inFrame"] is False
        assert page["location"] == f"https://{SERVICE_HOST}:8443/echo?key=port"
    finally:
        port_site.stop()
    assert session.recorded_links() == []
    assert_nothing_reached(wire, settle=0)


@pytest.mark.parametrize("href, report", [
    (f"https://{WWW_HOST.upper()}/echo?key=www", "www"),
    (f"https://{SIGN_IN_HOST}:443/echo?key=sign-in", "sign-in"),
    # A page whose address holds user info cannot post its report (fetch refuses such a
    # base address), so the site's request log shows that it loaded.
    (f"https://reader:secret@{SERVICE_HOST}/echo?key=user-info", None),
])
def test_on_site_addresses_with_user_info_capitals_or_ports_load_in_the_window(
        session, wire, href, report):
    session.site.redirect(SERVICE_HOST, "/login", steps_url([{"do": "click", "href": href}]))
    session.start("desktop")
    if report:
        assert session.site.wait_result(report, 30)["inFrame"] is False
    else:
        request = session.site.wait_request(SERVICE_HOST, "/echo", 30)
        assert request.path == "/echo?key=user-info"
    assert_nothing_reached(wire, settle=0.5)
    assert session.recorded_links() == []
