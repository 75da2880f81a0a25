#!/bin/sh
# Paired start-up benchmark of two corvela binaries (see README.md):
#   CORVELA_BENCH_BEFORE=... CORVELA_BENCH_AFTER=... bench/startup/run.sh [pytest arguments]
# Runs under the end-to-end harness's launcher, which gives it the private namespace, the
# local TLS site and Xvfb.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exec "$root/tests/e2e/harness/run.sh" "$here/startup_bench.py" -s "$@"
