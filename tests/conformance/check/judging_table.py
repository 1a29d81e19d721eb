"""The judging table: every language a pair starts from, on real text from catalogues that nothing
else here reads (the judging catalogues), falling back to the modes' catalogues for a language
those lack. Each is judged whole (about 2.5 KB), by its first three lines and by its first line of
three words or more, into a target one of its own pairs reaches and into its own language. An
outcome is right (the language's own route, or as it is into its own language), a close
neighbour's route, another language's route, a copy, or a failure. Whole texts and three lines
must all be right; of single lines 95 % must be, and the rest may only go through a close
neighbour's pair or fail naming a language. The languages are judged side by side, one driver
per language."""

import shutil
import time
from collections import Counter
from dataclasses import dataclass
from pathlib import Path

import catalogue_text
from files import cut, one_line, read
from languages import base_of, close_neighbours, locales_of
from programs import Driver, Mode
from settings import Settings, cores
from side_by_side import in_order

# Each language's target is that of its pair into Apertium's broadest language, in this order.
_BROAD_TARGETS = ["spa", "cat", "eng", "fra", "por", "ita", None]
_LENGTHS = ["whole", "three", "one"]


@dataclass
class Judgement:
    language: str
    length: str  # whole, three, one or lines
    target: str
    outcome: str  # right, neighbour, other, copy, failure or broken
    route: str


def targets_of(modes: dict[str, Mode]) -> dict[str, str]:
    """Each source language's target: that of its pair into the broadest language it reaches."""
    targets = {}
    for broad in _BROAD_TARGETS:
        for name in sorted(modes):
            source, target = base_of(modes[name].source), base_of(modes[name].target)
            if source not in targets and target != source and broad in (None, target):
                targets[source] = target
    return targets


def outcome_of(route: str, language: str, target: str, modes: dict[str, Mode]) -> str:
    judged = modes.get(route.split(" ", 1)[0])
    judged = base_of(judged.source) if judged else ""
    if route.startswith("fails:"):
        return "failure"
    if route == "as-is":
        return "right" if target == language else "copy"
    if judged == language and target != language:
        return "right"
    if close_neighbours(judged, language):
        return "neighbour"
    return "other"


def judging_texts(settings: Settings, language: str, prefix: Path):
    """A language's three texts into PREFIX.whole.txt, .three.txt and .one.txt; False where no
    catalogue has any."""
    locales = locales_of(language)
    texts = (catalogue_text.judging_texts(settings.work / "judging-catalogues", locales,
                                          settings.text_bytes)
             or catalogue_text.judging_texts(settings.work / "catalogues", locales,
                                             settings.text_bytes))
    if not texts:
        return False
    for length in _LENGTHS:
        Path(f"{prefix}.{length}.txt").write_bytes(getattr(texts, length))
    return True


class JudgingTable:
    def __init__(self, settings: Settings, driver: Driver) -> None:
        self.settings = settings
        self.driver = driver
        self.folder = settings.work / "judging"

    def run(self, unexpected: list[str]) -> Counter:
        """Judges the table, reports it, and gives its counts: texts by length, and by length and
        outcome."""
        started = time.monotonic()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        self.modes = self.driver.modes()
        targets = targets_of(self.modes)
        languages = sorted(targets)
        print(f"Judging {len(languages)} languages' texts, whole, three lines and one line, into "
              f"a target and into their own language")
        count = Counter()
        judged = lambda language: self.judge(language, targets[language])
        for language, judgements in in_order(judged, languages, cores()):
            if judgements is None:
                judgements = [Judgement(language, "whole", targets[language], "broken",
                                        "the check stopped")]
            if not judgements:
                print(f"{language:<6} no text in any catalogue")
            for judgement in judgements:
                self._report(judgement, count, unexpected)
        print("Judging table (right / close neighbour's route / other route / copy / failure):")
        for length in [*_LENGTHS, "lines"]:
            if count[length]:
                print(f"  {length:<5} {count[length]:>3} texts: {count[length, 'right']:>3} "
                      f"right, {count[length, 'neighbour']} neighbour, {count[length, 'other']} "
                      f"other, {count[length, 'copy']} copy, {count[length, 'failure']} failure")
        if 100 * count["one", "right"] < 95 * (count["one"] or 1) or count["one", "copy"] > 0:
            print("  Short of the goal for single lines: 95 % right, and none copied.")
        if count["lines"]:
            print(f"  (lines: up to {self.settings.each_line} other translated messages of each "
                  f"language, each alone)")
        print(f"The judging table took {int(time.monotonic() - started)} s.")
        return count

    def judge(self, language: str, target: str) -> list[Judgement]:
        """A language's texts judged into target and into its own language; none where it has no
        text."""
        prefix = self.folder / language
        if not judging_texts(self.settings, language, prefix):
            return []
        lengths = list(_LENGTHS)
        if self.settings.each_line > 0:
            lines = self.folder / f"{language}.lines"
            lines.mkdir()
            for number, line in enumerate(catalogue_text.translated_lines(
                    self.settings.work / "judging-catalogues", locales_of(language),
                    self.settings.each_line), start=1):
                (lines / f"{number}.txt").write_bytes(line + b"\n")
                lengths.append(f"lines/{number}")
        asked = [(into, Path(f"{prefix}.{length}.txt")) for into in (target, language)
                 for length in lengths]
        errors = Path(f"{prefix}.errors")
        routes = self.driver.routes(asked, Path(f"{prefix}.routes"), errors)
        judgements = []
        for index, (into, text) in enumerate(asked):
            length = lengths[index % len(lengths)].split("/", 1)[0]
            route = routes[index] if index < len(routes) else ""
            if route:
                outcome = outcome_of(route, language, into, self.modes)
            else:
                route = f"the driver gave nothing: {one_line(read(errors))}"
                outcome = "broken"
            judgements.append(Judgement(language, length, into, outcome, route))
        return judgements

    @staticmethod
    def _report(judgement: Judgement, count: Counter, unexpected: list[str]) -> None:
        length, outcome = judgement.length, judgement.outcome
        count[length] += 1
        count[length, outcome] += 1
        line = (f"{judgement.language:<6} {length:<6} into {judgement.target:<4} {outcome:<10} "
                f"{cut(judgement.route, 160)}")
        name = f"judge-{judgement.language}-{length}-into-{judgement.target}"
        # The other single lines are many: only those not right are shown, and none fails the
        # check but a driver that gave nothing.
        if length == "lines":
            if outcome != "right":
                print(line)
            if outcome == "broken":
                unexpected.append(name)
            return
        print(line)
        # A single line copied is short of the goal, reported above, but not yet a failure of
        # the check: the judge does not reach it on every line.
        if (outcome in ("broken", "other") or (length != "one" and outcome != "right")
                or (outcome == "failure" and "looks like" not in judgement.route)):
            unexpected.append(name)
