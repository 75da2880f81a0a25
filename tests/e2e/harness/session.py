"""One test's world: fresh home and XDG folders, the link recorder, the test site, an X
server (and, when asked, a window manager), and the program under test."""

import itertools
import json
import os
import pathlib
import shutil
import subprocess

import Xlib.display
import Xlib.error

from . import processes
from .site import TestSite
from .wait import wait_until
from .x11 import X

SCREEN = "1600x1000x24"
RECORDED_SCHEMES = ("http", "https", "mailto", "tel")
BASE_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
_START_TIMEOUT = 15
_STOP_TIMEOUT = 5
_displays = itertools.count(10)  # each namespace has its own X socket folder
_sessions = itertools.count(1)


# Each edition keeps its data in $XDG_DATA_HOME/<identifier>.
IDENTIFIERS = {"desktop": "com.quorlen.desktop", "institute": "com.corvela.institute"}


def binary(edition):
    """Path of the program under test: "desktop" or "institute" (from CORVELA_BIN_*)."""
    var = {"desktop": "CORVELA_BIN_DESKTOP", "institute": "CORVELA_BIN_INSTITUTE"}[edition]
    path = os.environ.get(var)
    if not path:
        raise RuntimeError(f"{var} is not set: the ctest registration passes it")
    return path


class Session:
    def __init__(self, namespace, name, artifacts_dir):
        self.namespace = namespace
        self.name = name
        # Short: sockets (session bus, the web engine's) live under it, and their paths are
        # limited to about 100 bytes.
        self.dir = pathlib.Path(namespace.workdir) / f"s{next(_sessions)}"
        shutil.rmtree(self.dir, ignore_errors=True)
        self.artifacts = pathlib.Path(artifacts_dir)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.artifacts.mkdir(parents=True)

        self.home = self._folder("home")
        self.data_home = self._folder("home/.local/share")
        self.config_home = self._folder("home/.config")
        self.cache_home = self._folder("home/.cache")
        self.runtime_dir = self._folder("runtime", 0o700)
        self._links_file = self.dir / "recorded-links.jsonl"
        self._install_link_recorder()

        auth = namespace.authority
        self.site = TestSite(str(auth.server_cert), str(auth.server_key),
                             log_file=str(self.artifacts / "site.log"))
        self.display_name = None
        self.x = None
        self.proc = None
        self._helpers = []  # (name, Popen) of Xvfb, window manager, bus: stopped in reverse
        self._out = self._err = None
        self.env = {
            "PATH": BASE_PATH,
            "HOME": str(self.home),
            "LANG": "C.UTF-8",
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": "/etc/xdg",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
        }

    def data_dir(self, edition):
        """Where the "desktop" or "institute" edition keeps its data in this session."""
        return self.data_home / IDENTIFIERS[edition]

    def _folder(self, rel, mode=0o755):
        p = self.dir / rel
        p.mkdir(parents=True, exist_ok=True)
        p.chmod(mode)
        return p

    # -- links handed to the system ---------------------------------------------------------
    def _install_link_recorder(self):
        recorder = self.dir / "bin" / "link-recorder"
        recorder.parent.mkdir(parents=True, exist_ok=True)
        recorder.write_text(
            "#!/usr/bin/python3\n"
            "# Records the arguments it was started with instead of opening anything.\n"
            "import json, sys\n"
            f"with open({str(self._links_file)!r}, 'a') as f:\n"
            "    f.write(json.dumps(sys.argv[1:]) + '\\n')\n")
        recorder.chmod(0o755)
        # xdg-open splits Exec at spaces and does not understand quotes.
        assert not any(c.isspace() for c in str(recorder)), recorder
        apps = self.data_home / "applications"
        apps.mkdir(parents=True, exist_ok=True)
        mimes = [f"x-scheme-handler/{s}" for s in RECORDED_SCHEMES]
        (apps / "corvela-e2e-recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Link recorder\nNoDisplay=true\n"
            f"Exec={recorder} %u\n"
            f"MimeType={';'.join(mimes)};\n")
        defaults = "".join(f"{m}=corvela-e2e-recorder.desktop\n" for m in mimes)
        mimeapps = f"[Default Applications]\n{defaults}\n[Added Associations]\n{defaults}"
        (self.config_home / "mimeapps.list").write_text(mimeapps)
        (apps / "mimeapps.list").write_text(mimeapps)

    def recorded_invocations(self):
        """Argument lists the recorder was started with, oldest first."""
        try:
            lines = self._links_file.read_text().splitlines()
        except FileNotFoundError:
            return []
        return [json.loads(line) for line in lines if line.strip()]

    def recorded_links(self):
        """Every URI handed to the system's default handler so far, oldest first."""
        return [arg for argv in self.recorded_invocations() for arg in argv]

    def wait_recorded_links(self, count, timeout):
        return wait_until(lambda: len(self.recorded_links()) >= count and self.recorded_links(),
                          timeout, message=f"{count} recorded link(s); have "
                                           f"{self.recorded_links()}")

    # -- X ----------------------------------------------------------------------------------
    def start_x(self):
        if self.x is not None:
            return self.x
        number = next(_displays)
        self.display_name = f":{number}"
        self._spawn_helper("Xvfb", ["Xvfb", self.display_name, "-screen", "0", SCREEN,
                                    "-nolisten", "tcp", "-nolock", "-noreset"])

        def connect():
            self._check_helpers()
            try:
                return Xlib.display.Display(self.display_name)
            except (Xlib.error.DisplayError, ConnectionError, OSError):
                return None

        wait_until(connect, _START_TIMEOUT, 0.05, "Xvfb accepting connections").close()
        self.x = X(self.display_name)
        self.env["DISPLAY"] = self.display_name
        self._start_session_bus()
        return self.x

    def start_window_manager(self):
        """Starts openbox and waits until it has taken the window-manager role."""
        self.start_x()
        self._spawn_helper("openbox", ["openbox", "--sm-disable"])

        def ready():
            self._check_helpers()
            return self.x.wm_running() and self.x.wm_manages_new_windows()

        wait_until(ready, _START_TIMEOUT, 0.05, "openbox to take the window-manager role")

    def _start_session_bus(self):
        # Users have a session bus; without one GLib would try to autolaunch one.
        if not shutil.which("dbus-daemon"):
            return
        address = f"unix:path={self.runtime_dir}/bus"
        self._spawn_helper("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    f"--address={address}"])
        wait_until(lambda: self._check_helpers() or (self.runtime_dir / "bus").exists(),
                   _START_TIMEOUT, 0.05, "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _spawn_helper(self, name, argv):
        log = open(self.artifacts / f"{name.lower()}.log", "wb")
        try:
            p = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                 stderr=subprocess.STDOUT, cwd=self.dir, start_new_session=True)
        finally:
            log.close()
        self._helpers.append((name, p))
        return p

    def _check_helpers(self):
        for name, p in self._helpers:
            if p.poll() is not None:
                raise RuntimeError(f"{name} exited with {p.returncode}; see "
                                   f"{self.artifacts / (name.lower() + '.log')}")
        return False

    # -- the program under test -------------------------------------------------------------
    def start(self, program, args=(), extra_env=None):
        """Runs `program` ("desktop", "institute" or a path) on this session's display, with
        stdout and stderr captured. Returns the Popen."""
        if self.proc is not None and self.proc.poll() is None:
            raise RuntimeError("the program is already running in this session")
        self.start_x()
        path = binary(program) if program in ("desktop", "institute") else str(program)
        if os.sep in path:
            path = os.path.abspath(path)  # the program runs in its home folder
        env = dict(self.env)
        env.update(extra_env or {})
        n = getattr(self, "_runs", 0) + 1
        self._runs = n
        suffix = "" if n == 1 else f"-{n}"
        self._out = self.artifacts / f"program{suffix}.stdout"
        self._err = self.artifacts / f"program{suffix}.stderr"
        with open(self._out, "wb") as out, open(self._err, "wb") as err:
            self.proc = subprocess.Popen([path, *args], env=env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, cwd=self.home,
                                         start_new_session=True)
        return self.proc

    @property
    def pid(self):
        return self.proc.pid if self.proc else None

    def wait_exit(self, timeout):
        """Waits for the program to end; returns its exit code (negative: killed by signal)."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not exit within {timeout}s") from None

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def stdout(self):
        return self._out.read_text(errors="replace") if self._out else ""

    def stderr(self):
        return self._err.read_text(errors="replace") if self._err else ""

    def stop_program(self):
        if self.proc is not None:
            processes.stop_group(self.proc, _STOP_TIMEOUT)

    # -- windows ----------------------------------------------------------------------------
    def main_window(self, timeout=10):
        """The program's own top-level window (mapped or not), waiting up to `timeout` s."""
        return self.x.wait_main_window(pid=self.pid, timeout=timeout)

    def windows(self, viewable_only=False):
        return self.x.top_level_windows(self.pid, viewable_only)

    def dialogs(self):
        """The program's viewable dialog windows."""
        return self.x.dialogs(self.pid)

    def screenshot(self, name):
        """Saves a screenshot of the whole screen into the artifacts folder; returns its path."""
        path = pathlib.Path(name)
        if not path.is_absolute():
            path = self.artifacts / path
        return self.x.screenshot(path)

    def __getattr__(self, name):
        # The window helpers (is_viewable, wm_state, window_title, click, key, ...) live on
        # the X object; offer them here too.
        x = self.__dict__.get("x")
        if x is not None and not name.startswith("_") and hasattr(x, name):
            return getattr(x, name)
        raise AttributeError(name)

    # -- teardown ---------------------------------------------------------------------------
    def close(self):
        errors = []
        self.stop_program()
        if self.x is not None:
            self.x.close()
            self.x = None
        for _, p in reversed(self._helpers):
            processes.stop_group(p, _STOP_TIMEOUT)
        self._helpers = []
        try:
            self.site.stop()
        except Exception as e:  # keep tearing down
            errors.append(e)
        left = processes.kill_descendants()
        if left:
            # Not a failure of the test, but worth a look: something escaped its group.
            (self.artifacts / "leftover-processes.txt").write_text(f"{left}\n")
        shutil.rmtree(self.dir, ignore_errors=True)
        if errors:
            raise errors[0]
