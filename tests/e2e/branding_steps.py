"""Helpers of the branding tests: pictures, the branding page's step plans, launchers and
the data folder's files."""

import base64
import io
import os
import pathlib

from PIL import Image

from harness import SERVICE_HOST, binary, wait_until

ICONS = pathlib.Path(__file__).resolve().parents[2] / "icons"
STALE_ICON = "app-icon-00000000000000aa.ico"


def picture(side=64, shade=0):
    """An opaque picture whose pixels all differ."""
    img = Image.new("RGBA", (side, side))
    img.putdata([(x * 255 // side, y * 255 // side, (shade + x + y) % 256, 255)
                 for y in range(side) for x in range(side)])
    return img


def png(img):
    out = io.BytesIO()
    img.save(out, "PNG")
    return out.getvalue()


def b64(data):
    return base64.b64encode(data).decode()


def as_window_icon(img, side=256):
    """What the window shows for a picture enlarged by a whole factor (pixels repeat) or
    shrunk from uniform blocks of pixels (one per block)."""
    return (side, side, img.resize((side, side), Image.NEAREST).tobytes())


def blocks(img, factor):
    """The picture with each pixel as a uniform block of factor x factor pixels."""
    return img.resize((img.width * factor, img.height * factor), Image.NEAREST)


def bundle_icon():
    img = Image.open(ICONS / "128x128.png").convert("RGBA")
    return (img.width, img.height, img.tobytes())


def plan(session, steps):
    """Serves the steps that the branding page runs at its next load."""
    session.site.route(SERVICE_HOST, "/branding-plan", body=steps,
                       content_type="application/json")


def start(session, steps, edition="institute"):
    """Starts the edition on the branding page with these steps; gives the main window."""
    plan(session, steps)
    session.site.redirect(SERVICE_HOST, "/login", f"https://{SERVICE_HOST}/branding")
    session.start(edition)
    return session.main_window(timeout=20)


def go(session, name):
    """Lets the page past its step {"wait": name}."""
    session.site.route(SERVICE_HOST, f"/branding-go?name={name}", body="go",
                       content_type="text/plain")


def wait_icon(session, win, expected, timeout=15):
    return wait_until(lambda: session.window_icon(win) == [expected], timeout,
                      message="the expected window icon")


def icon_lines(session):
    return [line for line in session.stderr().splitlines() if line.startswith("app icon")]


def icon_files(folder):
    folder = pathlib.Path(folder)
    if not folder.is_dir():
        return []
    return sorted(p.name for p in folder.iterdir()
                  if p.name.startswith("app-icon-") and p.name.endswith(".ico"))


def fnv1a_64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def check_icon_file(path):
    """A generated icon file is whole: its name is the hash of its bytes, and it holds the
    seven sizes."""
    path = pathlib.Path(path)
    data = path.read_bytes()
    assert path.name == f"app-icon-{fnv1a_64(data):016x}.ico", path
    with Image.open(path) as ico:
        assert sorted(ico.ico.sizes()) == [(s, s) for s in (16, 24, 32, 48, 64, 128, 256)]


def program_path(edition):
    return os.path.realpath(binary(edition))


def launcher_text(exec_path, icon="corvela"):
    return ("[Desktop Entry]\nType=Application\nName=Corvela\n"
            f"Exec={exec_path} %u\nIcon={icon}\nTerminal=false\n")


def write_launcher(path, exec_path, icon="corvela"):
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(launcher_text(exec_path, icon))
    return path


def launcher_icon(path):
    for line in pathlib.Path(path).read_text().splitlines():
        if line.startswith("Icon="):
            return line[len("Icon="):]
    return None
