"""The page-integration script, read back by the test site's own pages: the globals, the
root attributes and the style element per edition, scheme and host, and the context-menu
rule."""

import pytest

from harness import SERVICE_HOST, SIGN_IN_HOST, WWW_HOST, wait_until

OVERSCROLL = "html,body{overscroll-behavior:none}"

# (edition, page the start page sends the window to, branding object expected)
CASES = [
    ("desktop", f"https://{SERVICE_HOST}/echo?key=probe", False),
    ("desktop", f"https://{SIGN_IN_HOST}/echo?key=probe", False),
    ("institute", f"https://{SERVICE_HOST}/echo?key=probe", True),
    ("institute", f"https://{WWW_HOST}/echo?key=probe", False),
    ("institute", f"http://{SERVICE_HOST}/echo?key=probe", False),
    ("institute", f"https://{SIGN_IN_HOST}/echo?key=probe", False),
]


@pytest.mark.parametrize("edition, page, branded", CASES)
def test_globals_attributes_and_style_per_edition_scheme_and_host(session, edition, page,
                                                                   branded):
    session.site.redirect(SERVICE_HOST, "/login", page)
    session.start(edition)
    probe = session.site.wait_result("probe", 30)
    assert probe["location"] == page
    assert probe["desktop"] is True
    assert probe["dataDesktopApp"] == ""
    # Marked once, even though the root element did not exist yet when the script ran.
    assert probe["styles"] == [OVERSCROLL]
    if edition == "desktop":
        assert probe["institute"] == "undefined"
        assert probe["dataInstituteApp"] is None
    else:
        assert probe["institute"] is True
        assert probe["dataInstituteApp"] == ""
    if branded:
        assert probe["appType"] == "object"
        assert probe["appVersion"] == "0.1.2"
        assert probe["appFrozen"] is True
    else:
        assert probe["appType"] == "undefined"


def test_the_login_page_sees_the_desktop_edition(session):
    session.start("desktop")
    login = session.site.wait_result("login", 30)
    assert login["desktop"] is True and login["institute"] == "undefined"
    assert login["appType"] == "undefined"


def popup_menus(session):
    """Viewable override-redirect windows: the web engine's context menu is one."""
    found = []
    for child in session.x.root.query_tree().children:
        try:
            attrs = child.get_attributes()
        except Exception:  # gone meanwhile
            continue
        if attrs.override_redirect and attrs.map_state == 2:  # IsViewable
            found.append(child.id)
    return found


@pytest.mark.window_manager
def test_context_menu_only_in_text_fields(session):
    session.site.redirect(SERVICE_HOST, "/login", f"https://{SERVICE_HOST}/context-menu")
    session.start("desktop")
    results = session.site.wait_result("context-menu", 30)
    editable = ["input", "textarea", "editable", "inside-editable", "editable-empty"]
    for target, outcome in results.items():
        assert outcome["seenByPage"], target
        assert outcome["prevented"] == (target not in editable), target

    win = session.main_window(timeout=15)
    wait_until(lambda: session.is_viewable(win), 10, message="revealed")
    before = set(popup_menus(session))

    # One real right-click on plain text: the page's own listener runs, no menu opens.
    session.click_window(win, 0.5, 0.25, button=3)
    real = session.site.wait_result("real-contextmenu", 10)
    assert real == {"id": "plain", "prevented": True}
    assert set(popup_menus(session)) == before

    # In a text field the engine's own menu does open.
    session.site.clear_results()
    session.click_window(win, 0.5, 0.75, button=3)
    real = session.site.wait_result("real-contextmenu", 10)
    assert real == {"id": "field", "prevented": False}
    wait_until(lambda: set(popup_menus(session)) - before, 5, message="the text field's menu")
    session.key("Escape")


@pytest.mark.parametrize("edition", ["desktop", "institute"])
def test_object_prototype_is_left_unfrozen_for_pages_and_frames(session, edition):
    """This build leaves prototype freezing off: the page's first script and a frame of
    another site both find Object.prototype as the engine made it."""
    def page(key, extra=""):
        return ('<!doctype html><script src="/__site/report.js"></script>'
                f'<script>corvelaReport("{key}", Object.isFrozen(Object.prototype));</script>'
                + extra)

    session.site.route("evil.test", "/frozen-frame", body=page("frozen:frame"))
    session.site.route(SERVICE_HOST, "/login",
                       body=page("frozen:page", '<iframe src="https://evil.test/frozen-frame">'
                                                '</iframe>'))
    session.start(edition)
    assert session.site.wait_result("frozen:page", 30) is False
    assert session.site.wait_result("frozen:frame", 30) is False
