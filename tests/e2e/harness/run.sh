#!/bin/sh
# Runs one end-to-end test file under pytest in its own mount, network and pid namespace:
#   tests/e2e/harness/run.sh tests/e2e/test_x.py [more pytest arguments]
# Everything the tests change (/etc/hosts, the CA bundle, loopback) stays inside it, and
# every process they start dies with it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
export PYTHONPATH="$(dirname "$here")${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONDONTWRITEBYTECODE=1
CORVELA_E2E_OUTER_MNTNS=$(readlink /proc/self/ns/mnt)
CORVELA_E2E_OUTER_NETNS=$(readlink /proc/self/ns/net)
export CORVELA_E2E_OUTER_MNTNS CORVELA_E2E_OUTER_NETNS
# Debian's python3, which has python3-xlib and pytest (not whatever python3 is first on PATH).
exec unshare --mount --net --pid --fork --kill-child --mount-proc --propagation private -- \
  /usr/bin/python3 -m pytest -p harness.plugin -p no:cacheprovider -x -q "$@"
