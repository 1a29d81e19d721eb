"""One mode held against apertium -u on its source language's text. The two must give the same
bytes, or the same once apertium -u's output is given the input's layout as the engine gives it;
where Debian's mode is broken and apertium -u gives nothing for a text with words, or loses lines,
the engine must fail with a message instead."""

import enum
from dataclasses import dataclass
from pathlib import Path

from files import first_difference, first_line, lines_of, one_line, read, shown_line
from mode_texts import ModeTexts
from programs import Apertium, Driver


class Outcome(enum.Enum):
    EQUAL = "equal"
    IN_LAYOUT = "in-layout"
    EXPECTED_FAILURE = "expected failure"
    UNEXPECTED = "unexpected"


@dataclass
class ModeResult:
    line: str
    outcome: Outcome


@dataclass
class ModeCheck:
    """What the check runs (the driver, apertium -u), the texts, and where outputs go."""

    driver: Driver
    apertium: Apertium
    texts: ModeTexts
    results: Path

    def check(self, pair: str) -> ModeResult:
        source = pair.split("-", 1)[0]
        text = self.texts.text(source)
        origin = self.texts.origin(source)
        if not read(text):
            return ModeResult(f"{pair:<28} NO TEXT: no catalogue in {origin}", Outcome.UNEXPECTED)
        return _Translations(self, pair, text, origin).judged()


class _Translations:
    """A mode's text through both, and what their outputs say."""

    def __init__(self, check: ModeCheck, pair: str, text: Path, origin: str) -> None:
        self.check = check
        self.pair = pair
        self.text = text
        self.input = read(text)
        self.about = f"(text: {origin}, {len(self.input)} bytes)"
        results = check.results / pair
        self.reference_file = Path(f"{results}.apertium")
        self.program_file = Path(f"{results}.program")
        self.errors_file = Path(f"{results}.errors")
        self.in_layout_file = Path(f"{results}.apertium-in-layout")
        # The two side by side: each keeps about one core busy.
        apertium = check.apertium.start(pair, text, self.reference_file)
        self.status = check.driver.translate(pair, text, self.program_file, self.errors_file)
        self.apertium_status = apertium.wait()
        self.reference = read(self.reference_file)
        self.program = read(self.program_file)
        self.errors = read(self.errors_file)

    def judged(self) -> ModeResult:
        if not self.reference or lines_of(self.reference) != lines_of(self.input):
            return self._where_apertium_is_broken()
        if self.apertium_status != 0:
            said = one_line(read(Path(f"{self.reference_file}-errors")))
            return self._unexpected(f"APERTIUM FAILED (exit {self.apertium_status}) but wrote a "
                                    f"translation: {said}")
        if self.status != 0:
            return self._unexpected(f"FAILED (exit {self.status}) where apertium -u translated: "
                                    f"{one_line(self.errors)} {self.about}")
        if self.program == self.reference:
            return ModeResult(f"{self.pair:<28} equal {self.about}", Outcome.EQUAL)
        return self._in_layout()

    def _where_apertium_is_broken(self) -> ModeResult:
        """Debian's mode is broken: apertium -u says nothing for a text with words, or loses
        lines, which Apertium always keeps."""
        broken = "apertium -u gave nothing"
        if self.reference:
            broken = (f"apertium -u gave {lines_of(self.reference)} lines for "
                      f"{lines_of(self.input)}")
        if self.status == 1 and self.errors:
            return ModeResult(f"{self.pair:<28} failed as expected ({broken}): "
                              f"{one_line(self.errors)}", Outcome.EXPECTED_FAILURE)
        if self.status == 0:
            return self._unexpected(f"CLAIMED SUCCESS where {broken}; its line 1: "
                                    f"“{shown_line(self.program, 1)}”")
        return self._unexpected(f"FAILED (exit {self.status}) where {broken}: "
                                f"{one_line(self.errors)}")

    def _in_layout(self) -> ModeResult:
        """The engine gives Apertium's words in the input's layout: each line keeps its own
        indentation and trailing blanks, and a blank run where Apertium dropped a word is one
        blank. The same rule, on apertium -u's output, is the reference for the rest."""
        self.check.driver.line_edges(self.text, self.reference_file, self.in_layout_file)
        in_layout = read(self.in_layout_file)
        if in_layout == self.program:
            difference = first_difference(self.reference, "apertium -u", self.program)
            return ModeResult(f"{self.pair:<28} equal in the input's layout, first at "
                              f"{difference} {self.about}", Outcome.IN_LAYOUT)
        notes = ""
        if lines_of(self.program) != lines_of(self.input):
            notes += (f"; the program gave {lines_of(self.program)} lines and apertium -u "
                      f"{lines_of(self.reference)} for {lines_of(self.input)}")
        again = Path(f"{self.reference_file}-again")
        self.check.apertium.translate(self.pair, self.text, again)
        if read(again) != self.reference:
            notes += "; apertium -u gives other bytes on a second run"
        said = read(Path(f"{self.reference_file}-errors"))
        if said:
            notes += f"; apertium -u said: {first_line(said)}"
        difference = first_difference(in_layout, "apertium -u in the input's layout", self.program)
        return self._unexpected(f"DIFFERS at {difference}{notes} {self.about}")

    def _unexpected(self, what: str) -> ModeResult:
        return ModeResult(f"{self.pair:<28} {what}", Outcome.UNEXPECTED)
