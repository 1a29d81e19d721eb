"""The check's own logic on small fixtures: reading catalogues, cutting texts, and naming where
two outputs differ as cmp does."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

import catalogue_text  # noqa: E402
from files import first_different_line  # noqa: E402

CATALOGUE = r'''
msgid ""
msgstr ""
"Content-Type: text/plain; charset=ISO-8859-1\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

msgid "one"
msgstr "Un café chaud"

msgid "file"
msgid_plural "files"
msgstr[0] "un fichier de plus ici"
msgstr[1] "des fichiers de plus ici"

msgctxt "menu"
msgid "open"
msgstr "Ouvrir le \"fichier\" \\ ici"

msgid "two\n"
msgstr ""
"Deux lignes\n"
"et une\ttabulation ici\n"

msgid "untranslated"
msgstr ""

msgid "same"
msgstr "same"
'''

# Words of Devanagari letters and vowel signs; the last message has only one word of two letters.
HINDI = '''
msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\\n"

msgid "dust"
msgstr "धूल के झोंके"

msgid "ten"
msgstr "क 10 %s"
'''


class CatalogueText(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        cls.folder = tempfile.TemporaryDirectory()
        cls.root = Path(cls.folder.name)
        messages = cls.root / "usr/share/locale/xx/LC_MESSAGES"
        messages.mkdir(parents=True)
        po = cls.root / "fixture.po"
        po.write_bytes(CATALOGUE.encode("latin-1"))
        subprocess.run(["msgfmt", "-o", str(messages / "fixture.mo"), str(po)], check=True)
        hindi = cls.root / "usr/share/locale/hi/LC_MESSAGES"
        hindi.mkdir(parents=True)
        po.write_text(HINDI, encoding="utf-8")
        subprocess.run(["msgfmt", "-o", str(hindi / "fixture.mo"), str(po)], check=True)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.folder.cleanup()

    def test_messages_are_the_translated_ones_in_utf8_with_their_first_plural_form(self) -> None:
        found = [m.text for m in catalogue_text.messages(self.root / "usr/share/locale/xx/"
                                                         "LC_MESSAGES/fixture.mo")]
        self.assertIn("Un café chaud".encode(), found)
        self.assertIn(b"un fichier de plus ici", found)
        self.assertNotIn(b"des fichiers de plus ici", found)
        self.assertIn(b'Ouvrir le \\"fichier\\" \\\\ ici', found)
        self.assertIn(b"Deux lignes\\net une\\ttabulation ici\\n", found)
        self.assertIn(b"same", found)
        self.assertFalse(any(b"Content-Type" in text for text in found), "the header")
        self.assertNotIn(b"", found)

    def test_a_mode_text_holds_long_messages_first_escapes_decoded_within_its_size(self) -> None:
        text = catalogue_text.mode_text(self.root, ["xx"], 1000)
        self.assertEqual(text.split(b"\n")[:4], [
            b"un fichier de plus ici", b'Ouvrir le "fichier" \\ ici', b"Deux lignes",
            b"et une\ttabulation ici"])
        self.assertTrue(text.endswith("Un café chaud\nsame\n".encode()))
        small = catalogue_text.mode_text(self.root, ["xx"], 20)
        self.assertLessEqual(len(small), 20 * 4 // 3)
        self.assertEqual(small, b"un fichier de plus ici\n")

    def test_judging_texts_cut_three_ways(self) -> None:
        texts = catalogue_text.judging_texts(self.root, ["xx"], 3072)
        lines = texts.whole.split(b"\n")
        self.assertEqual(texts.three, b"\n".join(lines[:3]) + b"\n")
        self.assertEqual(texts.one, b"un fichier de plus ici\n")
        self.assertIsNone(catalogue_text.judging_texts(self.root, ["yy"], 3072))

    def test_translated_lines_are_single_lines_changed_by_the_translator(self) -> None:
        lines = catalogue_text.translated_lines(self.root, ["xx"], 10)
        self.assertEqual(lines, [b"un fichier de plus ici", b'Ouvrir le "fichier" \\ ici',
                                 "Un café chaud".encode()])
        self.assertEqual(len(catalogue_text.translated_lines(self.root, ["xx"], 2)), 2)
        # A vowel sign is a word's letter too.
        self.assertEqual(catalogue_text.translated_lines(self.root, ["hi"], 10),
                         ["धूल के झोंके".encode()])


class FirstDifferentLine(unittest.TestCase):
    def test_the_line_is_the_one_cmp_names(self) -> None:
        cases = [(b"ab\ncd\n", b"ab\ncx\n"), (b"ab\ncd\n", b"ab\ncd\nef\n"),
                 (b"ab\ncd\nef\n", b"ab\ncd\n"), (b"ab", b"ab\n"), (b"x\n", b"y\n"),
                 (b"a\nb\nc", b"a\nb\nd"), (b"", b"x\n")]
        with tempfile.TemporaryDirectory() as folder:
            one, other = Path(folder, "one"), Path(folder, "other")
            for first, second in cases:
                one.write_bytes(first)
                other.write_bytes(second)
                said = subprocess.run(["cmp", str(one), str(other)], stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True).stdout.strip()
                line = int(said.rsplit(" ", 1)[1]) if " line " in said else 1
                self.assertEqual(first_different_line(first, second), line, (first, second, said))


if __name__ == "__main__":
    unittest.main()
