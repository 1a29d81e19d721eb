"""What a run of the check is asked to do, from its folder and the environment:
  FT_CONFORMANCE_JOBS=N          modes checked at a time (default: the cores this may use)
  FT_CONFORMANCE_MODES="a b"     only these modes
  FT_CONFORMANCE_JUDGING_ONLY=1  no mode, only how texts' languages are judged
  FT_CONFORMANCE_LONG_KB=N       the modes on texts of about N KB, long enough to be cut into
                                 sections; nothing judged
  FT_CONFORMANCE_LINES=N         also judge up to N other single lines of each language, reported
                                 without failing the check"""

import os
from dataclasses import dataclass
from pathlib import Path


def cores() -> int:
    """The cores this process may run on, as nproc counts them."""
    return len(os.sched_getaffinity(0))


@dataclass
class Settings:
    build: Path
    work: Path
    jobs: int
    modes: list[str] | None
    judging_only: bool
    long_kb: int | None
    each_line: int

    @property
    def data(self) -> Path:
        return self.work / "apertium"

    @property
    def text_bytes(self) -> int:
        return self.long_kb * 1024 if self.long_kb else 3072

    @property
    def texts(self) -> Path:
        """A size of texts has a folder of its own."""
        return self.work / (f"texts-{self.long_kb}k" if self.long_kb else "texts")

    @property
    def results(self) -> Path:
        return self.work / "results"

    @staticmethod
    def from_environment(build: Path) -> "Settings":
        environment = os.environ
        modes = environment.get("FT_CONFORMANCE_MODES", "")
        long_kb = environment.get("FT_CONFORMANCE_LONG_KB", "")
        return Settings(
            build=build,
            work=(build / "conformance").resolve(),
            jobs=int(environment.get("FT_CONFORMANCE_JOBS") or cores()),
            modes=modes.split() if modes else None,
            judging_only=bool(environment.get("FT_CONFORMANCE_JUDGING_ONLY")),
            long_kb=int(long_kb) if long_kb else None,
            each_line=int(environment.get("FT_CONFORMANCE_LINES") or 0),
        )
