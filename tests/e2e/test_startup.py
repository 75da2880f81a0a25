"""Start-up of the real program: the hidden main window and its one reveal, the default
window icon, and the start-up failures."""

import pathlib
import threading
import time

import pytest
from PIL import Image

from harness import SERVICE_HOST, wait_until

ICONS = pathlib.Path(__file__).resolve().parents[2] / "icons"


def wait_revealed(session, win, timeout):
    """Waits until the window is shown, maximised and focused."""
    wait_until(lambda: session.is_viewable(win), timeout, message="shown")
    wait_until(lambda: session.is_maximized(win), 5, message=f"maximised: {session.wm_state(win)}")
    wait_until(lambda: session.active_window() == win.id, 5,
               message=f"focused: active {session.active_window()}, main {win}")


@pytest.mark.window_manager
def test_window_stays_hidden_until_the_first_finished_load_then_is_revealed_once(session):
    # The login page is held back until we have looked at the window; once loaded it moves
    # on to a second page by itself.
    release = threading.Event()
    session.site.route(SERVICE_HOST, "/login", handler=lambda request: release.wait(20) and None,
                       body="""<!doctype html>
<title>login</title><script src="/__site/report.js"></script>
<p>Signed out.</p>
<script>corvelaReportOnLoad("login", function () { return true; });
setTimeout(function () { location.href = "/echo?key=second"; }, 2500);</script>""")
    session.start("desktop")
    session.site.wait_request(SERVICE_HOST, "/login", 20)
    time.sleep(1)
    assert session.windows(viewable_only=True) == [], "shown before the page had loaded"
    release.set()
    win = session.main_window(timeout=10)

    session.site.wait_result("login", 30)
    wait_revealed(session, win, 10)
    session.screenshot("revealed.png")

    # Minimised by the user; neither the next finished load nor the fallback's wake-up
    # (5 s after setup) may bring it back.
    session.x.xdotool("windowminimize", str(win.id))
    wait_until(lambda: not session.is_viewable(win), 10, message="minimised")
    session.site.wait_result("second", 30)
    time.sleep(4)
    assert not session.is_viewable(win)
    assert session.active_window() != win.id
    assert session.running()


@pytest.mark.window_manager
def test_a_stalled_server_reveals_the_window_at_five_seconds(session):
    session.site.route(SERVICE_HOST, "/login", stall=True)
    started = time.monotonic()
    session.start("desktop")
    win = session.main_window(timeout=15)
    wait_until(lambda: session.is_viewable(win), 15, 0.05, message="revealed by the fallback")
    elapsed = time.monotonic() - started
    assert 4.5 <= elapsed <= 9, elapsed
    wait_revealed(session, win, 5)
    assert session.site.requests(SERVICE_HOST, "/login"), "the login page was asked for"


@pytest.mark.no_site
def test_an_offline_start_still_reveals_the_window(session):
    session.start("desktop")
    win = session.main_window(timeout=15)
    wait_until(lambda: session.is_viewable(win), 10, message="revealed without a network")
    assert session.running()


@pytest.mark.parametrize("edition", ["desktop", "institute"])
def test_every_window_starts_with_the_bundle_icon(session, edition):
    session.start(edition)
    win = session.main_window(timeout=15)
    icons = wait_until(lambda: session.window_icon(win), 10, message="_NET_WM_ICON set")
    expected = Image.open(ICONS / "128x128.png").convert("RGBA")
    assert (expected.width, expected.height, expected.tobytes()) in icons


def test_a_start_without_a_display_fails_with_the_build_report(session):
    session.start("desktop", extra_env={"DISPLAY": ":99"})
    assert session.wait_exit(20) == 101
    assert session.stderr().startswith("error while running the desktop app: ")


def test_a_data_folder_that_cannot_be_made_fails_setup(session):
    blocker = session.dir / "not-a-folder"
    blocker.write_text("a file where the data folder's parent should be")
    session.start("institute", extra_env={"XDG_DATA_HOME": str(blocker)})
    assert session.wait_exit(20) == 101
    assert session.stderr().startswith(
        "Failed to setup app: error encountered during setup hook: ")
    assert session.windows() == [] or not any(session.is_viewable(w) for w in session.windows())


def test_closing_the_window_ends_the_program_while_its_threads_still_run(session):
    # The watcher, the reveal fallback and the update check are still running when the
    # window goes; the program must end at once and cleanly all the same.
    session.site.route(SERVICE_HOST, "/downloads/latest.json", stall=True)
    session.start("desktop")
    win = session.main_window(timeout=15)
    session.site.wait_result("login", 30)
    session.send_close_request(win)
    assert session.wait_exit(10) == 0
    assert session.stderr() == ""
