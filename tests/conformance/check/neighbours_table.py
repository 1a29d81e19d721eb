"""The neighbours table: languages close enough to be taken for each other, on text from
catalogues nothing else here reads (the neighbour catalogues, a folder per package), each
catalogue's text judged whole, by its first three lines and by its first line of three words or
more, into the languages of its neighbours that a route reaches and into its own. Right is the
language's own route, or as it is into its own language; the words only one of the neighbours
knows decide."""

import shutil
import time
from collections import Counter
from dataclasses import dataclass
from pathlib import Path

import catalogue_text
from files import cut, one_line, read
from languages import NEIGHBOUR_TARGETS, base_of, locales_of
from programs import Driver, Mode
from settings import Settings, cores
from side_by_side import in_order

_LENGTHS = ["whole", "three", "one"]


@dataclass
class Asked:
    """One text of a language's, from one package's catalogues, to be judged into a target."""

    language: str
    catalogue: str
    length: str
    target: str
    text: Path


def outcome_of(route: str, language: str, target: str, modes: dict[str, Mode]) -> str:
    if route == "as-is":
        return "right" if target == language else "copy"
    if route.startswith("fails:"):
        return "failure"
    judged = modes.get(route.split(" ", 1)[0])
    if judged and base_of(judged.source) == language and target != language:
        return "right"
    return "neighbour"


class NeighboursTable:
    def __init__(self, settings: Settings, driver: Driver) -> None:
        self.settings = settings
        self.driver = driver
        self.folder = settings.work / "neighbours"

    def run(self, unexpected: list[str]) -> Counter:
        """Judges the table, reports it, and gives its counts: texts by length, and by length and
        outcome."""
        started = time.monotonic()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        self.modes = self.driver.modes()
        catalogues = sorted((self.settings.work / "neighbour-catalogues").iterdir())
        print(f"Telling neighbours apart: {' '.join(NEIGHBOUR_TARGETS)}, on the text of "
              f"{len(catalogues)} other packages' catalogues, whole, three lines and one line")
        asked = []
        for _, texts in in_order(lambda language: self._texts(language, catalogues),
                                 NEIGHBOUR_TARGETS, cores()):
            asked += texts or []
        # As many drivers as cores, each with a share of the texts in turn: every driver loads
        # the analysers it needs once.
        parts = cores()
        shares = [asked[part::parts] for part in range(parts)]
        outcomes = [None] * len(asked)
        for part, judged in in_order(lambda part: self._judge(part, shares[part]), range(parts),
                                     parts):
            for index, outcome in enumerate(judged or []):
                outcomes[part + index * parts] = outcome
        count = Counter()
        for one, judged in zip(asked, outcomes):
            outcome, route = judged or ("broken", "the check stopped")
            count[one.length] += 1
            count[one.length, outcome] += 1
            if outcome == "right":
                continue
            print(f"{one.language:<4} {one.catalogue:<30} {one.length:<6} into {one.target:<4} "
                  f"{outcome:<10} {cut(route, 120)}")
            # A whole text has words enough that only one of the neighbours knows; three lines
            # or one may have none (dates, placeholders, codes), and are reported.
            if outcome == "broken" or one.length == "whole":
                unexpected.append(f"neighbours-{one.language}-{one.catalogue}-{one.length}-into-"
                                  f"{one.target}")
        print("Neighbours table (right / a neighbour's route / copy / failure):")
        for length in _LENGTHS:
            print(f"  {length:<5} {count[length]:>3} texts: {count[length, 'right']:>3} right, "
                  f"{count[length, 'neighbour']} neighbour, {count[length, 'copy']} copy, "
                  f"{count[length, 'failure']} failure")
        print(f"The neighbours table took {int(time.monotonic() - started)} s.")
        return count

    def _texts(self, language: str, catalogues: list[Path]) -> list[Asked]:
        """A language's texts from every neighbour catalogue that has them, each to be judged into
        each of its neighbours and into its own language."""
        asked = []
        for catalogue in catalogues:
            texts = catalogue_text.judging_texts(catalogue, locales_of(language),
                                                 self.settings.text_bytes)
            if not texts:
                continue
            prefix = self.folder / f"{language}.{catalogue.name}"
            for length in _LENGTHS:
                Path(f"{prefix}.{length}.txt").write_bytes(getattr(texts, length))
            for target in [*NEIGHBOUR_TARGETS[language], language]:
                asked += [Asked(language, catalogue.name, length, target,
                                Path(f"{prefix}.{length}.txt")) for length in _LENGTHS]
        return asked

    def _judge(self, part: int, share: list[Asked]) -> list[tuple[str, str]]:
        """The outcome and route of each of one driver's share of the texts."""
        if not share:
            return []
        prefix = self.folder / f"part-{part}"
        errors = Path(f"{prefix}.errors")
        routes = self.driver.routes([(one.target, one.text) for one in share],
                                    Path(f"{prefix}.routes"), errors)
        judged = []
        for index, one in enumerate(share):
            route = routes[index] if index < len(routes) else ""
            if route:
                judged.append((outcome_of(route, one.language, one.target, self.modes), route))
            else:
                judged.append(("broken", f"the driver gave nothing: {one_line(read(errors))}"))
        return judged
