"""The text each mode is checked on: one per source language, made once, from the catalogues of
that language, or of the closest language that has some."""

from pathlib import Path

import catalogue_text
from languages import base_of, closest_of, locales_of


class ModeTexts:
    def __init__(self, catalogues: Path, folder: Path, size: int) -> None:
        self.catalogues = catalogues
        self.folder = folder
        self.size = size
        folder.mkdir(parents=True, exist_ok=True)

    def text(self, code: str) -> Path:
        return self.folder / f"{code}.txt"

    def origin(self, code: str) -> str:
        """The locale folders the text came from ("pt+pt_BR"), and why, if another language's."""
        return (self.folder / f"{code}.from").read_text().rstrip("\n")

    def make(self, code: str) -> None:
        """The text for source language code, in CODE.txt, and its origin in CODE.from; gettext's
        warnings on odd messages go to gettext.log."""
        text = self.text(code)
        if text.exists():
            return
        locales = locales_of(code)
        text.write_bytes(self._text_of(locales))
        (self.folder / f"{code}.from").write_text("+".join(locales) + "\n")
        closest = closest_of(code)
        if text.stat().st_size == 0 and closest:
            text.write_bytes(self._text_of(locales_of(closest)))
            (self.folder / f"{code}.from").write_text(
                f"{'+'.join(locales_of(closest))}, no {base_of(code)} catalogue\n")

    def _text_of(self, locales: list[str]) -> bytes:
        with open(self.folder / "gettext.log", "wb") as log:
            return catalogue_text.mode_text(self.catalogues, locales, self.size, log)
