"""Ending what a test started: process groups first, then any descendant left over."""

import os
import signal
import subprocess
import time


def stop_group(proc, timeout):
    """SIGTERM to the process group of `proc` (started with start_new_session), SIGKILL
    after `timeout` seconds, and reap it."""
    if proc.poll() is None:
        _signal_group(proc.pid, signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            pass
    # Children (the web engine's processes) may outlive the leader; end the group either way.
    _signal_group(proc.pid, signal.SIGKILL)
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        pass


def _signal_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _children_map():
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # Fields after the parenthesised command name: state, ppid, ...
        rest = stat[stat.rfind(")") + 2:].split()
        if rest[0] == "Z":
            continue
        children.setdefault(int(rest[1]), []).append(int(entry))
    return children


def descendants(pid=None):
    pid = os.getpid() if pid is None else pid
    children, out, todo = _children_map(), [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def kill_descendants():
    """SIGKILLs every live descendant of this process and reaps what it can; returns the
    pids it found (in the launcher's pid namespace, orphans are descendants too)."""
    found = descendants()
    for pid in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 5
    while found and time.monotonic() < deadline and descendants():
        time.sleep(0.05)
    _reap()
    return found


def _reap():
    try:
        while True:
            pid, _ = os.waitpid(-1, os.WNOHANG)
            if pid == 0:
                break
    except ChildProcessError:
        pass
