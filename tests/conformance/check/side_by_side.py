"""Checks run side by side, their results taken in their own order whatever the order they end in,
so that the report reads the same on any number of cores."""

import sys
import traceback
from concurrent.futures import ThreadPoolExecutor


def in_order(check, items, workers: int):
    """(item, check(item)) for each item, in the items' order, each as soon as it and those
    before it have ended; a check that raised gives None, its trace on the error stream."""

    def guarded(item):
        try:
            return check(item)
        except Exception:  # a check's own fault is reported as a check that stopped
            traceback.print_exc(file=sys.stderr)
            return None

    with ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        futures = [(item, pool.submit(guarded, item)) for item in items]
        for item, future in futures:
            yield item, future.result()
