/*
 * Checks the IniSyntax functions against expected results written out by hand, and for whole files
 * and escaped text also against what QSettings reads or writes. For reading, dumpOf turns file
 * bytes into a list of strings, and the test then looks up each entry in a QSettings opened on the
 * same bytes. For writing, escaped text must match the file QSettings produces and decode back to
 * the original text. Values standing alone and General headers are checked without QSettings. Qt
 * Test runs each table function before the test that fetches its rows.
 */
#include "settings/inisyntax.h"

#include "files.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// What the lines of data stand for: "[header]", "key=text", "key" for a value that stands for no
// text, or the line itself when it has no '='.
QStringList dumpOf(QByteArrayView data)
{
    QStringList out;
    // nextLine moves pos forward itself; the loop ends when it returns no line.
    qsizetype pos = 0;
    while (const std::optional<IniSyntax::Line> line = IniSyntax::nextLine(data, pos)) {
        const QByteArrayView text = line->textIn(data);
        // Headers are caught first so that one containing '=' is not split into key and value.
        // front() needs a non-empty text, so nextLine must not return blank lines.
        if (text.front() == '[' || line->equals < 0) {
            out << QString::fromUtf8(text);
            continue;
        }
        // No value here means a list or a typed value, which leaves the bare key, while an empty
        // text still gives "key=".
        const std::optional<QString> value = IniSyntax::textOf(IniSyntax::rawValueOf(data, *line));
        out << IniSyntax::keyOf(data, *line) + (value ? QLatin1Char('=') + *value : QString());
    }
    return out;
}

} // namespace

// Qt Test pairs a slot with its table by name: the table is the slot's name plus "_data".
class TestIniSyntax : public QObject
{
    Q_OBJECT

private slots:
    void linesReadAsQSettingsReadsThem_data();
    void linesReadAsQSettingsReadsThem();
    void valuesStandForTheirText_data();
    void valuesStandForTheirText();
    void textIsEscapedAsQSettingsWritesIt_data();
    void textIsEscapedAsQSettingsWritesIt();
    void generalHeaderIgnoresCaseAndSpaces();
};

void TestIniSyntax::linesReadAsQSettingsReadsThem_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("dump");

    QTest::newRow("plain keys") << QByteArray("[General]\na=1\nb=two\n")
                                << QStringList{QStringLiteral("[General]"), QStringLiteral("a=1"),
                                               QStringLiteral("b=two")};
    QTest::newRow("spaces around the equals sign")
            << QByteArray("a  =  x y  \n") << QStringList{QStringLiteral("a=x y")};
    // The last line has no line end and must still be returned.
    QTest::newRow("comments, blank lines and CR LF")
            << QByteArray("; note\r\n\r\n\r\na=1\r\n  ;another\nb=2")
            << QStringList{QStringLiteral("a=1"), QStringLiteral("b=2")};
    QTest::newRow("a line without an equals sign")
            << QByteArray("stray\na=1\n") << QStringList{QStringLiteral("stray"), QStringLiteral("a=1")};
    QTest::newRow("quotes keep spaces and punctuation")
            << QByteArray("a=\" x;y,z \"\nb=\"=\"\n")
            << QStringList{QStringLiteral("a= x;y,z "), QStringLiteral("b==")};
    // A line end inside quotes belongs to the value, so one returned line can cover several lines
    // of the file.
    QTest::newRow("a quoted value spans lines")
            << QByteArray("a=\"one\ntwo\"\nb=3\n")
            << QStringList{QStringLiteral("a=one\ntwo"), QStringLiteral("b=3")};
    QTest::newRow("an escaped line end joins lines")
            << QByteArray("a=one\\\ntwo\nb=3\n")
            << QStringList{QStringLiteral("a=onetwo"), QStringLiteral("b=3")};
    QTest::newRow("escapes") << QByteArray("a=\\t\\x263a\\101\\\\\\\"\n")
                             << QStringList{QStringLiteral("a=\t\u263aA\\\"")};
    // In keys %41 is a two-digit code and %U00e9 a four-digit one, and a backslash becomes '/',
    // the separator QSettings uses between group and key.
    QTest::newRow("percent and backslash in keys")
            << QByteArray("%41%U00e9=1\nx\\y=2\n")
            << QStringList{QStringLiteral("A\u00e9=1"), QStringLiteral("x/y=2")};
    // A doubled '@' stands for one, @String() is unwrapped, and an '@' that starts no known type
    // stays as it is.
    QTest::newRow("at signs") << QByteArray("a=@@x\nb=@String(y)\nc=@other\n")
                              << QStringList{QStringLiteral("a=@x"), QStringLiteral("b=y"),
                                             QStringLiteral("c=@other")};
    QTest::newRow("a list is no text")
            << QByteArray("a=x,y\nb=\"x,y\"\n") << QStringList{QStringLiteral("a"), QStringLiteral("b=x,y")};
    QTest::newRow("a typed value is never decoded")
            << QByteArray("a=@Point(1 2)\nb=@ByteArray(x)\nc=@Rect(1 2 3 4)\n")
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("UTF-8") << QByteArray("a=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n")
                           << QStringList{QStringLiteral("a=é€😀")};
    // Keys before the first header belong to General, as do those under "[general]".
    QTest::newRow("sections") << QByteArray("a=1\n[Other]\nb=2\n[general]\nc=3\n")
                              << QStringList{QStringLiteral("a=1"), QStringLiteral("[Other]"),
                                             QStringLiteral("b=2"), QStringLiteral("[general]"),
                                             QStringLiteral("c=3")};
}

// The expected dump is written out, and QSettings, reading the same file, must agree with it.
void TestIniSyntax::linesReadAsQSettingsReadsThem()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, dump);
    QCOMPARE(dumpOf(file), dump);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("test.ini"));
    // The file must exist before the QSettings below is constructed, since it loads its contents
    // from there.
    QVERIFY(writeFile(fileName, file));
    const QSettings settings(fileName, QSettings::IniFormat);
    QString group; // QSettings names keys outside General by their section
    for (const QString &line : dump) {
        if (line.startsWith(QLatin1Char('['))) {
            // Drops both brackets: "[Other]" has 7 characters, and the 5 from index 1 are "Other".
            const QString name = line.mid(1, line.size() - 2);
            group = name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0
                    ? QString()
                    : name + QLatin1Char('/');
            continue;
        }
        // The first '=' splits the entry, so "b==" is key "b" with value "=".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = group + line.left(equals < 0 ? line.size() : equals);
        // An entry without '=' may be absent from QSettings, as a stray line can be; if present,
        // it must hold something other than a QString, such as the list from "x,y".
        if (equals >= 0)
            QCOMPARE(settings.value(key).toString(), line.mid(equals + 1));
        else if (settings.contains(key))
            QVERIFY2(settings.value(key).typeId() != QMetaType::QString, qPrintable(key));
    }
}

void TestIniSyntax::valuesStandForTheirText_data()
{
    QTest::addColumn<QByteArray>("raw");
    // An empty optional means the value stands for no text, which differs from an optional holding
    // an empty string.
    QTest::addColumn<std::optional<QString>>("text");

    QTest::newRow("empty") << QByteArray() << std::optional(QString());
    QTest::newRow("surrounding spaces go") << QByteArray(" \t x \t") << std::optional(QStringLiteral("x"));
    QTest::newRow("quoted spaces stay") << QByteArray(" \" x \" ") << std::optional(QStringLiteral(" x "));
    // The raw space goes but the escaped tab stays, so trimming has to happen before escapes are
    // decoded, not after.
    QTest::newRow("an escaped space stays") << QByteArray("x\\t ") << std::optional(QStringLiteral("x\t"));
    QTest::newRow("\\x without a digit") << QByteArray("a\\xg") << std::optional(QStringLiteral("ag"));
    // 'b' is no octal digit, so the escape ends after the 0 and gives a zero character.
    QTest::newRow("octal zero") << QByteArray("a\\0b")
                                << std::optional(QStringLiteral("a") + QChar(0) + u'b');
    QTest::newRow("a backslash at the end") << QByteArray("a\\") << std::optional(QStringLiteral("a"));
    QTest::newRow("@String with a zero")
            << QByteArray("@String(a\\0)") << std::optional(QStringLiteral("a") + QChar(0));
    QTest::newRow("a comma outside quotes") << QByteArray("\"a\",b") << std::optional<QString>();
    // The length is passed because the constructor would otherwise stop at the zero byte and keep
    // just "a". Unlike the escaped \0 above, a raw zero byte makes the value no text.
    QTest::newRow("a zero byte") << QByteArray("a\0b", 3) << std::optional<QString>();
    QTest::newRow("@Invalid()") << QByteArray("@Invalid()") << std::optional<QString>();
    QTest::newRow("@DateTime") << QByteArray("@DateTime(x)") << std::optional<QString>();
    // Without the closing parenthesis the value is not taken for a typed one and is kept whole.
    QTest::newRow("an unclosed type is text")
            << QByteArray("@Variant(x") << std::optional(QStringLiteral("@Variant(x"));
}

void TestIniSyntax::valuesStandForTheirText()
{
    QFETCH(QByteArray, raw);
    QFETCH(std::optional<QString>, text);
    QCOMPARE(IniSyntax::textOf(raw), text);
}

void TestIniSyntax::textIsEscapedAsQSettingsWritesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("plain") << QStringLiteral("abc") << QByteArray("abc");
    QTest::newRow("punctuation is quoted") << QStringLiteral("a;b") << QByteArray("\"a;b\"");
    QTest::newRow("surrounding spaces are quoted") << QStringLiteral(" a") << QByteArray("\" a\"");
    QTest::newRow("quote and backslash") << QStringLiteral("\"\\") << QByteArray("\\\"\\\\");
    QTest::newRow("controls") << QStringLiteral("\t\n\x01") << QByteArray("\\t\\n\\x1");
    // The literal is split because C++ would read "\x01a" as the single character 0x1a. The output
    // has the same problem: \x1 followed by a plain 'a' would read back as 0x1a, so the 'a' is
    // written as \x61.
    QTest::newRow("a digit after a hex escape") << QStringLiteral("\x01"
                                                                  "a")
                                                << QByteArray("\\x1\\x61");
    // A zero character forces the @String() form. The '1' after it becomes \x31, since \01 would
    // read back as octal 1.
    QTest::newRow("a zero") << QString(QChar(0)) + u'1' << QByteArray("@String(\\0\\x31)");
    // Doubling the '@' keeps the text from being read back as a typed value.
    QTest::newRow("a leading at sign") << QStringLiteral("@x") << QByteArray("@@x");
    QTest::newRow("UTF-8") << QStringLiteral("é😀") << QByteArray("\xC3\xA9\xF0\x9F\x98\x80");
}

// QSettings writes the same bytes for the text; U+FEFF, which it loses, is covered in tst_settingsfile.
void TestIniSyntax::textIsEscapedAsQSettingsWritesIt()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    QCOMPARE(IniSyntax::escapedText(text), escaped);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("test.ini"));
    // The temporary QSettings is destroyed at the end of this statement, which writes the file, so
    // the next line can read it. A key without a group lands under [General].
    QSettings(fileName, QSettings::IniFormat).setValue(QStringLiteral("k"), text);
    QCOMPARE(readFile(fileName), "[General]\nk=" + escaped + '\n');
    // Decoding must undo the escaping exactly, whichever form was chosen.
    QCOMPARE(IniSyntax::textOf(escaped), std::optional(text));
}

void TestIniSyntax::generalHeaderIgnoresCaseAndSpaces()
{
    // A missing closing bracket or text after it does not matter. The header doubles as the
    // failure message, showing which one failed.
    for (const char *header : {"[General]", "[general]", "[ GENERAL ]", "[General", "[General]x"})
        QVERIFY2(IniSyntax::isGeneralHeader(header), header);
    // The whole name has to match: "Generals" merely starts with it, and an empty name is not
    // General.
    for (const char *header : {"[Other]", "[Generals]", "[]"})
        QVERIFY2(!IniSyntax::isGeneralHeader(header), header);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestIniSyntax)
#include "tst_inisyntax.moc"
