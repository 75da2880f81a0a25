import time


def wait_until(predicate, timeout, interval=0.1, message=None):
    """Polls `predicate` until it returns something truthy, and returns that value.
    Raises AssertionError after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout}s: {message or predicate}")
        time.sleep(interval)
