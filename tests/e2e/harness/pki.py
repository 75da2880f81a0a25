"""A throw-away certificate authority made with openssl for one test run.

Nothing here is committed: each run makes a fresh CA and one server certificate that
covers every host name of the test site.
"""

import pathlib
import subprocess

_OPENSSL_TIMEOUT = 60


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, timeout=_OPENSSL_TIMEOUT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class TestAuthority:
    """CA certificate + a server certificate (and key) for `names`, all PEM files in `folder`."""

    __test__ = False  # not a pytest test class

    def __init__(self, folder, names):
        self.folder = pathlib.Path(folder)
        self.folder.mkdir(parents=True, exist_ok=True)
        self.names = list(names)
        self.ca_cert = self.folder / "ca.pem"
        self.server_cert = self.folder / "server.pem"
        self.server_key = self.folder / "server.key"
        self._make()

    def _make(self):
        d = self.folder
        _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                 "-subj", "/CN=Corvela end-to-end test CA",
                 "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=d)
        _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", "server.key", "-out", "server.csr", "-subj", f"/CN={self.names[0]}",
                 cwd=d)
        sans = ",".join(f"DNS:{n}" for n in self.names) + ",IP:127.0.0.1"
        (d / "server.ext").write_text(
            "basicConstraints=CA:FALSE\n"
            "keyUsage=critical,digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\n"
            f"subjectAltName={sans}\n")
        _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext",
                 cwd=d)

    def bundle_with(self, system_bundle):
        """The system trust bundle followed by this CA, as bytes."""
        system = pathlib.Path(system_bundle).read_bytes()
        if system and not system.endswith(b"\n"):
            system += b"\n"
        return system + self.ca_cert.read_bytes()
