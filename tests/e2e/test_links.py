"""Link policy of the real program: what stays in the window, what opens as the engine's
own popup, and what goes to the system's handler (recorded, never opened)."""

import json
import time
import urllib.parse

import pytest

from harness import SERVICE_HOST, SIGN_IN_HOST, WWW_HOST, wait_until

START = "https://" + SERVICE_HOST


def run_steps(session, steps, pause=1200, program="desktop"):
    """Starts the program on a page of the service that runs `steps` one after another."""
    query = urllib.parse.urlencode({"steps": json.dumps(steps), "pause": pause})
    session.site.redirect(SERVICE_HOST, "/login", f"/link-steps?{query}")
    session.start(program)


def ordinary_windows(session, viewable_only=False):
    """The program's ordinary windows: the main window and any popups."""
    found = session.x.main_windows(session.pid)
    return [w for w in found if session.is_viewable(w)] if viewable_only else found


def assert_handed_over_one_by_one(session, expected, timeout=30):
    links = session.wait_recorded_links(len(expected), timeout)
    assert links == expected
    # Each address reached its handler as a single argument.
    assert all(len(argv) == 1 for argv in session.recorded_invocations())


def test_external_links_of_every_kind_go_to_the_system_and_the_page_stays(session):
    evil_redirect = "https://evil.test/redirected?from=service"
    session.site.redirect(SERVICE_HOST, "/go-out", evil_redirect)
    steps = [
        {"do": "click", "href": "https://evil.test/a?q=1#f"},
        {"do": "click", "href": "http://evil.test/plain"},
        {"do": "click", "href": f"https://sub.{SERVICE_HOST}/other-subdomain"},
        {"do": "click", "href": f"https://{SERVICE_HOST}.evil.test/look-alike"},
        {"do": "click", "href": f"https://{SERVICE_HOST}@evil.test/user-info"},
        {"do": "click", "href": f"mailto:info@{SERVICE_HOST}?subject=Hello%20there"},
        {"do": "click", "href": "MAILTO:\"a$(touch pwned)\"@evil.test"},
        {"do": "click", "href": "tel:+4930123456"},
        {"do": "click", "href": "https://evil.test/blank", "target": "_blank"},
        {"do": "open", "url": "https://evil.test/opened"},
        {"do": "assign", "url": "https://evil.test/assigned"},
        {"do": "submit", "url": "https://evil.test/posted"},
        {"do": "click", "href": "/go-out"},
    ]
    run_steps(session, steps)
    done = session.site.wait_result("steps:done", 90)
    assert done.startswith(START + "/link-steps?"), done
    assert_handed_over_one_by_one(session, [
        "https://evil.test/a?q=1#f",
        "http://evil.test/plain",
        f"https://sub.{SERVICE_HOST}/other-subdomain",
        f"https://{SERVICE_HOST}.evil.test/look-alike",
        f"https://{SERVICE_HOST}@evil.test/user-info",
        f"mailto:info@{SERVICE_HOST}?subject=Hello%20there",
        "mailto:\"a$(touch pwned)\"@evil.test",
        "tel:+4930123456",
        "https://evil.test/blank",
        "https://evil.test/opened",
        "https://evil.test/assigned",
        "https://evil.test/posted",
        evil_redirect,
    ])
    # Nothing opened in the program: one window, and no external page ever reported.
    assert len(ordinary_windows(session)) == 1
    assert session.site.results("index:evil.test") == []


@pytest.mark.parametrize("href, report", [
    (f"https://{WWW_HOST}/echo?key=www", "www"),
    (f"http://{SERVICE_HOST}/echo?key=plain-http", "plain-http"),
    (f"HTTPS://{SERVICE_HOST.upper()}:443/echo?key=capitals", "capitals"),
    (f"https://{SIGN_IN_HOST}/echo?key=sign-in", "sign-in"),
    (f"/bounce?to=https://{SIGN_IN_HOST}/echo%3Fkey%3Dredirected", "redirected"),
])
def test_links_within_the_site_stay_in_the_window(session, href, report):
    session.site.redirect(SERVICE_HOST, "/bounce", f"https://{SIGN_IN_HOST}/echo?key=redirected")
    run_steps(session, [{"do": "click", "href": href}])
    page = session.site.wait_result(report, 30)
    assert page["inFrame"] is False
    assert len(ordinary_windows(session)) == 1
    time.sleep(1)
    assert session.recorded_links() == []


def test_other_schemes_stay_in_the_web_view(session):
    steps = [
        {"do": "click", "href": "javascript:corvelaReport('javascript-ran', true)"},
        {"do": "click", "href": "about:blank#x", "target": "named-frame"},
        {"do": "click", "href": "data:text/plain,hello", "target": "_blank"},
    ]
    run_steps(session, steps)
    assert session.site.wait_result("javascript-ran", 30) is True
    session.site.wait_result("steps:done", 30)
    time.sleep(1)
    assert session.recorded_links() == []


def test_in_policy_new_windows_open_as_engine_popups_that_do_not_keep_the_program(session):
    steps = [
        {"do": "click", "href": f"https://{SERVICE_HOST}/echo?key=popup-blank", "target": "_blank"},
        {"do": "open", "url": f"https://{SIGN_IN_HOST}/echo?key=popup-sign-in"},
        {"do": "open", "url": ""},
    ]
    run_steps(session, steps)
    for key in ("popup-blank", "popup-sign-in"):
        page = session.site.wait_result(key, 30)
        assert page["inFrame"] is False
    session.site.wait_result("steps:done", 30)
    win = session.main_window()
    # The main window and three popups, one of them about:blank.
    wait_until(lambda: len(ordinary_windows(session, True)) == 4, 15,
               message=f"popups: {ordinary_windows(session, True)}")
    assert session.recorded_links() == []
    # Closing the main window ends the program although popups are still open.
    session.send_close_request(win)
    assert session.wait_exit(20) == 0


def test_a_popup_that_closes_itself_goes_away_cleanly(session):
    session.site.route(SERVICE_HOST, "/closing-popup", body="""<!doctype html>
<script src="/__site/report.js"></script>
<script>corvelaReportOnLoad("popup-open", function () { return true; });
setTimeout(function () { window.close(); }, 1500);</script>""")
    run_steps(session, [{"do": "open", "url": f"https://{SERVICE_HOST}/closing-popup"}])
    session.site.wait_result("popup-open", 30)
    wait_until(lambda: len(ordinary_windows(session, True)) == 2, 10, message="popup shown")
    wait_until(lambda: len(ordinary_windows(session, True)) == 1, 15, message="popup closed")
    time.sleep(1)
    assert session.running()


def test_an_off_site_iframe_loads_in_place_and_opens_nothing(session):
    session.site.route(SERVICE_HOST, "/login", body="""<!doctype html>
<script src="/__site/report.js"></script>
<p>Service page with frames of other sites.</p>
<iframe id="video" src="https://other.test/echo?key=frame-video"></iframe>
<iframe id="captcha" src="https://cdn.other.test/redirect-me"></iframe>
<iframe id="evil" src="https://evil.test/link-steps?steps=%5B%7B%22do%22%3A%22assign%22%2C%22url%22%3A%22https%3A%2F%2Fother.test%2Fecho%3Fkey%3Dframe-moved%22%7D%5D"></iframe>
<script>corvelaReportOnLoad("frames-host", function () { return location.href; });</script>""")
    session.site.redirect("cdn.other.test", "/redirect-me",
                          "https://www.other.test/echo?key=frame-redirected")
    session.start("desktop")
    for key in ("frame-video", "frame-redirected", "frame-moved"):
        page = session.site.wait_result(key, 30)
        assert page["inFrame"] is True, key
    assert session.site.wait_result("frames-host", 30) == START + "/login"
    time.sleep(1.5)
    assert session.recorded_links() == []
    assert len(ordinary_windows(session)) == 1
