"""What the institute edition finds in its data folder at start: each recorded icon choice,
and a folder left behind by a program killed in the middle of a burst of icon changes."""

import os
import signal
import time

import pytest
from PIL import Image

from branding_steps import (STALE_ICON, as_window_icon, b64, blocks, bundle_icon,
                            check_icon_file, icon_files, icon_lines, picture, png, start,
                            wait_icon)
from harness import wait_until

LOGO = picture(64, shade=30)
NOTHING, SHOWS_LOGO, SHOWS_DEFAULT = "nothing", "logo", "default"

# choice file, picture file, what the start does, the standard-error line
STATES = {
    "never_chosen": (None, None, NOTHING, None),
    "logo": (b"logo", png(LOGO), SHOWS_LOGO, None),
    "logo_crlf": (b"logo\r\n", png(LOGO), SHOWS_LOGO, None),
    "logo_blanks": (b"  logo\t", png(LOGO), SHOWS_LOGO, None),
    "capital_logo": (b"Logo", png(LOGO), NOTHING, None),
    "upper_default": (b"DEFAULT", None, NOTHING, None),
    "default": (b"default", None, SHOWS_DEFAULT, None),
    "logo_missing_picture": (b"logo", None, NOTHING,
                             "app icon at start: No such file or directory (os error 2)"),
    "logo_text_picture": (b"logo", b"not a picture", NOTHING, "app icon at start: not a PNG"),
}


@pytest.mark.parametrize("state", list(STATES))
def test_a_start_reapplies_the_recorded_choice(session, state):
    choice, picture_bytes, outcome, line = STATES[state]
    data = session.data_dir("institute")
    data.mkdir(parents=True)
    (data / STALE_ICON).write_bytes(b"an icon file of an earlier picture")
    if choice is not None:
        (data / "app-icon.choice").write_bytes(choice)
    if picture_bytes is not None:
        (data / "app-icon.png").write_bytes(picture_bytes)

    win = start(session, [])
    session.site.wait_result("branding-done", 30)
    if outcome == SHOWS_LOGO:
        wait_icon(session, win, as_window_icon(LOGO))
        icons = icon_files(data)
        assert len(icons) == 1 and icons[0] != STALE_ICON
        check_icon_file(data / icons[0])
    else:
        # The re-apply runs beside the page load: give it time to do something wrong.
        if line:
            wait_until(lambda: icon_lines(session), 10, message="the start-up report")
        else:
            time.sleep(2)
        assert session.window_icon(win) == [bundle_icon()]
        expected = [] if outcome == SHOWS_DEFAULT else [STALE_ICON]
        wait_until(lambda: icon_files(data) == expected, 10, message=f"icon files {expected}")
    assert icon_lines(session) == ([line] if line else [])
    # A start only re-applies: the choice and the picture stay as they were.
    assert ((data / "app-icon.choice").read_bytes() if choice is not None else None) == choice
    assert ((data / "app-icon.png").read_bytes()
            if (data / "app-icon.png").exists() else None) == picture_bytes


def test_a_kill_during_a_burst_of_icon_changes_leaves_a_folder_the_next_start_reads(session):
    # Large pictures, so each change takes a while; made of 4x4 blocks, so that the window's
    # 256-pixel icon is exact.
    pictures = [png(blocks(picture(256, shade=7 * i), 4)) for i in range(40)]
    start(session, [{"burst": [b64(p) for p in pictures], "report": "burst"}])
    assert session.site.wait_result("burst-sent", 60) == len(pictures)
    wait_until(lambda: (session.site.results("burst-progress") or [0])[-1] >= 3, 60,
               message="a few pictures applied")
    os.killpg(session.pid, signal.SIGKILL)
    session.wait_exit(10)
    assert session.site.results("burst") == [], "the burst ended before the kill"

    data = session.data_dir("institute")
    stored = (data / "app-icon.png").read_bytes()
    assert stored in pictures
    assert (data / "app-icon.choice").read_bytes() == b"logo"
    for name in icon_files(data):
        check_icon_file(data / name)

    session.site.clear_results()
    win = start(session, [])
    session.site.wait_result("branding-done", 30)
    with Image.open(data / "app-icon.png") as img:
        expected = as_window_icon(img.convert("RGBA"))
    wait_icon(session, win, expected, timeout=30)
    wait_until(lambda: len(icon_files(data)) == 1, 10, message="one icon file")
    check_icon_file(data / icon_files(data)[0])
    assert icon_lines(session) == []
