"""The update check at start and the restart prompt, on the real program built with the
test signing key (made by tests/data/updater/make_fixtures.sh), against the local test site.
The update package is an installer script, signed here with the real minisign tool, that
writes the arguments it was started with to a marker file."""

import base64
import json
import os
import pathlib
import subprocess
import time

import pytest

from harness import SERVICE_HOST, wait_until

FIXTURES = pathlib.Path(os.environ.get("CORVELA_UPDATER_FIXTURES", "/nonexistent"))
MANIFEST = "/downloads/latest.json"
PACKAGE = "/downloads/corvela-1.0.0-installer"

# A page of a mock test that leaves the test once the control route says "go".
MOCK_PAGE = """<!doctype html><title>mock</title><script src="/__site/report.js"></script>
<p>Reading test, question 1.</p>
<script>
corvelaReportOnLoad("in-test", function () { return location.pathname; });
setInterval(function () {
  fetch("/control/leave", {cache: "no-store"}).then(function (r) { return r.text(); })
    .then(function (t) { if (t === "go") location.href = "/practice/reading"; });
}, 300);
</script>"""
PRACTICE_PAGE = """<!doctype html><title>practice</title><script src="/__site/report.js"></script>
<script>corvelaReportOnLoad("left", function () { return location.pathname; });</script>"""


def serve_update(session, version="1.0.0", signed_version="1.0.0", manifest_delay=0,
                 tamper=False):
    """Puts a release manifest and its signed installer on the site; returns the marker path
    that the installer writes."""
    marker = session.home / "installer-ran"
    script = ("#!/bin/sh\n"
              f"printf '%s\\n' \"$@\" > '{marker}.tmp' && mv '{marker}.tmp' '{marker}'\n")
    installer = session.dir / "installer"
    installer.write_text(script)
    subprocess.run(["minisign", "-S", "-q", "-s", str(FIXTURES / "test.key"), "-m",
                    str(installer), "-t", f"timestamp:0\tversion:{signed_version}"], check=True)
    signature = base64.b64encode(installer.with_name("installer.minisig").read_bytes()).decode()
    body = script.encode() + (b"# changed after signing\n" if tamper else b"")
    session.site.route(SERVICE_HOST, PACKAGE, body=body, content_type="application/octet-stream")
    manifest = {
        "version": "v" + version,
        "notes": "Faster start.",
        "pub_date": "2026-01-15T09:30:00Z",
        "platforms": {"linux-x86_64-installer": {"url": f"https://{SERVICE_HOST}{PACKAGE}",
                                                 "signature": signature}},
    }
    session.site.route(SERVICE_HOST, MANIFEST, body=json.dumps(manifest),
                       content_type="application/json", delay=manifest_delay)
    return marker


def update_dialog(session, timeout):
    dialogs = wait_until(lambda: session.dialogs(), timeout, message="the update prompt")
    assert len(dialogs) == 1, dialogs
    assert session.window_title(dialogs[0]) == "Update ready"
    return dialogs[0]


def answer(session, dialog, keys):
    """Answers the dialog from the keyboard: the buttons are "Restart now", then "Later"."""
    session.activate(dialog)
    wait_until(lambda: session.active_window() == dialog.id, 5, message="dialog focused")
    for key in keys:
        session.key(key)


@pytest.mark.window_manager
def test_the_prompt_waits_for_the_mock_test_and_later_keeps_the_program_running(session):
    # The manifest answers late, so the download ends while the mock test is open.
    marker = serve_update(session, manifest_delay=3)
    session.site.route(SERVICE_HOST, "/login",
                       body='<script>location.replace("/mock/reading/42")</script>')
    session.site.route(SERVICE_HOST, "/mock/reading/42", body=MOCK_PAGE)
    session.site.route(SERVICE_HOST, "/control/leave", body="stay")
    session.site.route(SERVICE_HOST, "/practice/reading", body=PRACTICE_PAGE)
    session.start("desktop")

    assert session.site.wait_result("in-test", 30) == "/mock/reading/42"
    manifest = session.site.wait_request(SERVICE_HOST, MANIFEST, 30)
    assert manifest.headers["accept"] == "application/json"
    assert manifest.headers["user-agent"] == "corvela-updater/0.1.2"
    package = session.site.wait_request(SERVICE_HOST, PACKAGE, 30)
    assert package.headers["accept"] == "application/octet-stream"

    # Downloaded, but the test is open: past a five-second recheck, still no prompt.
    time.sleep(7)
    assert session.dialogs() == []

    session.site.route(SERVICE_HOST, "/control/leave", body="go")
    assert session.site.wait_result("left", 20) == "/practice/reading"
    left = time.monotonic()
    dialog = update_dialog(session, 15)
    assert time.monotonic() - left < 7  # a recheck every five seconds, a reading every 0.5
    session.screenshot("update-prompt.png")

    answer(session, dialog, ["Tab", "Return"])  # "Later"
    wait_until(lambda: not session.dialogs(), 5, message="prompt closed")
    time.sleep(3)
    assert session.running()
    assert not marker.exists()
    assert session.dialogs() == []
    assert len(session.site.requests(SERVICE_HOST, MANIFEST)) == 1  # one attempt per run
    assert session.stderr() == ""


@pytest.mark.window_manager
def test_restart_now_starts_the_installer_and_the_program_exits_with_status_0(session):
    marker = serve_update(session)
    session.start("desktop")
    dialog = update_dialog(session, 30)
    answer(session, dialog, ["Return"])  # "Restart now", the first button, has the focus
    assert session.wait_exit(15) == 0
    wait_until(marker.exists, 10, message="the installer ran")
    assert marker.read_text() == "/P\n/UPDATE\n/R\n/ARGS\n"


@pytest.mark.parametrize("case", ["tampered package", "other signed version", "same version"])
def test_no_verified_newer_update_shows_nothing(session, case):
    marker = serve_update(session,
                          tamper=case == "tampered package",
                          signed_version="1.0.1" if case == "other signed version" else "1.0.0",
                          version="0.1.2" if case == "same version" else "1.0.0")
    session.start("desktop")
    session.site.wait_request(SERVICE_HOST, MANIFEST, 30)
    if case != "same version":
        session.site.wait_request(SERVICE_HOST, PACKAGE, 30)
    time.sleep(4)
    assert session.dialogs() == []
    assert session.running()
    assert not marker.exists()
    assert session.stderr() == ""
    if case == "same version":
        assert session.site.requests(SERVICE_HOST, PACKAGE) == []
