#pragma once

#include "charsetstate.h"
#include "files.h"

#include <QList>
#include <QString>

// The shared derivation vectors (tests/data/derivation.tsv), computed by an independent implementation.

// Undoes the file's escapes on UTF-16 code units: \\ \t \n \uXXXX.
inline QString unescapeVectorField(const QString &field)
{
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != QLatin1Char('\\') || i + 1 >= field.size()) {
            out += field[i];
            continue;
        }
        const QChar next = field[++i];
        if (next == QLatin1Char('t')) {
            out += QLatin1Char('\t');
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else if (next == QLatin1Char('u')) {
            out += QChar(char16_t(field.mid(i + 1, 4).toUShort(nullptr, 16)));
            i += 4;
        } else {
            out += next;
        }
    }
    return out;
}

struct DerivationVector
{
    QString id;
    int hashIndex = 0;
    QString mode; // all, grouped, hexl, hexu or custom
    QString groups; // seven 0/1 for a-z, A-Z, 0-9, special 1 to 4
    QString custom;
    QString publicString;
    QString master;
    QString expected;

    // The character set as morlix-cli names it: the mode, with its groups or custom text.
    QString charsetText() const
    {
        if (mode == QLatin1String("grouped"))
            return mode + QLatin1Char(':') + groups;
        if (mode == QLatin1String("custom"))
            return mode + QLatin1Char(':') + custom;
        return mode;
    }
    CharacterSettingsState state() const { return charsetState(charsetText()); }
    bool expectsEmptySet() const { return expected == QLatin1String("ERROR_EMPTY_SET"); }
};

inline QList<DerivationVector> loadDerivationVectors()
{
    QList<DerivationVector> vectors;
    const QList<QByteArray> lines = readFile(QStringLiteral(MORLIX_TEST_DATA "/derivation.tsv")).split('\n');
    if (lines.value(0) != "id\thash_index\tmode\tgroups\tcustom\tpublic\tmaster\texpected")
        return vectors;
    for (const QByteArray &line : lines.mid(1)) {
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char('\t'));
        if (f.size() != 8)
            continue;
        vectors.append({f[0], f[1].toInt(), f[2], f[3], unescapeVectorField(f[4]), unescapeVectorField(f[5]),
                        unescapeVectorField(f[6]), unescapeVectorField(f[7])});
    }
    return vectors;
}
