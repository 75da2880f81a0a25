"""Per-run network and mount namespace set-up.

The launcher (run.sh) starts pytest under `unshare --mount --net --pid`; this module then
changes only that private namespace: loopback addresses, /etc/hosts, the CA bundle and a
private X socket folder. It refuses to run anywhere else so the machine's /etc is never
touched.
"""

import os
import pathlib
import subprocess
import tempfile

from . import pki, wire

SERVICE_HOST = os.environ.get("CORVELA_SERVICE_HOST", "quorlen.com")
WWW_HOST = "www." + SERVICE_HOST
SIGN_IN_HOST = os.environ.get("CORVELA_SIGN_IN_HOST", "accounts.google.com")
# Sites that are not the service, for link, iframe and redirect cases.
OTHER_HOSTS = ["evil.test", "other.test", "cdn.other.test", "www.other.test",
               "sub." + SERVICE_HOST, SERVICE_HOST + ".evil.test"]
HOSTS = [SERVICE_HOST, WWW_HOST, SIGN_IN_HOST, *OTHER_HOSTS]
# Sites that must never be reached from the program's window. They resolve to the address
# of the connection counter (harness.wire), not to the test site: any connection to them,
# even one that sends nothing, is counted.
WATCHED_HOSTS = ["watched.test", SERVICE_HOST + ".watched.test", "app." + SERVICE_HOST]

SYSTEM_BUNDLE = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")
HOSTS_FILE = pathlib.Path("/etc/hosts")
X_SOCKET_DIR = pathlib.Path("/tmp/.X11-unix")

_COMMAND_TIMEOUT = 30


def _run(*args):
    subprocess.run(list(args), check=True, timeout=_COMMAND_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _ns(kind):
    return os.readlink(f"/proc/self/ns/{kind}")


def in_private_namespace():
    """True only inside the launcher's own mount and network namespaces."""
    outer_mnt = os.environ.get("CORVELA_E2E_OUTER_MNTNS")
    outer_net = os.environ.get("CORVELA_E2E_OUTER_NETNS")
    return bool(outer_mnt and outer_net) and _ns("mnt") != outer_mnt and _ns("net") != outer_net


class Namespace:
    """What `prepare` set up: the work folder (a tmpfs), the test CA and the host list."""

    def __init__(self, workdir, authority, hosts):
        self.workdir = workdir
        self.authority = authority
        self.hosts = hosts

    def close(self):
        # The namespace dies with the process; only the empty mount point is left to remove.
        subprocess.run(["umount", "-l", str(self.workdir)], timeout=_COMMAND_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.workdir.rmdir()
        except OSError:
            pass


def prepare(hosts=None):
    if not in_private_namespace():
        raise RuntimeError("end-to-end tests must run through tests/e2e/harness/run.sh "
                           "(own mount and network namespace); refusing to touch /etc")
    hosts = list(hosts or HOSTS)
    # With only 127.0.0.1 on loopback, glibc's address configuration ignores IPv4 loopback
    # and WebKit fails to resolve the mapped names; a second address fixes that.
    _run("ip", "link", "set", "lo", "up")
    _run("ip", "addr", "add", "127.0.0.2/8", "dev", "lo")

    # A tmpfs work folder: whatever happens to this process, its files vanish with the namespace.
    workdir = pathlib.Path(tempfile.mkdtemp(prefix="corvela-e2e-"))
    _run("mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", str(workdir))

    # X servers of parallel tests share the display number; each namespace gets its own
    # socket folder (the abstract socket is already per network namespace).
    X_SOCKET_DIR.mkdir(mode=0o1777, exist_ok=True)
    _run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", str(X_SOCKET_DIR))

    authority = pki.TestAuthority(workdir / "pki", hosts)

    hosts_file = workdir / "hosts"
    hosts_file.write_text("127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n"
                          + "".join(f"127.0.0.1\t{h}\n" for h in hosts)
                          + "".join(f"{wire.WATCHED_ADDRESS}\t{h}\n" for h in WATCHED_HOSTS))
    bundle = workdir / "ca-certificates.crt"
    bundle.write_bytes(authority.bundle_with(SYSTEM_BUNDLE))
    _run("mount", "--bind", str(hosts_file), str(HOSTS_FILE))
    _run("mount", "--bind", str(bundle), str(SYSTEM_BUNDLE))
    return Namespace(workdir, authority, hosts)
