"""pytest plugin loaded by run.sh: sets up the namespace once per run and gives each test a
`session` fixture (see README.md)."""

import os
import pathlib
import re

import pytest

from . import namespace as ns_module
from .session import Session
from .wire import AcceptCounter

_namespace = None


def pytest_configure(config):
    config.addinivalue_line("markers", "window_manager: start openbox before the test runs")
    config.addinivalue_line("markers", "no_site: do not start the test site (offline start)")


def pytest_sessionstart(session):
    global _namespace
    _namespace = ns_module.prepare()


def pytest_sessionfinish(session, exitstatus):
    if _namespace is not None:
        _namespace.close()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    if report.when == "call":
        item.corvela_failed = report.failed


def _artifacts_root():
    # ctest sets CORVELA_E2E_ARTIFACTS to a folder in the build tree.
    return pathlib.Path(os.environ.get("CORVELA_E2E_ARTIFACTS") or "/tmp/corvela-e2e-artifacts")


@pytest.fixture
def namespace():
    """The run's namespace: .hosts, .authority (ca_cert, server_cert, server_key), .workdir."""
    return _namespace


@pytest.fixture
def wire():
    """Counts every TCP connection to the watched hosts (harness.WATCHED_HOSTS) on ports 80
    and 443 during the test."""
    counter = AcceptCounter()
    try:
        yield counter
    finally:
        counter.close()


@pytest.fixture
def session(request):
    """A fresh Session with the test site and Xvfb running (openbox too with
    @pytest.mark.window_manager); torn down after the test, screenshot kept on failure."""
    test_file = pathlib.Path(str(request.node.fspath)).stem
    name = re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.name)
    s = Session(_namespace, f"{test_file}-{name}", _artifacts_root() / test_file / name)
    try:
        if request.node.get_closest_marker("no_site") is None:
            s.site.start()
        s.start_x()
        if request.node.get_closest_marker("window_manager") is not None:
            s.start_window_manager()
        yield s
    finally:
        if getattr(request.node, "corvela_failed", False) and s.x is not None:
            try:
                s.screenshot("failure.png")
            except Exception:
                pass
        s.close()
