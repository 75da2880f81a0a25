"""Loads the test site server from tests/e2e/site/ (a plain folder: "site" is a stdlib name)."""

import importlib.util
import pathlib

_SERVER = pathlib.Path(__file__).resolve().parent.parent / "site" / "server.py"
_spec = importlib.util.spec_from_file_location("corvela_test_site", _SERVER)
server = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(server)

TestSite = server.TestSite
Route = server.Route
PAGES_DIR = server.PAGES_DIR
