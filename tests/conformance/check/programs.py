"""The two programs held against each other: the program's engine on its own (the driver,
translate_through) and Apertium's own command. Both run niced, under a time limit, so that a
pipeline that hangs fails its own check and the machine stays usable."""

import os
import subprocess
from dataclasses import dataclass
from pathlib import Path


def _limited(seconds: int, command: list[str]) -> list[str]:
    return ["nice", "-n", "10", "timeout", str(seconds), *command]


@dataclass
class Mode:
    """A mode as the program reads it: its name and its languages by Apertium's codes."""

    name: str
    source: str
    target: str


class Driver:
    def __init__(self, program: Path, data: Path) -> None:
        self.program = str(program)
        self.data = str(data)

    def _output(self, *arguments: str) -> str:
        return subprocess.run([self.program, *arguments], check=True, stdout=subprocess.PIPE,
                              text=True).stdout

    def pairs(self) -> list[str]:
        return self._output("pairs", self.data).splitlines()

    def modes(self) -> dict[str, Mode]:
        modes = {}
        for line in self._output("modes", self.data).splitlines():
            name, source, target = line.split()
            modes[name] = Mode(name, source, target)
        return modes

    def translate(self, pair: str, text: Path, output: Path, errors: Path) -> int:
        """text through pair with no judging; the exit status (1: the engine failed, saying why
        into errors)."""
        return self._run(600, ["translate", self.data, pair, str(text), str(output)], errors)

    def judge(self, target: str, text: Path, output: Path, errors: Path) -> int:
        """text into target as the program does it, its language judged."""
        return self._run(600, ["judge", self.data, target, str(text), str(output)], errors)

    def routes(self, targets_and_texts: list[tuple[str, Path]], output: Path,
               errors: Path) -> list[str]:
        """The route of each text into its target, judged by one engine as a batch is: its modes'
        names ("gl-es spa-cat"), "as-is", or "fails: " and the failure; as many as the driver
        gave before it stopped."""
        arguments = ["routes", self.data]
        for target, text in targets_and_texts:
            arguments += [target, str(text)]
        self._run(900, arguments, errors, output)
        lines = output.read_bytes().decode("utf-8", "surrogateescape").split("\n")
        if not lines[-1]:
            lines.pop()
        return [line.split("\t", 1)[-1] for line in lines]

    def line_edges(self, original: Path, translation: Path, output: Path) -> None:
        """translation in original's layout, as the engine gives its own translations."""
        subprocess.run([self.program, "line-edges", str(original), str(translation),
                        str(output)], check=True)

    def _run(self, seconds: int, arguments: list[str], errors: Path,
             output: Path | None = None) -> int:
        with open(errors, "wb") as error_file, \
                open(output if output else os.devnull, "wb") as output_file:
            return subprocess.run(_limited(seconds, [self.program, *arguments]),
                                  stdout=output_file, stderr=error_file).returncode


class Apertium:
    """apertium -u, in a UTF-8 locale whatever the caller's."""

    def __init__(self, data: Path) -> None:
        self.data = str(data)
        self.environment = dict(os.environ, LC_ALL="C.UTF-8")

    def translate(self, mode: str, text: Path, output: Path) -> int:
        """text through mode into output, what apertium says into output-errors; its exit
        status."""
        with open(text, "rb") as source, open(output, "wb") as target, \
                open(f"{output}-errors", "wb") as errors:
            return subprocess.run(_limited(600, ["apertium", "-u", "-d", self.data, mode]),
                                  stdin=source, stdout=target, stderr=errors,
                                  env=self.environment).returncode

    def start(self, mode: str, text: Path, output: Path) -> "subprocess.Popen":
        """The same, left running beside another program; wait() gives its status."""
        with open(text, "rb") as source, open(output, "wb") as target, \
                open(f"{output}-errors", "wb") as errors:
            return subprocess.Popen(_limited(600, ["apertium", "-u", "-d", self.data, mode]),
                                    stdin=source, stdout=target, stderr=errors,
                                    env=self.environment)
