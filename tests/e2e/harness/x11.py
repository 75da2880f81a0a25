"""Window-system helpers over python3-xlib, xdotool and ImageMagick's import.

Windows are python-xlib window objects; every helper also accepts a window id (int).
"""

import subprocess

import Xlib.X
import Xlib.display
import Xlib.error
import Xlib.protocol.event
import Xlib.Xatom

from .wait import wait_until

_TOOL_TIMEOUT = 30


class X:
    def __init__(self, display_name):
        self.display_name = display_name
        self.display = Xlib.display.Display(display_name)
        self.root = self.display.screen().root

    def close(self):
        try:
            self.display.close()
        except Exception:
            pass

    # -- basics ---------------------------------------------------------------------------
    def atom(self, name):
        return self.display.intern_atom(name)

    def atom_name(self, atom):
        return self.display.get_atom_name(atom)

    def window(self, win):
        if isinstance(win, int):
            return self.display.create_resource_object("window", win)
        return win

    def _prop(self, win, name, kind=Xlib.X.AnyPropertyType):
        try:
            p = self.window(win).get_full_property(self.atom(name), kind)
        except Xlib.error.XError:
            return None
        return p.value if p is not None else None

    def _text(self, win, name):
        v = self._prop(win, name)
        if v is None:
            return None
        return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)

    # -- finding windows ------------------------------------------------------------------
    def top_level_windows(self, pid=None, viewable_only=False):
        """Client top-level windows (those with WM_CLASS, not override-redirect), mapped or not,
        whether or not a window manager reparented them; only `pid`'s if given."""
        found = []

        def walk(win, depth):
            try:
                children = win.query_tree().children
            except Xlib.error.XError:
                return
            for child in children:
                try:
                    attrs = child.get_attributes()
                    wm_class = child.get_wm_class()
                except Xlib.error.XError:
                    continue
                if wm_class is not None:
                    if not attrs.override_redirect:
                        found.append(child)
                elif depth < 3:
                    walk(child, depth + 1)

        walk(self.root, 1)
        if pid is not None:
            found = [w for w in found if self.window_pid(w) == pid]
        if viewable_only:
            found = [w for w in found if self.is_viewable(w)]
        return found

    def window_pid(self, win):
        v = self._prop(win, "_NET_WM_PID", Xlib.Xatom.CARDINAL)
        return int(v[0]) if v is not None and len(v) else None

    def wm_class(self, win):
        try:
            return self.window(win).get_wm_class()
        except Xlib.error.XError:
            return None

    def window_type(self, win):
        v = self._prop(win, "_NET_WM_WINDOW_TYPE", Xlib.Xatom.ATOM)
        return [self.atom_name(a) for a in v] if v is not None else []

    def transient_for(self, win):
        v = self._prop(win, "WM_TRANSIENT_FOR", Xlib.Xatom.WINDOW)
        return int(v[0]) if v is not None and len(v) else None

    def is_dialog(self, win):
        return ("_NET_WM_WINDOW_TYPE_DIALOG" in self.window_type(win)
                or self.transient_for(win) is not None)

    def main_windows(self, pid=None, wm_class=None):
        """Top-level windows that are ordinary windows (not dialogs, not GTK's hidden client
        leader), optionally only those of `pid` or whose WM_CLASS contains `wm_class`."""
        out = []
        for w in self.top_level_windows(pid):
            types = self.window_type(w)
            if not types or "_NET_WM_WINDOW_TYPE_NORMAL" not in types or self.is_dialog(w):
                continue
            if wm_class is not None and wm_class not in (self.wm_class(w) or ()):
                continue
            out.append(w)
        return out

    def dialogs(self, pid=None, viewable_only=True):
        return [w for w in self.top_level_windows(pid, viewable_only) if self.is_dialog(w)]

    def wait_main_window(self, pid=None, wm_class=None, timeout=10):
        return wait_until(lambda: (self.main_windows(pid, wm_class) or [None])[0], timeout,
                          message=f"a main window (pid={pid}, class={wm_class})")

    # -- state ----------------------------------------------------------------------------
    def is_viewable(self, win):
        try:
            return self.window(win).get_attributes().map_state == Xlib.X.IsViewable
        except Xlib.error.XError:
            return False

    def wm_state(self, win):
        """Names in _NET_WM_STATE, e.g. {"_NET_WM_STATE_MAXIMIZED_VERT", ...}."""
        v = self._prop(win, "_NET_WM_STATE", Xlib.Xatom.ATOM)
        return {self.atom_name(a) for a in v} if v is not None else set()

    def is_maximized(self, win):
        return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= \
            self.wm_state(win)

    def active_window(self):
        """The id in the root's _NET_ACTIVE_WINDOW (needs a window manager), or None."""
        v = self._prop(self.root, "_NET_ACTIVE_WINDOW", Xlib.Xatom.WINDOW)
        return int(v[0]) if v is not None and len(v) and v[0] else None

    def window_title(self, win):
        return self._text(win, "_NET_WM_NAME") or self._text(win, "WM_NAME")

    def window_icon(self, win):
        """_NET_WM_ICON as a list of (width, height, rgba bytes), in the order stored."""
        v = self._prop(win, "_NET_WM_ICON", Xlib.Xatom.CARDINAL)
        icons, i = [], 0
        while v is not None and i + 2 <= len(v):
            w, h = int(v[i]), int(v[i + 1])
            pixels = v[i + 2:i + 2 + w * h]
            if len(pixels) < w * h:
                break
            rgba = bytearray(4 * w * h)
            for n, argb in enumerate(pixels):
                argb = int(argb) & 0xFFFFFFFF
                rgba[4 * n:4 * n + 4] = bytes(((argb >> 16) & 255, (argb >> 8) & 255,
                                               argb & 255, argb >> 24))
            icons.append((w, h, bytes(rgba)))
            i += 2 + w * h
        return icons

    def geometry(self, win):
        """(x, y, width, height) of the window on the root window."""
        win = self.window(win)
        g = win.get_geometry()
        pos = win.translate_coords(self.root, 0, 0)
        return (-pos.x, -pos.y, g.width, g.height)

    def wm_running(self):
        """True once a window manager has taken the role (_NET_SUPPORTING_WM_CHECK is set and
        names a window that says the same)."""
        v = self._prop(self.root, "_NET_SUPPORTING_WM_CHECK", Xlib.Xatom.WINDOW)
        if v is None or not len(v):
            return False
        check = self._prop(int(v[0]), "_NET_SUPPORTING_WM_CHECK", Xlib.Xatom.WINDOW)
        return check is not None and len(check) and int(check[0]) == int(v[0])

    def wm_manages_new_windows(self, wait=0.5):
        """Maps a throw-away window and reports whether the window manager mapped it within
        `wait` seconds. Openbox sets its check window before it handles map requests, and a
        request that comes in between is lost, so readiness needs this probe."""
        screen = self.display.screen()
        probe = self.root.create_window(0, 0, 10, 10, 0, screen.root_depth)
        probe.set_wm_class("corvela-e2e-probe", "CorvelaE2eProbe")
        probe.map()
        self.display.flush()
        try:
            return wait_until(lambda: self.is_viewable(probe), wait, 0.02, "probe mapped")
        except AssertionError:
            return False
        finally:
            probe.destroy()
            self.display.sync()

    # -- requests, as a window manager or a user would send them ---------------------------
    def _client_message(self, target, win, type_name, data, mask):
        ev = Xlib.protocol.event.ClientMessage(
            window=self.window(win), client_type=self.atom(type_name), data=(32, data))
        self.window(target).send_event(ev, event_mask=mask)
        self.display.flush()

    def send_close_request(self, win):
        """WM_DELETE_WINDOW, the close request a window manager sends for the title-bar X."""
        self._client_message(win, win, "WM_PROTOCOLS",
                             [self.atom("WM_DELETE_WINDOW"), Xlib.X.CurrentTime, 0, 0, 0], 0)

    def request_maximize(self, win, on=True):
        """Asks the window manager (via _NET_WM_STATE) to maximise or restore `win`."""
        self._client_message(self.root, win, "_NET_WM_STATE",
                             [1 if on else 0, self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                              self.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0],
                             Xlib.X.SubstructureRedirectMask | Xlib.X.SubstructureNotifyMask)

    # -- input and screenshots ------------------------------------------------------------
    def _tool(self, *args):
        return subprocess.run(list(args), env={"DISPLAY": self.display_name,
                                               "PATH": "/usr/bin:/bin"},
                              check=True, timeout=_TOOL_TIMEOUT, capture_output=True, text=True)

    def xdotool(self, *args):
        return self._tool("xdotool", *map(str, args)).stdout

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", x, y, "click", button)

    def click_window(self, win, x, y, button=1):
        """Clicks at (x, y) inside `win`; fractions (0 < v < 1) are taken of its size, so
        (0.75, 0.9) hits the lower right, where a two-button dialog has its second button."""
        left, top, w, h = self.geometry(win)
        px = int(x * w) if isinstance(x, float) and 0 < x < 1 else int(x)
        py = int(y * h) if isinstance(y, float) and 0 < y < 1 else int(y)
        self.click(left + px, top + py, button)

    def key(self, *names):
        self.xdotool("key", "--clearmodifiers", *names)

    def type(self, text):
        self.xdotool("type", "--delay", 20, "--", text)

    def activate(self, win):
        """Raises and focuses `win` through the window manager."""
        wid = win if isinstance(win, int) else win.id
        self.xdotool("windowactivate", "--sync", wid)

    def screenshot(self, path):
        self._tool("import", "-display", self.display_name, "-window", "root", str(path))
        return path
