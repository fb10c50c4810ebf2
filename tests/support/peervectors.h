#pragma once

#include "derive/lesspass.h"
#include "derive/mpwscheme.h"
#include "derive/siterecord.h"

#include "files.h"
#include "vectors.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The peers' own rows (tests/data/peers/) and this project's (tests/data/peerschemes.tsv, written by
// peerschemes_vectors.py), as the schemes take them.

struct LessPassRow
{
    QString id;
    QString site;
    LessPass::Profile profile;
    QString master;
    QString expected;
};

struct SpectreRow
{
    QString id;
    QString fullName;
    int algorithm = Spectre::latestAlgorithm;
    Spectre::Site site;
    QString master;
    QString keyId; // empty when the row names none
    QString expected;
};

namespace PeerVectors {

inline QString dataFile(const QString &name)
{
    return QStringLiteral(MORLIX_TEST_DATA "/") + name;
}

// Non-comment lines, split at TAB.
inline QList<QStringList> rowsOf(const QString &fileName)
{
    QList<QStringList> rows;
    for (const QByteArray &line : readFile(dataFile(fileName)).split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            rows << QString::fromUtf8(line).split(QLatin1Char('\t'));
    }
    return rows;
}

inline LessPass::Rules rulesOf(const QStringList &fourDigits)
{
    const auto on = [&](int i) { return fourDigits.value(i) == QLatin1String("1"); };
    return {on(0), on(1), on(2), on(3)};
}

// The kinds of result as the peers' files name them ("Long", "max", "PIN", …).
inline std::optional<Spectre::Template> templateOf(const QString &name)
{
    const QString word = name.toLower();
    if (word == QLatin1String("max"))
        return Spectre::Template::Maximum;
    if (word == QLatin1String("med"))
        return Spectre::Template::Medium;
    return Spectre::templateFromWord(word);
}

inline Spectre::Purpose purposeOf(const QString &name)
{
    const QString word = name.toLower();
    if (word.startsWith(QLatin1String("ident")))
        return Spectre::Purpose::Identification;
    if (word.startsWith(QLatin1String("rec")))
        return Spectre::Purpose::Recovery;
    return Spectre::Purpose::Authentication;
}

// The whole-password rows of lesspass-vectors.txt.
inline QList<LessPassRow> lessPassPasswordRows()
{
    QList<LessPassRow> rows;
    for (const QStringList &f : rowsOf(QStringLiteral("peers/lesspass-vectors.txt"))) {
        if (f.value(1) != QLatin1String("password"))
            continue;
        LessPassRow row{f[0], f[2], {f[3], rulesOf(f.mid(4, 4)), f[8].toInt(), f[9].toUInt()}, f[10], f[11]};
        rows << row;
    }
    return rows;
}

// Every row of mpw-vectors.txt that a password can be made of. storedState gets the rows that
// need state the peer stores (the Personal type's encrypted password): only their key IDs count.
inline QList<SpectreRow> spectreRows(QList<SpectreRow> *storedState = nullptr)
{
    QList<SpectreRow> rows;
    const QList<QStringList> lines = rowsOf(QStringLiteral("peers/mpw-vectors.txt"));
    for (const QStringList &f : lines.mid(1)) { // the first is the header
        SpectreRow row;
        row.id = f[0];
        row.algorithm = f[4].toInt();
        row.fullName = f[5];
        row.master = f[6];
        row.site.name = f[7];
        row.site.counter = f[8].toUInt();
        row.site.purpose = purposeOf(f[10]);
        row.site.context = f[11];
        row.keyId = f[13];
        row.expected = f[14];
        if (f[9].startsWith(QLatin1String("none"))) {
            // Spectre's own login name: the user's name as the site, counter 1, Name, algorithm 3.
            row.site.name = row.fullName;
            row.site.counter = 1;
            row.site.type = Spectre::Template::Name;
            row.algorithm = 3;
        } else if (const std::optional<Spectre::Template> type = templateOf(f[9])) {
            row.site.type = *type;
        } else {
            if (storedState)
                *storedState << row;
            continue;
        }
        rows << row;
    }
    return rows;
}

// generated-cases.tsv and peerschemes.tsv share their columns; fields are escaped.
inline void generatedRows(const QString &fileName, QList<LessPassRow> *lessPass, QList<SpectreRow> *spectre)
{
    const QList<QStringList> lines = rowsOf(fileName);
    const QStringList header = lines.value(0);
    for (const QStringList &raw : lines.mid(1)) {
        QHash<QString, QString> c;
        for (qsizetype i = 0; i < header.size(); ++i)
            c[header[i]] = unescapeVectorField(raw.value(i));
        const auto column = [&](const char *name) { return c.value(QLatin1String(name)); };
        if (column("scheme") == QLatin1String("lp2")) {
            const QStringList rules{column("lowercase"), column("uppercase"), column("digits"),
                                    column("symbols")};
            *lessPass << LessPassRow{
                    column("id"),
                    column("site"),
                    {column("login"), rulesOf(rules), column("length").toInt(), column("counter").toUInt()},
                    column("master"),
                    column("expected")};
        } else {
            SpectreRow row;
            row.id = column("id");
            row.fullName = column("name");
            row.algorithm = column("algorithm").toInt();
            row.master = column("master");
            const std::optional<Spectre::Template> type = templateOf(column("template"));
            if (!type)
                qFatal("%s: no such template", qPrintable(row.id));
            row.site = {column("site"), column("counter").toUInt(), *type, purposeOf(column("purpose")),
                        column("context")};
            row.expected = column("expected");
            *spectre << row;
        }
    }
}

// A record that makes the row's password on any label: the site in public=.
inline QString recordOf(const LessPassRow &row)
{
    SiteRecord::Record record;
    record.scheme = SiteRecord::Scheme::LessPass;
    record.publicText = row.site;
    record.login = row.profile.login;
    record.rules = row.profile.rules;
    record.length = quint32(row.profile.length);
    record.counter = row.profile.counter;
    return SiteRecord::write(record);
}

inline QString recordOf(const SpectreRow &row)
{
    SiteRecord::Record record;
    record.scheme = SiteRecord::Scheme::Spectre;
    record.publicText = row.site.name;
    record.fullName = row.fullName;
    record.type = row.site.type;
    record.algorithm = row.algorithm;
    record.counter = row.site.counter;
    if (row.site.purpose != Spectre::Purpose::Authentication)
        record.purpose = row.site.purpose;
    if (!row.site.context.isEmpty())
        record.context = row.site.context;
    return SiteRecord::write(record);
}

} // namespace PeerVectors
