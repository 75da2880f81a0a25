"""The institute edition's branding on the real program: the site's page sets the icon and
the title through __CORVELA_APP__; the window, the data folder and the program's launchers
follow, and a restart brings them back."""

import os

from branding_steps import (STALE_ICON, as_window_icon, b64, bundle_icon, check_icon_file,
                            go, icon_files, icon_lines, launcher_icon, launcher_text, picture,
                            png, program_path, start, wait_icon, write_launcher)
from harness import wait_until

NULL_REPLY = {"resolved": True, "value": "undefined"}


def test_a_png_brands_the_window_the_data_folder_and_the_programs_own_launchers(session):
    exe = program_path("institute")
    apps = session.data_home / "applications"
    own = [write_launcher(session.home / "Desktop" / "Corvela.desktop", exe),
           write_launcher(apps / "Corvela.desktop", exe),
           write_launcher(apps / "Education" / "Corvela.desktop", exe)]
    others = [write_launcher(apps / "Games" / "Corvela.desktop", "/usr/bin/true"),
              write_launcher(apps / "a" / "b" / "Corvela.desktop", exe),  # too deep
              write_launcher(apps / "corvela-other.desktop", exe)]  # another name
    other_texts = [p.read_text() for p in others]
    data = session.data_dir("institute")
    data.mkdir(parents=True)
    (data / STALE_ICON).write_bytes(b"an icon file of an earlier picture")

    img = picture(64)
    sent = png(img)
    win = start(session, [{"icon": b64(sent), "report": "first"}, {"wait": "again"},
                          {"icon": "data:image/png;base64," + b64(sent), "report": "second"}])
    assert session.site.wait_result("first", 30) == NULL_REPLY
    wait_icon(session, win, as_window_icon(img))

    icons = icon_files(data)
    assert len(icons) == 1 and icons[0] != STALE_ICON
    icon_path = data / icons[0]
    check_icon_file(icon_path)
    assert (data / "app-icon.png").read_bytes() == sent
    assert (data / "app-icon.choice").read_bytes() == b"logo"
    for launcher in own:
        assert launcher_icon(launcher) == str(icon_path), launcher
    assert [p.read_text() for p in others] == other_texts
    no_temporaries = [p.name for p in data.iterdir() if ".tmp-" in p.name]
    assert no_temporaries == []

    # The same picture again: its icon file exists already and is not written again.
    before = os.stat(icon_path)
    go(session, "again")
    assert session.site.wait_result("second", 30) == NULL_REPLY
    after = os.stat(icon_path)
    assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns)
    assert icon_files(data) == icons
    assert icon_lines(session) == []


def test_a_bad_picture_writes_one_line_and_changes_nothing(session):
    img = picture(32)
    win = start(session, [{"icon": b64(png(img)), "report": "good"}, {"wait": "bad"},
                          {"icon": b64(b"plain text, not a picture"), "report": "text"},
                          {"icon": "data:image/jpeg;base64,AAAA", "report": "jpeg"},
                          {"icon": b64(png(picture(20).crop((0, 0, 20, 16)))),
                           "report": "oblong"}])
    assert session.site.wait_result("good", 30) == NULL_REPLY
    wait_icon(session, win, as_window_icon(img))
    data = session.data_dir("institute")
    before = {p.name: p.read_bytes() for p in data.iterdir() if p.name.startswith("app-")}

    go(session, "bad")
    for key in ("text", "jpeg", "oblong"):
        assert session.site.wait_result(key, 30) == NULL_REPLY
    assert icon_lines(session) == [
        "app icon: not a PNG",
        "app icon: not base64: Invalid symbol 58, offset 4.",
        "app icon: picture must be square, 16 to 1024 px, got 20×16",
    ]
    assert {p.name: p.read_bytes() for p in data.iterdir() if p.name.startswith("app-")} == before
    assert session.window_icon(win) == [as_window_icon(img)]


def test_the_desktop_edition_changes_nothing(session):
    exe = program_path("desktop")
    launcher = write_launcher(session.home / "Desktop" / "Corvela.desktop", exe)
    sent = b64(png(picture(32)))
    win = start(session, [{"invoke": "set_app_icon", "args": {"png": sent}, "report": "icon"},
                          {"invoke": "set_app_title", "args": {"title": "Mine"},
                           "report": "title"}], edition="desktop")
    for key, command in (("icon", "set_app_icon"), ("title", "set_app_title")):
        assert session.site.wait_result(key, 30) == {
            "resolved": False, "error": f"Command {command} not allowed by ACL"}
    icons = wait_until(lambda: session.window_icon(win), 10, message="_NET_WM_ICON set")
    assert icons == [bundle_icon()]
    assert session.window_title(win) == "Corvela"
    data = session.data_dir("desktop")
    assert [p.name for p in data.iterdir() if p.name.startswith("app-")] == []
    assert launcher.read_text() == launcher_text(exe)
    assert icon_lines(session) == []


def test_the_title_is_set_stored_and_reset(session):
    data = session.data_dir("institute")
    title_file = data / "app-title.txt"
    steps = [{"title": "  Institut Nord \u2013 Lyon ", "report": "set"}, {"wait": "null"},
             {"title": None, "report": "null"}, {"wait": "long"},
             {"title": "x" * 70, "report": "long"}, {"wait": "empty"},
             {"title": "", "report": "empty"}]
    win = start(session, steps)

    assert session.site.wait_result("set", 30) == NULL_REPLY
    wait_until(lambda: session.window_title(win) == "Institut Nord \u2013 Lyon", 10,
               message="the page's title")
    assert title_file.read_bytes() == "Institut Nord \u2013 Lyon".encode()

    go(session, "null")
    assert session.site.wait_result("null", 30) == NULL_REPLY
    wait_until(lambda: session.window_title(win) == "Corvela", 10, message="configured title")
    assert not title_file.exists()

    go(session, "long")
    assert session.site.wait_result("long", 30) == NULL_REPLY
    wait_until(lambda: session.window_title(win) == "x" * 60, 10, message="60 characters")
    assert title_file.read_text() == "x" * 60

    go(session, "empty")
    assert session.site.wait_result("empty", 30) == NULL_REPLY
    wait_until(lambda: session.window_title(win) == "Corvela", 10, message="configured title")
    assert not title_file.exists()


def test_a_restart_brings_back_icon_and_title_and_a_reset_removes_the_icon(session):
    exe = program_path("institute")
    launcher = write_launcher(session.data_home / "applications" / "Corvela.desktop", exe)
    data = session.data_dir("institute")
    img = picture(128, shade=90)

    win = start(session, [{"icon": b64(png(img)), "report": "icon"},
                          {"title": "Institut Nord", "report": "title"}])
    assert session.site.wait_result("title", 30) == NULL_REPLY
    wait_icon(session, win, as_window_icon(img))
    session.stop_program()
    session.site.clear_results()

    # Second start: both come back; then the page resets the icon.
    win = start(session, [{"wait": "reset"}, {"icon": None, "report": "reset"}])
    wait_icon(session, win, as_window_icon(img))
    wait_until(lambda: session.window_title(win) == "Institut Nord", 10, message="stored title")
    go(session, "reset")
    assert session.site.wait_result("reset", 30) == NULL_REPLY
    wait_icon(session, win, bundle_icon())
    assert icon_files(data) == []
    assert (data / "app-icon.choice").read_bytes() == b"default"
    assert not (data / "app-icon.png").exists()
    assert launcher_icon(launcher) == exe
    session.stop_program()
    session.site.clear_results()

    # Third start: the default icon stays, the title is still the stored one.
    win = start(session, [])
    session.site.wait_result("branding-done", 30)
    wait_until(lambda: session.window_title(win) == "Institut Nord", 10, message="stored title")
    assert session.window_icon(win) == [bundle_icon()]
    assert icon_files(data) == []
    assert icon_lines(session) == []


def test_a_long_stored_title_shows_its_first_60_characters_at_start(session):
    data = session.data_dir("institute")
    data.mkdir(parents=True, exist_ok=True)
    # 70 KiB, with a two-byte character across the 64 KiB that the start reads.
    stored = ("N" + "\u00e9" * (70 * 1024 // 2)).encode()
    assert stored[64 * 1024 - 1:64 * 1024 + 1] == "\u00e9".encode()
    (data / "app-title.txt").write_bytes(stored)
    win = start(session, [])
    wait_until(lambda: session.window_title(win) == "N" + "\u00e9" * 59, 15,
               message="the stored title's first 60 characters")
    assert (data / "app-title.txt").read_bytes() == stored
