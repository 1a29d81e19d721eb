"""Real text from Debian's message catalogues: the translated messages of the catalogues in some
locale folders, as gettext's msgunfmt shows them, and the texts the check cuts from them."""

import ctypes
import ctypes.util
import locale
import re
import subprocess
from dataclasses import dataclass
from pathlib import Path


@dataclass
class Message:
    """A message as written in a PO file, its escapes still in: its id and its first form."""

    id: bytes
    text: bytes


def _unquote(line: bytes) -> bytes:
    """A PO line's string: from after its first quote to before its last."""
    return re.sub(rb'"[ \t]*$', b"", re.sub(rb'^[^"]*"', b"", line, count=1), count=1)


def _catalogue_as_po(mo_file: Path, log) -> bytes:
    """A catalogue in PO form, in UTF-8, each message on lines of its own; gettext's warnings on
    odd messages go to log. A catalogue gettext cannot read gives what it could."""
    unformat = subprocess.Popen(["msgunfmt", "--no-wrap", str(mo_file)],
                                stdout=subprocess.PIPE, stderr=log)
    convert = subprocess.Popen(["msgconv", "--no-wrap", "-t", "UTF-8"], stdin=unformat.stdout,
                               stdout=subprocess.PIPE, stderr=log)
    unformat.stdout.close()
    po = convert.communicate()[0]
    unformat.wait()
    return po


def messages(mo_file: Path, log=subprocess.DEVNULL):
    """The translated messages of a catalogue, in its order. The header (the message with an empty
    id) and untranslated messages are left out; a plural message gives its first form."""
    state = message_id = text = b""
    for line in _catalogue_as_po(mo_file, log).split(b"\n"):
        if line.startswith(b"msgid "):
            if state and message_id and text:
                yield Message(message_id, text)
            state, message_id, text = b"id", _unquote(line), b""
        elif line.startswith(b"msgid_plural "):
            state = b"other"
        elif re.match(rb"msgstr(\[0\])? ", line):
            state, text = b"str", _unquote(line)
        elif line.startswith(b"msgstr["):
            state = b"other"
        elif line.startswith(b'"'):
            if state == b"id":
                message_id += _unquote(line)
            elif state == b"str":
                text += _unquote(line)
        else:
            if state and message_id and text:
                yield Message(message_id, text)
            state = message_id = text = b""
    if state and message_id and text:
        yield Message(message_id, text)


def catalogues_in(root: Path, locales: list[str]) -> list[Path]:
    files = []
    for locale_folder in locales:
        files += sorted((root / "usr/share/locale" / locale_folder / "LC_MESSAGES").glob("*.mo"))
    return files


def _decoded(text: bytes) -> bytes:
    """A message's escapes as the characters they stand for."""
    return (text.replace(b"\\\\", b"\x01").replace(b"\\n", b"\n").replace(b"\\t", b"\t")
            .replace(b'\\"', b'"').replace(b"\x01", b"\\"))


def mode_text(root: Path, locales: list[str], size: int, log=subprocess.DEVNULL) -> bytes:
    """A text of whole messages from the catalogues in the locale folders given: every so many of
    those of four words or more, so that it samples all the catalogues, then shorter ones if those
    do not reach the size; never over a third more than it. Each message ends with a line end."""
    seen = set()
    long_messages, short_messages = [], []
    long_bytes = 0
    for mo_file in catalogues_in(root, locales):
        for message in messages(mo_file, log):
            text = _decoded(message.text).rstrip(b"\n")
            if not text or text in seen:
                continue
            seen.add(text)
            if len(re.split(rb"[ \t\n]+", text)) >= 4:
                long_messages.append(text)
                long_bytes += len(text) + 1
            else:
                short_messages.append(text)
    limit = size * 4 // 3
    chosen = []
    taken = 0

    def add(text: bytes) -> None:
        nonlocal taken
        if taken + len(text) + 1 <= limit:
            chosen.append(text + b"\n")
            taken += len(text) + 1

    step = max(1, long_bytes // size)
    for text in long_messages[::step]:
        if taken >= size:
            break
        add(text)
    for text in short_messages:
        if taken >= size:
            break
        add(text)
    return b"".join(chosen)


class _Letters:
    """Whether a character is a letter as the C library's UTF-8 locale classes it: Unicode's
    alphabetic characters, which hold the vowel signs of scripts such as Devanagari ("के" is a
    word of two letters), where Python's isalpha holds only the letters themselves."""

    def __init__(self) -> None:
        locale.setlocale(locale.LC_CTYPE, "C.UTF-8")
        self._iswalpha = ctypes.CDLL(ctypes.util.find_library("c")).iswalpha
        self._iswalpha.argtypes = [ctypes.c_uint32]

    def __call__(self, character: str) -> bool:
        return bool(self._iswalpha(ord(character)))


_is_letter = _Letters()


def _words_in(line: str, separators: str) -> int:
    """How many of a line's words hold two letters in a row: a run of placeholders, numbers or
    signs is no word."""
    return sum(1 for word in re.split(separators, line)
               if any(_is_letter(a) and _is_letter(b) for a, b in zip(word, word[1:])))


@dataclass
class JudgingTexts:
    """A language's text cut three ways: whole (about 2.5 KB), its first three lines, and its
    first line of three words or more (empty where it has none)."""

    whole: bytes
    three: bytes
    one: bytes


def judging_texts(root: Path, locales: list[str], size: int) -> JudgingTexts | None:
    """The texts of the catalogues in the locale folders given, or None where they hold none."""
    text = mode_text(root, locales, size)
    lines = re.findall(r"[^\n]*\n", text.decode("utf-8", "surrogateescape"))
    whole = []
    characters = 0
    for line in lines:
        whole.append(line)
        characters += len(line)
        if characters >= 2500:
            break
    if not whole:
        return None
    one = next((line for line in whole if _words_in(line.rstrip("\n"), r"[ \t]+") >= 3), "")
    encode = lambda lines: "".join(lines).encode("utf-8", "surrogateescape")
    return JudgingTexts(encode(whole), encode(whole[:3]), encode([one]))


def translated_lines(root: Path, locales: list[str], count: int) -> list[bytes]:
    """Up to count translated messages of one line and three words or more in the catalogues of
    the locale folders given, as many from each catalogue: other single lines than a text's first.
    Place names are left out (they are in the place's language), and so are messages kept as they
    were (names, commands)."""
    files = [f for f in catalogues_in(root, locales) if "locations" not in str(f)]
    if not files:
        return []
    quota = (count + len(files) - 1) // len(files)
    lines = []
    for mo_file in files:
        taken = 0
        for message in messages(mo_file):
            if taken >= quota or message.text == message.id or b"\\n" in message.text:
                continue
            words = _words_in(message.text.decode("utf-8", "surrogateescape"), r"[ \t]+")
            if words >= 3:
                lines.append(message.text.replace(b'\\"', b'"').replace(b"\\\\", b"\\"))
                taken += 1
    return list(dict.fromkeys(lines))[:count]
