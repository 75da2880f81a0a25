"""Start-up time of two builds of the desktop program, measured in pairs.

Run through run.sh next to this file (see README.md): it needs the end-to-end harness's
private namespace, local TLS site and Xvfb. For each pair the two binaries start one after
the other, in alternating order, each in a fresh session (new home and data folders, new
X server, new site), so both pay the same cold-start costs. A run is timed from just
before the process is spawned until the login page's "login" report reaches the site;
the arrival of the page request itself is recorded too, to tell the program's own
start-up apart from the page load.

Environment:
  CORVELA_BENCH_BEFORE, CORVELA_BENCH_AFTER  the two `corvela` binaries (required)
  CORVELA_BENCH_RUNS     pairs to measure (default 20)
  CORVELA_BENCH_WARMUP   unmeasured pairs first, to fill the file cache (default 1)
  CORVELA_BENCH_OUT      where to write the results as JSON (default: the artefacts folder)
"""

import json
import math
import os
import pathlib
import statistics
import threading
import time

from harness import SERVICE_HOST, Session
from harness.site import PAGES_DIR

_LOGIN_PAGE = (pathlib.Path(PAGES_DIR) / SERVICE_HOST / "login.html").read_bytes()
_RUN_TIMEOUT = 60


def _binaries():
    out = {}
    for label, var in (("before", "CORVELA_BENCH_BEFORE"), ("after", "CORVELA_BENCH_AFTER")):
        path = os.environ.get(var)
        if not path or not os.access(path, os.X_OK):
            raise RuntimeError(f"{var} must name an executable corvela binary (got {path!r})")
        out[label] = os.path.abspath(path)
    return out


def _artifacts_root():
    root = os.environ.get("CORVELA_E2E_ARTIFACTS") or "/tmp/corvela-e2e-artifacts"
    return pathlib.Path(root) / "startup_bench"


def _one_run(namespace, label, path, tag):
    """Starts `path` in a fresh session; returns (seconds to the page request, seconds to
    the "login" report), or None when the page did not report within the timeout."""
    session = Session(namespace, f"startup-{tag}-{label}", _artifacts_root() / f"{tag}-{label}")
    try:
        requested = []
        lock = threading.Lock()

        def note_request(request):
            with lock:
                requested.append(time.monotonic())
            return None  # serve the route's body: the usual login page

        session.site.route(SERVICE_HOST, "/login", body=_LOGIN_PAGE, handler=note_request)
        session.site.start()
        session.start_x()
        started = time.monotonic()
        session.start(path)
        try:
            session.site.wait_result("login", _RUN_TIMEOUT)
        except AssertionError:
            return None
        loaded = time.monotonic()
        with lock:
            first_request = requested[0] if requested else loaded
        return first_request - started, loaded - started
    finally:
        session.close()


def _quartiles(values):
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def _median_interval(values, confidence=0.95):
    """Distribution-free interval for the median from order statistics (sign-test based):
    the widest k with P(Binomial(n, 1/2) < k) <= (1 - confidence) / 2."""
    n = len(values)
    s = sorted(values)
    tail, k, cum = (1 - confidence) / 2, 0, 0.0
    while k < n:
        cum_next = cum + math.comb(n, k) / 2**n
        if cum_next > tail:
            break
        cum, k = cum_next, k + 1
    if k == 0:
        return None  # too few pairs for this confidence
    return s[k - 1], s[n - k]


def _summary(results, failures):
    rows = {}
    for label in ("before", "after"):
        load = [r[label][1] for r in results if r.get(label)]
        req = [r[label][0] for r in results if r.get(label)]
        q1, med, q3 = _quartiles(load) if load else (math.nan,) * 3
        rows[label] = {"n": len(load), "failed": failures[label], "median": med, "q1": q1,
                       "q3": q3, "iqr": q3 - q1, "request_median": statistics.median(req)
                       if req else math.nan}
    diffs = [r["after"][1] - r["before"][1] for r in results if r.get("after") and r.get("before")]
    req_diffs = [r["after"][0] - r["before"][0] for r in results
                 if r.get("after") and r.get("before")]
    paired = {"n": len(diffs), "after_slower": sum(d > 0 for d in diffs)}
    if diffs:
        q1, med, q3 = _quartiles(diffs)
        paired.update(median=med, q1=q1, q3=q3, request_median=statistics.median(req_diffs),
                      interval95=_median_interval(diffs))
    return rows, paired


def _ms(seconds):
    return f"{seconds * 1000:.0f}"


def _report(rows, paired, binaries, runs):
    ms = _ms
    lines = [f"pairs: {runs}, before = {binaries['before']}, after = {binaries['after']}", "",
             "| binary | runs ok | failed | median to login report (ms) | IQR (ms) | Q1-Q3 (ms) "
             "| median to page request (ms) |",
             "|---|---|---|---|---|---|---|"]
    for label in ("before", "after"):
        r = rows[label]
        lines.append(f"| {label} | {r['n']} | {r['failed']} | {ms(r['median'])} | {ms(r['iqr'])} "
                     f"| {ms(r['q1'])}-{ms(r['q3'])} | {ms(r['request_median'])} |")
    if paired["n"]:
        iv = paired["interval95"]
        iv_text = f"{ms(iv[0])} to {ms(iv[1])}" if iv else "n/a (too few pairs)"
        lines += ["",
                  f"paired (after - before), {paired['n']} pairs: median {ms(paired['median'])} ms, "
                  f"IQR {ms(paired['q1'])} to {ms(paired['q3'])} ms, 95% interval of the median "
                  f"{iv_text} ms; after slower in {paired['after_slower']} of {paired['n']}; "
                  f"page request median difference {ms(paired['request_median'])} ms"]
        if iv:
            verdict = ("within noise (the interval holds 0)" if iv[0] <= 0 <= iv[1] else
                       "BEYOND noise (the interval excludes 0)")
            lines.append(f"verdict: {verdict}")
    return "\n".join(lines)


def test_startup_before_after(namespace):
    binaries = _binaries()
    runs = int(os.environ.get("CORVELA_BENCH_RUNS", "20"))
    warmup = int(os.environ.get("CORVELA_BENCH_WARMUP", "1"))
    failures = {"before": 0, "after": 0}
    results = []
    for i in range(-warmup, runs):
        # Alternate which binary goes first, so neither always follows the other's teardown.
        order = ("before", "after") if i % 2 == 0 else ("after", "before")
        tag = f"warmup{-i}" if i < 0 else f"{i + 1:02d}"
        pair = {}
        for label in order:
            pair[label] = _one_run(namespace, label, binaries[label], tag)
            if i >= 0 and pair[label] is None:
                failures[label] += 1
        if i < 0:
            continue
        results.append(pair)
        cells = "  ".join(f"{label} {pair[label][1] * 1000:7.0f} ms" if pair[label] else
                          f"{label}  failed" for label in order)
        print(f"pair {i + 1:2d}: {cells}", flush=True)

    rows, paired = _summary(results, failures)
    text = _report(rows, paired, binaries, runs)
    print("\n" + text, flush=True)
    out = pathlib.Path(os.environ.get("CORVELA_BENCH_OUT") or _artifacts_root() / "results.json")
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_text(json.dumps({"binaries": binaries, "pairs": results, "summary": rows,
                               "paired": paired, "report": text}, indent=1) + "\n")
    print(f"results: {out}", flush=True)
    assert paired["n"] > 0, "no pair completed; see the program logs in the artefacts folder"
