"""The page-command bridge of the real program: the access check's refusals, the branding
object's promises, a cross-origin frame, and the page's alert and confirm."""

import time

import pytest

from harness import SERVICE_HOST, WWW_HOST


def refused(command):
    return {"resolved": False, "error": f"Command {command} not allowed by ACL"}


def test_desktop_edition_refuses_both_branding_commands(session):
    session.site.redirect(SERVICE_HOST, "/login", f"https://{SERVICE_HOST}/bridge-calls")
    session.start("desktop")
    calls = session.site.wait_result("bridge-calls", 30)
    assert calls["bridge"] == "object"
    assert calls["icon"] == refused("set_app_icon")
    assert calls["title"] == refused("set_app_title")
    assert calls["dialog"] == refused("plugin:dialog|message")
    assert calls["setIcon"] is None and calls["setTitle"] is None  # no branding object


def test_institute_edition_lets_the_service_page_brand_and_refuses_other_hosts(session):
    session.site.redirect(SERVICE_HOST, "/login", f"https://{SERVICE_HOST}/bridge-calls")
    session.start("institute")
    calls = session.site.wait_result("bridge-calls", 30)
    assert calls["icon"] == {"resolved": True, "value": None}
    assert calls["title"] == {"resolved": True, "value": None}
    assert calls["dialog"] == refused("plugin:dialog|message")
    # The page object's promises resolve with nothing, whatever the argument.
    assert calls["setIcon"] == {"resolved": True, "value": "undefined"}
    assert calls["setTitle"] == {"resolved": True, "value": "undefined"}


def test_institute_grant_does_not_reach_the_www_host(session):
    session.site.redirect(SERVICE_HOST, "/login", f"https://{WWW_HOST}/bridge-calls")
    session.start("institute")
    calls = session.site.wait_result("bridge-calls", 30)
    assert calls["icon"] == refused("set_app_icon")
    assert calls["title"] == refused("set_app_title")


@pytest.mark.parametrize("edition", ["desktop", "institute"])
def test_a_cross_origin_frame_cannot_invoke_anything(session, edition):
    # In the institute edition the top page may brand the window, so a frame that got
    # through would act with the top page's grant.
    session.site.redirect(SERVICE_HOST, "/login", f"https://{SERVICE_HOST}/frame-host")
    session.start(edition)
    attempt = session.site.wait_result("frame-attempt", 30)
    assert attempt["ownBridge"] == "undefined"
    assert attempt["parentBridge"] == "blocked"
    for tried in ("forged", "keyless"):
        reply = attempt[tried]
        # The engine's handler answers, but the shell refuses the message outright.
        assert reply["resolved"] is True, reply
        assert '"ok":false' in reply["value"], reply
        assert "refused" in reply["value"], reply


@pytest.mark.window_manager
def test_alert_shows_nothing_and_confirm_answers_no(session):
    session.site.redirect(SERVICE_HOST, "/login", f"https://{SERVICE_HOST}/dialogs")
    session.start("desktop")
    answers = session.site.wait_result("dialogs", 30)
    assert answers == {"confirm": False, "type": "boolean", "chosen": "nothing"}
    win = session.main_window(timeout=15)
    time.sleep(2)
    assert session.dialogs() == []
    assert session.windows(viewable_only=True) == [win]


@pytest.mark.parametrize("edition", ["desktop", "institute"])
def test_a_popup_window_has_no_bridge_of_its_own(session, edition):
    # Popups are the engine's own windows: calls from one would be taken for the main
    # window's page, so they get no bridge.
    session.site.redirect(SERVICE_HOST, "/login", f"https://{SERVICE_HOST}/popup-opener")
    session.start(edition)
    attempt = session.site.wait_result("popup-attempt", 30)
    assert attempt["opener"] is True
    assert attempt["bridge"] == "undefined"
    assert attempt["call"] is None
