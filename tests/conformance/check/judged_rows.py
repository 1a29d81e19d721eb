"""Judging a text's language with every pair installed, on texts chosen for what they show: each
row is a text (typed, or a language's catalogue text), a target, and what must happen: the
route's modes, whose apertium -u output in the input's layout the program must give; "as-is";
or "fails:" and words of the message. Where a text is as much one language as another, "|"
separates the routes either may take."""

import shutil
from dataclasses import dataclass
from pathlib import Path

from files import one_line, read, shown_line
from mode_texts import ModeTexts
from programs import Apertium, Driver


@dataclass
class Row:
    name: str
    text: str  # the text itself, or "catalogue:CODE" for a language's catalogue text
    target: str
    expected: str

    @property
    def catalogue(self) -> str | None:
        return self.text.removeprefix("catalogue:") if self.text.startswith("catalogue:") else None


ROWS = [
    Row("grazie-mille", "Grazie mille.", "en", "ita-spa spa-eng"),
    Row("takk-for-hjelpen", "Takk for hjelpen.", "da", "nob-dan"),
    # Catalan and Occitan alike; the detector knows only Catalan, and names neither.
    Row("bon-dia", "Bon dia", "es", "cat-spa|oc-es"),
    Row("galician-into-catalan", "Requírese un rol correcto", "ca", "gl-es spa-cat"),
    Row("portuguese", "A casa é muito bonita.", "es", "pt-es"),
    Row("french-lines", "Paquets virtuels simples :\nLégende de tableau accessible", "en",
        "fr-es spa-eng"),
    Row("ok", "OK", "en", "as-is"),
    Row("lorem-ipsum", "Lorem ipsum dolor sit amet, consectetur adipiscing elit.", "en", "as-is"),
    Row("occitan-into-catalan", "catalogue:oc", "ca", "oc-ca"),
    Row("breton-into-french", "catalogue:br", "fr", "br-fr"),
    Row("malay-into-indonesian", "catalogue:zlm", "id", "zlm-ind"),
    Row("serbo-croatian", "catalogue:hbs", "en", "hbs-eng"),
    Row("german-into-english", "Die Katze ist schwarz und das Haus ist sehr groß.", "en",
        "fails:looks like German"),
]


@dataclass
class RowResult:
    line: str
    right: bool


@dataclass
class RowCheck:
    """What the check runs (the driver, apertium -u), the texts, and where outputs go."""

    driver: Driver
    apertium: Apertium
    texts: ModeTexts
    results: Path

    def prepare(self, row: Row) -> None:
        """A catalogue's text is made before the rows run side by side."""
        if row.catalogue:
            self.texts.make(row.catalogue)

    def check(self, row: Row) -> RowResult:
        text = self.results / f"judge-{row.name}.txt"
        output = self.results / f"judge-{row.name}.out"
        errors = Path(f"{output}-errors")
        if row.catalogue:
            shutil.copyfile(self.texts.text(row.catalogue), text)
        else:
            text.write_text(row.text + "\n", encoding="utf-8")
        output.unlink(missing_ok=True)
        status = self.driver.judge(row.target, text, output, errors)
        if row.expected.startswith("fails:"):
            named = row.expected.removeprefix("fails:")
            if status == 1 and named.encode() in read(errors):
                return RowResult(f"{row.name:<28} judged: fails naming {named}", True)
        elif status == 0:
            for route in row.expected.split("|"):
                if read(self._reference(route, text, output)) == read(output):
                    return RowResult(f"{row.name:<28} judged: {route}", True)
        return RowResult(f"{row.name:<28} JUDGED WRONGLY: expected {row.expected}; exit {status}, "
                         f"line 1 “{shown_line(read(output), 1)}” {one_line(read(errors))}", False)

    def _reference(self, route: str, text: Path, output: Path) -> Path:
        """The text through the route's modes by apertium -u, in the input's layout."""
        if route == "as-is":
            return text
        reference = text
        for mode in route.split():
            through = Path(f"{output}.{mode}")
            status = self.apertium.translate(mode, reference, through)
            if status != 0:
                raise RuntimeError(f"apertium -u failed through {mode} (exit {status})")
            reference = through
        in_layout = Path(f"{output}.reference")
        self.driver.line_edges(text, reference, in_layout)
        return in_layout
