"""How the whole check came out: the modes' outcomes, the rows judged right, and the name of
everything unexpected, for the last lines of the report and its exit status."""

import json
import sys
from collections import Counter
from pathlib import Path

from mode_check import Outcome


class Tally:
    def __init__(self) -> None:
        self.modes = 0
        self.outcomes = Counter()
        self.rows = 0
        self.judged = 0
        self.unexpected: list[str] = []
        # Each table's counts: texts by length, and by length and outcome.
        self.tables: dict[str, Counter] = {}

    def add_mode(self, pair: str, outcome: Outcome) -> None:
        self.modes += 1
        self.outcomes[outcome] += 1
        if outcome == Outcome.UNEXPECTED:
            self.unexpected.append(pair)

    def add_row(self, name: str, right: bool) -> None:
        self.rows += 1
        if right:
            self.judged += 1
        else:
            self.unexpected.append(f"judge-{name}")

    def report(self, texts: Path, results: Path) -> int:
        """The summary, and the exit status: 1 where anything was unexpected."""
        print(f"{self.modes} modes: {self.outcomes[Outcome.EQUAL]} equal to apertium -u byte for "
              f"byte, {self.outcomes[Outcome.IN_LAYOUT]} equal to it in the input's layout, "
              f"{self.outcomes[Outcome.EXPECTED_FAILURE]} failed as expected where Debian's mode "
              f"is broken; {self.judged} texts judged right; {len(self.unexpected)} unexpected.")
        if not self.unexpected:
            return 0
        print(f"Unexpected outcomes: {' '.join(self.unexpected)} (texts in {texts}, outputs in "
              f"{results})", file=sys.stderr)
        return 1

    def save(self, path: Path) -> None:
        """The figures, for a script that draws them (scripts/draw-figures)."""
        tables = {}
        for name, count in self.tables.items():
            table = tables[name] = {}
            for key, n in count.items():
                length, outcome = key if isinstance(key, tuple) else (key, "texts")
                table.setdefault(length, {})[outcome] = n
        path.write_text(json.dumps({
            "modes": {outcome.value: self.outcomes[outcome] for outcome in Outcome},
            "rows": {"texts": self.rows, "right": self.judged},
            "tables": tables,
            "unexpected": len(self.unexpected),
        }, indent=2) + "\n")
