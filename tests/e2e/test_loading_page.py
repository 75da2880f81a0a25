"""The built-in loading page on the program's own origin: every path there is answered
with it."""

import pathlib

from PIL import Image, ImageChops

from harness import SERVICE_HOST, wait_until

LOADING_PAGE = (pathlib.Path(__file__).resolve().parents[2] / "dist" / "index.html").read_bytes()
OWN_ORIGIN = "corvela-app://localhost"
RED_PAGE = '<body style="margin:0;background:#d00"></body>'


def window_picture(session, win, name):
    """The window's area of a screenshot."""
    x, y, width, height = session.geometry(win)
    with Image.open(session.screenshot(name)) as shot:
        return shot.convert("RGB").crop((x, y, x + width, y + height))


def same(a, b):
    return a.size == b.size and ImageChops.difference(a, b).getbbox() is None


def show(session, name, login_body):
    """Starts the program with this login page and returns its window once shown."""
    session.stop_program()
    session.site.route(SERVICE_HOST, "/login", body=login_body)
    session.start("desktop")
    win = session.main_window(timeout=20)
    wait_until(lambda: session.is_viewable(win), 15, message=f"{name}: window shown")
    return win


def test_every_path_of_the_own_origin_shows_the_loading_page(session):
    # What the loading page looks like when the test site serves the very same bytes.
    win = show(session, "reference", LOADING_PAGE)
    reference = wait_until(
        lambda: (lambda p: p if p.getextrema() != ((255, 255),) * 3 else None)(
            window_picture(session, win, "reference.png")), 10, 0.5,
        message="the reference rendered")

    for number, path in enumerate(["/", "/index.html", "/index", "/no/such/page.js"]):
        # A red page that sends the window to the path on the program's own origin.
        body = RED_PAGE + f'<script>setTimeout(function () {{ location.replace("{OWN_ORIGIN}{path}"); }}, 500);</script>'
        win = show(session, path, body)
        wait_until(lambda: same(window_picture(session, win, f"path-{number}.png"), reference),
                   15, 0.5, message=f"{path} shows the loading page")
