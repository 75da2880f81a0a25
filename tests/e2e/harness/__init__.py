"""End-to-end test harness for the real Corvela binaries; see tests/e2e/README.md."""

from .namespace import HOSTS, OTHER_HOSTS, SERVICE_HOST, SIGN_IN_HOST, WATCHED_HOSTS, WWW_HOST
from .session import Session, binary
from .site import Route, TestSite
from .wait import wait_until
from .wire import AcceptCounter

__all__ = ["HOSTS", "OTHER_HOSTS", "SERVICE_HOST", "SIGN_IN_HOST", "WATCHED_HOSTS", "WWW_HOST",
           "AcceptCounter", "Session", "binary", "Route", "TestSite", "wait_until"]
