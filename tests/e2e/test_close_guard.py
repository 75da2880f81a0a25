"""Closing the window during a mock test asks first; elsewhere it closes at once."""

import time

import pytest

from harness import SERVICE_HOST, wait_until

# The watcher looks at the page every half second.
WATCH_SETTLE = 1.5


def open_page(session, path):
    """Starts the program on `path` of the service and waits until the watcher has seen it."""
    session.site.redirect(SERVICE_HOST, "/login", path)
    session.start("desktop")
    session.site.wait_result("mock-page", 30)
    win = session.main_window()
    wait_until(lambda: session.is_viewable(win), 10, message="window revealed")
    time.sleep(WATCH_SETTLE)
    return win


def wait_dialogs(session, count, timeout=10):
    def seen():
        dialogs = session.dialogs()
        return len(dialogs) == count and (dialogs or True)

    found = wait_until(seen, timeout, message=f"{count} dialog(s); have {session.dialogs()}")
    return found if count else []


@pytest.mark.window_manager
def test_closing_during_a_test_asks_once_and_stay_keeps_the_window(session):
    win = open_page(session, "/mock/reading/42")
    session.send_close_request(win)
    [dialog] = wait_dialogs(session, 1)
    assert session.window_title(dialog) == "Close Corvela?"
    session.screenshot("close-question.png")

    # A second request while the question is open is held without a second dialog.
    session.send_close_request(win)
    time.sleep(1.5)
    assert len(session.dialogs()) == 1
    assert session.is_viewable(win) and session.running()

    # Escape answers "Stay": the question goes, the window stays.
    session.activate(dialog)
    wait_until(lambda: session.active_window() == dialog.id, 5, message="dialog focused")
    session.key("Escape")
    wait_dialogs(session, 0)
    time.sleep(1)
    assert session.is_viewable(win) and session.running()

    # The next request asks again; "Close" ends the program.
    session.send_close_request(win)
    [dialog] = wait_dialogs(session, 1)
    assert session.running()
    answer_close(session, dialog)
    assert session.wait_exit(15) == 0


def answer_close(session, dialog):
    """Chooses "Close", the dialog's first button, which has the focus."""
    session.activate(dialog)
    wait_until(lambda: session.active_window() == dialog.id, 5, message="dialog focused")
    session.key("Return")


def ask_then_leave_the_test(session):
    """Asks during a test whose page moves on to its review while the question is open."""
    win = open_page(session, "/mock/reading/42?then=/mock/listening/42/review&after=4000")
    session.send_close_request(win)
    [dialog] = wait_dialogs(session, 1)
    assert session.site.wait_results("mock-page", 2, 15)[-1] == "/mock/listening/42/review"
    time.sleep(WATCH_SETTLE)
    return win, dialog


@pytest.mark.window_manager
def test_close_ends_the_program_even_after_the_test_ended(session):
    _, dialog = ask_then_leave_the_test(session)
    answer_close(session, dialog)
    assert session.wait_exit(15) == 0


@pytest.mark.window_manager
def test_once_the_test_has_ended_a_close_goes_through_despite_an_open_question(session):
    win, _ = ask_then_leave_the_test(session)
    session.send_close_request(win)
    assert session.wait_exit(15) == 0


@pytest.mark.parametrize("path", ["/mock/listening/42/review", "/login"])
def test_outside_a_test_the_window_closes_at_once(session, path):
    if path == "/login":
        session.site.route(SERVICE_HOST, "/login", body="""<!doctype html>
<script src="/__site/report.js"></script>
<script>corvelaReportOnLoad("mock-page", function () { return location.pathname; });</script>""")
        session.start("desktop")
        session.site.wait_result("mock-page", 30)
        win = session.main_window()
        wait_until(lambda: session.is_viewable(win), 10, message="window revealed")
        time.sleep(WATCH_SETTLE)
    else:
        win = open_page(session, path)
    session.send_close_request(win)
    assert session.wait_exit(15) == 0
    assert session.dialogs() == []
