"""Microphone and camera for the service's https pages only, on the real program.

The program pre-grants both to the service's two https origins, so the engine answers the
page's permission queries there as granted; elsewhere the engine keeps its own answer
("prompt"). Like the permission requests, the answer follows the page the window shows:
a frame of another site inside a service page is answered as the service page.

A real microphone request needs a capture device: a sound server with a silent source
gives the session one. (No such stand-in exists for a camera here.)"""

import shutil
import urllib.parse

import pytest

from harness import SERVICE_HOST, SIGN_IN_HOST, WWW_HOST, wait_until


def probe(host, **params):
    query = urllib.parse.urlencode(params)
    return f"https://{host}/media-probe" + (f"?{query}" if query else "")


def states(page):
    return page["microphone"], page["camera"]


def start_through_the_probe_chain(session):
    """Starts the program on the service's probe, which moves on to the www and sign-in ones."""
    chain = probe(SIGN_IN_HOST)
    chain = probe(WWW_HOST, next=chain)
    session.site.redirect(SERVICE_HOST, "/login", probe(SERVICE_HOST, next=chain))
    session.start("desktop")


def test_permission_states_are_granted_on_the_service_origins_only(session):
    start_through_the_probe_chain(session)

    for host in (SERVICE_HOST, WWW_HOST):
        page = session.site.wait_result(f"media:{host}", 40)
        assert states(page) == ("granted", "granted"), (host, page)
    sign_in = session.site.wait_result(f"media:{SIGN_IN_HOST}", 40)
    assert states(sign_in) == ("prompt", "prompt"), sign_in


def test_frames_of_other_sites_follow_the_page_that_holds_them(session):
    def framed_page(key, then=None):
        move_on = f'setTimeout(function () {{ location.href = "{then}"; }}, 4000);' if then else ""
        return f"""<!doctype html>
<iframe allow="microphone; camera" src="{probe('evil.test', key=key)}"></iframe>
<script>{move_on}</script>"""

    session.site.route(SIGN_IN_HOST, "/framed-media", body=framed_page("media:in-sign-in"))
    session.site.route(SERVICE_HOST, "/framed-media", body=framed_page(
        "media:in-service", then=f"https://{SIGN_IN_HOST}/framed-media"))
    session.site.redirect(SERVICE_HOST, "/login", "/framed-media")
    session.start("desktop")

    in_service = session.site.wait_result("media:in-service", 40)
    assert in_service["inFrame"] is True
    assert states(in_service) == ("granted", "granted"), in_service
    in_sign_in = session.site.wait_result("media:in-sign-in", 40)
    assert states(in_sign_in) == ("prompt", "prompt"), in_sign_in


@pytest.fixture
def microphone(session):
    """A sound server for the session with one silent input device."""
    if not shutil.which("pulseaudio"):
        pytest.skip("pulseaudio is not installed (scripts/setup.sh installs it)")
    session._spawn_helper("pulseaudio", [
        "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
        "-L", "module-native-protocol-unix", "-L", "module-null-source source_name=test_mic"])
    socket = session.runtime_dir / "pulse" / "native"
    wait_until(lambda: socket.exists(), 15, message="the sound server")


def test_microphone_requests_succeed_on_service_pages_without_asking(session, microphone):
    start_through_the_probe_chain(session)

    for host in (SERVICE_HOST, WWW_HOST):
        page = session.site.wait_result(f"media:{host}", 40)
        assert page["getUserMedia"] == "granted with 1 audio track(s)", (host, page)
    # Elsewhere the request is left to the engine, which refuses it without a prompt.
    sign_in = session.site.wait_result(f"media:{SIGN_IN_HOST}", 40)
    assert sign_in["getUserMedia"] == "NotAllowedError", sign_in
    assert session.dialogs() == []
