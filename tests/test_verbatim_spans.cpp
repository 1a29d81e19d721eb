// SPDX-License-Identifier: MIT
#include "verbatim_check.h"
#include "verbatim_spans.h"

#include <QTest>

using namespace Qt::StringLiterals;

using verbatim_check::shown;
using verbatim_check::unmarked;

class TestVerbatimSpans : public QObject {
    Q_OBJECT

private slots:
    void spans_data() {
        QTest::addColumn<QString>("marked");
        // Web addresses.
        QTest::newRow("address, final full stop") << u"See ⟦http://www.apache.org/licenses/⟧."_s;
        QTest::newRow("port, query, fragment")
            << u"Open ⟦https://example.org:8080/a/b?x=1&y=%20z#part⟧, then close it."_s;
        QTest::newRow("in parentheses")
            << u"the licence (⟦http://www.apache.org/licenses/LICENSE-2.0⟧) applies"_s;
        QTest::newRow("a bracket the address did not open ends it")
            << u"a [TAP](⟦https://testanything.org/⟧)-compliant harness, [⟦http://x.org/a⟧]b"_s;
        QTest::newRow("brackets the address opens")
            << u"(see ⟦https://en.wikipedia.org/wiki/Apertium_(software)⟧)"_s;
        QTest::newRow("in angle brackets and quotes")
            << u"<⟦https://x.org/a⟧> and \"⟦ftp://ftp.debian.org/debian/⟧\"!"_s;
        QTest::newRow("no authority")
            << u"Write to ⟦mailto:someone@example.org⟧ or ⟦urn:isbn:0451450523⟧."_s;
        QTest::newRow("a colon is no scheme") << u"Note: this is text. Time 10:30 now."_s;
        QTest::newRow("www host") << u"Visit ⟦www.gnu.org/licenses/⟧ or ⟦WWW.Example.com⟧."_s;
        QTest::newRow("www without a name after it") << u"the www. prefix"_s;
        QTest::newRow("address of any script") << u"⟦https://de.wikipedia.org/wiki/Übersetzung⟧»"_s;
        // Mail.
        QTest::newRow("mail")
            << u"Mail ⟦first.last+tag@lists.debian.org⟧, or <⟦a_b@x-y.example⟧>."_s;
        QTest::newRow("no mail") << u"at @home, a@b, x@y. and user@ example"_s;
        // Paths.
        QTest::newRow("absolute path") << u"in ⟦/usr/share/common-licenses/GPL-3⟧."_s;
        QTest::newRow("escaped blanks") << u"run ⟦/opt/My\\ Programs/bin/tool⟧ now"_s;
        QTest::newRow("home-relative") << u"(⟦~/notes.txt⟧) and ⟦~debian/.profile⟧"_s;
        QTest::newRow("no path") << u"and/or, 1/2, km/h, // comment, a / b, ~ tilde"_s;
        QTest::newRow("path after a name") << u"PATH=⟦/usr/bin:/bin⟧"_s;
        // Code.
        QTest::newRow("code span") << u"Type ⟦`make install`⟧ and ⟦``a ` b``⟧ here."_s;
        QTest::newRow("code span over a line break") << u"Type ⟦`make\ninstall`⟧ here."_s;
        QTest::newRow("no code span over a blank line") << u"a ` b\n\nc ` d"_s;
        QTest::newRow("GNU quotes")
            << u"type `show w'.  This is free; type `show c' for details."_s;
        QTest::newRow("TeX quotes")
            << u"PROVIDED ``AS IS'' AND WITHOUT WARRANTY; see ``NOTICE'' and ⟦``don't``⟧."_s;
        QTest::newRow("apostrophes in code") << u"⟦`don't 'quote'`⟧ it"_s;
        QTest::newRow("fenced block") << u"Run:\n\n⟦```sh\nmake\n\nmake install\n```⟧\nDone."_s;
        QTest::newRow("lone backtick") << u"a ` alone, as no code"_s;
        // Identifiers.
        QTest::newRow("identifiers")
            << u"⟦LICENSE-2.0⟧, ⟦GPL-3⟧+, ⟦ISO-8859-1⟧ and ⟦UTF-8⟧. ⟦MP3⟧ ⟦3D⟧"_s;
        QTest::newRow("no identifiers")
            << u"MPL, GPL, Version 2, v2, 10, 1.2.3, TERMS AND CONDITIONS, Mp3"_s;
        // Several kinds side by side.
        QTest::newRow("mixed")
            << u"Get ⟦https://a.org/x⟧ via ⟦`curl -O https://a.org/x`⟧ into ⟦~/x⟧; ask ⟦me@a.org⟧."_s;
        QTest::newRow("nothing") << u"A sentence with no such thing at all."_s;
        QTest::newRow("empty") << QString();
    }
    void spans() {
        QFETCH(QString, marked);
        const auto [text, expected] = unmarked(marked);
        const QList<verbatim::Span> spans = verbatim::spans_in(text);
        QCOMPARE(shown(text, spans), shown(text, expected));
        QCOMPARE(spans, expected);
    }

    // Byte indexes into UTF-8 name the same spans as UTF-16 ones into the same text.
    void utf8_spans_are_the_same() {
        const QString text = u"Ünïcödé 😀 ⟦https://例え.jp/パス⟧ と ⟦/home/ä/ö⟧."_s;
        const auto [plain, expected] = unmarked(text);
        const QByteArray utf8 = plain.toUtf8();
        QStringList from_bytes;
        for (const verbatim::Span& span : verbatim::utf8_spans_in(utf8))
            from_bytes.append(QString::fromUtf8(utf8.sliced(span.begin, span.end - span.begin)));
        QCOMPARE(from_bytes, shown(plain, expected));
        // A byte that is no UTF-8 counts as one character; a span may end the text.
        const QByteArray broken = "\xff\xfe See \xc3 https://example.org/\xe2\x82\xac/x";
        const QList<verbatim::Span> spans = verbatim::utf8_spans_in(broken);
        QCOMPARE(spans.size(), 1);
        QCOMPARE(broken.sliced(spans[0].begin), "https://example.org/\xe2\x82\xac/x"_ba);
    }
};

QTEST_APPLESS_MAIN(TestVerbatimSpans)
#include "test_verbatim_spans.moc"
