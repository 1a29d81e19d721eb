"""What the report says of files: their lines, a line as it can be shown, where two differ."""

from pathlib import Path


def read(path: Path) -> bytes:
    try:
        return path.read_bytes()
    except FileNotFoundError:
        return b""


def lines_of(data: bytes) -> int:
    """Lines, a last one without its line end counted too."""
    return data.count(b"\n") + (1 if data and not data.endswith(b"\n") else 0)


def shown(data: bytes) -> str:
    """Bytes as the report prints them: as they are, a broken character too."""
    return data.decode("utf-8", "surrogateescape")


def shown_line(data: bytes, number: int) -> str:
    """Line number (from 1) cut at 200 bytes, less a character the cut leaves broken."""
    lines = data.split(b"\n")
    if number > len(lines):
        return ""
    return lines[number - 1][:200].decode("utf-8", "ignore")


def one_line(data: bytes) -> str:
    """A message of many lines on one, without trailing blanks."""
    return shown(data.replace(b"\n", b" ").rstrip(b" "))


def first_line(data: bytes) -> str:
    return shown(data.split(b"\n", 1)[0])


def cut(text: str, size: int) -> str:
    """The first size bytes of a text."""
    return shown(text.encode("utf-8", "surrogateescape")[:size].rstrip(b"\n"))


def first_different_line(one: bytes, other: bytes) -> int:
    """The line where two texts first differ; where one ends first, its last line."""
    for index, (a, b) in enumerate(zip(one, other)):
        if a != b:
            return one.count(b"\n", 0, index) + 1
    shorter = one if len(one) < len(other) else other
    return max(1, lines_of(shorter))


def first_difference(reference: bytes, reference_name: str, program: bytes) -> str:
    line = first_different_line(reference, program)
    return (f"line {line}: {reference_name} “{shown_line(reference, line)}”, "
            f"program “{shown_line(program, line)}”")
