#pragma once

#include "charsetstate.h"
#include "files.h"
#include "vectors.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Sites with their own settings and the passwords they give: persite.tsv (computed by an independent
// implementation, shared with the other projects' checks) and siterecord.tsv (written by
// siterecord_vectors.py from Python's hashlib). Both begin with the same eight columns.
struct SiteVector
{
    QString id;
    QString kind; // persite.tsv: fast or a1; empty in siterecord.tsv
    QString label;
    QString record; // the text after the TAB on the site's line; empty: no TAB
    int globalHash = 0;
    CharacterSettingsState globalChoice;
    QString master;
    QString expected; // the password, REFUSE or EMPTY_SET
    QHash<QString, QString> more; // the further columns of siterecord.tsv by name

    bool refused() const { return expected == QLatin1String("REFUSE"); }
    bool emptySet() const { return expected == QLatin1String("EMPTY_SET"); }
};

inline QList<SiteVector> loadSiteVectors(const QString &name)
{
    QList<SiteVector> vectors;
    const QList<QByteArray> lines = readFile(QStringLiteral(MORLIX_TEST_DATA "/") + name).split('\n');
    const QStringList header = QString::fromLatin1(lines.value(0)).split(QLatin1Char('\t'));
    const bool hasKind = header.value(1) == QLatin1String("kind");
    for (const QByteArray &line : lines.mid(1)) {
        QStringList f = QString::fromLatin1(line).split(QLatin1Char('\t'));
        if (f.size() != header.size())
            continue;
        QHash<QString, QString> column;
        for (qsizetype i = 0; i < f.size(); ++i)
            column.insert(header[i], unescapeVectorField(f[i]));
        SiteVector v;
        v.id = column.value(QStringLiteral("id"));
        v.kind = hasKind ? column.value(QStringLiteral("kind")) : QString();
        v.label = column.value(QStringLiteral("label"));
        v.record = column.value(QStringLiteral("record"));
        v.globalHash = column.value(QStringLiteral("g_hash")).toInt();
        const QString mode = column.value(QStringLiteral("g_mode"));
        QString charset = mode;
        if (mode == QLatin1String("grouped"))
            charset += QLatin1Char(':') + column.value(QStringLiteral("g_groups"));
        else if (mode == QLatin1String("custom"))
            charset += QLatin1Char(':') + column.value(QStringLiteral("g_custom"));
        v.globalChoice = charsetState(charset);
        v.master = column.value(QStringLiteral("master"));
        v.expected = column.value(QStringLiteral("expected"));
        v.more = column;
        vectors.append(v);
    }
    return vectors;
}

// The rows of persite.tsv of one kind: "fast" or "a1" (the stretched scheme).
inline QList<SiteVector> loadSharedSiteVectors(const QString &kind)
{
    QList<SiteVector> rows;
    for (const SiteVector &v : loadSiteVectors(QStringLiteral("persite.tsv"))) {
        if (v.kind == kind)
            rows.append(v);
    }
    return rows;
}

// The rows of persite.tsv that the fast scheme makes.
inline QList<SiteVector> loadFastSiteVectors()
{
    return loadSharedSiteVectors(QStringLiteral("fast"));
}
