/*
 * Serialises password test vectors into the text an importer reads: paged JSON and quoted CSV for
 * LessPassRow, flat lines and keyed JSON for Spectre. A LessPassRow goes straight to its writers,
 * while a SpectreRow first passes through lineOf(), which reduces it to the plain numbers and text
 * of a SpectreLine; a test may also fill one by hand. The user's data comes apart from the lines
 * as a SpectreUser, so the caller has to keep the two matched. The functions share no state, and
 * of the outputs only the CSV carries the expected passwords.
 */
#pragma once

#include "peervectors.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

// Exports as LessPass and Spectre write them, built from vector rows, for the import tests.
namespace PeerExports {

// Leaves out row.master and row.expected, so a test still needs the row itself to check an
// imported profile. The id is the same for every row and cannot tell two profiles apart.
inline QJsonObject lessPassProfile(const LessPassRow &row)
{
    const LessPass::Rules &r = row.profile.rules;
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("0b9e0d5c")},
                       {QStringLiteral("site"), row.site},
                       {QStringLiteral("login"), row.profile.login},
                       {QStringLiteral("lowercase"), r.lowercase},
                       {QStringLiteral("uppercase"), r.uppercase},
                       {QStringLiteral("digits"), r.digits},
                       {QStringLiteral("symbols"), r.symbols},
                       {QStringLiteral("length"), row.profile.length},
                       {QStringLiteral("counter"), double(row.profile.counter)},
                       {QStringLiteral("version"), 2}};
}

// The command line's JSON: one page of profiles, "next" naming the following page, if any.
inline QByteArray lessPassJson(const QList<LessPassRow> &rows, const QJsonValue &next = QJsonValue::Null)
{
    // The array keeps the order of the rows and any repeated site; the count below is that of this
    // page alone.
    QJsonArray results;
    for (const LessPassRow &row : rows)
        results << lessPassProfile(row);
    return QJsonDocument(QJsonObject{{QStringLiteral("count"), rows.size()},
                                     {QStringLiteral("next"), next},
                                     {QStringLiteral("previous"), QJsonValue::Null},
                                     {QStringLiteral("results"), results}})
            .toJson();
}

// Wraps every field, even an empty one, so that commas and line ends inside it stay data. Inner
// quotes are doubled before the outer ones are added, or those would be doubled too: a"b becomes
// "a""b".
inline QString csvField(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// name,url,username,password, with each row's expected password in the last column (CR LF ends).
inline QByteArray lessPassCsv(const QList<LessPassRow> &rows)
{
    QString text = QStringLiteral("name,url,username,password\r\n");
    for (const LessPassRow &row : rows) {
        text += csvField(row.site) + u',' + csvField(QStringLiteral("https://") + row.site) + u','
                + csvField(row.profile.login) + u',' + csvField(row.expected) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// The numbers the exports store for the result types.
inline int typeCode(Spectre::Template type)
{
    switch (type) {
    case Spectre::Template::Maximum:
        return 16;
    case Spectre::Template::Long:
        return 17;
    case Spectre::Template::Medium:
        return 18;
    case Spectre::Template::Basic:
        return 19;
    case Spectre::Template::Short:
        return 20;
    case Spectre::Template::Pin:
        return 21;
    case Spectre::Template::Name:
        return 30;
    case Spectre::Template::Phrase:
        return 31;
    }
    // Reached only by a value that has no case above; without a default label there, compilers can
    // warn about an enumerator that was left out.
    return 0;
}

struct SpectreUser
{
    QString fullName;
    QString keyId;
    // Goes into the header of an export; each SpectreLine carries an algorithm of its own, which
    // may differ.
    int algorithm = 3;
};

// A site line of the flat export; format 0 has neither counter nor login.
struct SpectreLine
{
    QString site;
    // A plain number, which can also hold codes that typeCode() never returns; 17 is its code for
    // Long.
    int type = 17;
    int algorithm = 3;
    qint64 counter = 1;
    QString login;
};

// Drops the row's purpose, context, full name, key ID and passwords. The values reach SpectreLine
// by position: type and algorithm are both int, so swapping them would still compile.
inline SpectreLine lineOf(const SpectreRow &row)
{
    return {row.site.name, typeCode(row.site.type), row.algorithm, row.site.counter, QString()};
}

// Any format but 0 gets the layout with counter and login, while the header shows the number as
// given. The column headings are the same for both layouts.
inline QByteArray spectreFlat(const SpectreUser &user, const QList<SpectreLine> &lines, int format = 1,
                              const QString &title = QStringLiteral("Master Password"))
{
    QString text = QStringLiteral("# %1 site export\n").arg(title);
    text += QStringLiteral("#     Export of site names and stored passwords (unless device-private) "
                           "encrypted with the master key.\n#\n##\n");
    text += QStringLiteral("# Format: %1\n# Date: 2021-02-18T10:00:00Z\n").arg(format);
    text += QStringLiteral("# User Name: %1\n# Full Name: %1\n# Avatar: 0\n").arg(user.fullName);
    text += QStringLiteral("# Key ID: %1\n# Version: 2.7\n# Algorithm: %2\n# Default Type: 17\n")
                    .arg(user.keyId)
                    .arg(user.algorithm);
    text += QStringLiteral("# Passwords: PROTECTED\n##\n#\n#               Last     Times  Password      "
                           "Login\tSite\tSite\n#               used      used      type       "
                           "name\tname\tpassword\n");
    for (const SpectreLine &line : lines) {
        if (format == 0) {
            text += QStringLiteral("2021-02-18T10:00:00Z  %1  %2:%3  %4\t\n")
                            .arg(3, 8)
                            .arg(line.type)
                            .arg(line.algorithm)
                            .arg(line.site, 25);
        } else {
            // Width 25 pads on the left and never cuts: example.org gets 14 spaces in front, and
            // an empty login becomes 25 spaces. Type 17, algorithm 3 and counter 1 give 17:3:1,
            // where format 0 has 17:3. The TAB after the site leaves the password column empty.
            text += QStringLiteral("2021-02-18T10:00:00Z  %1  %2:%3:%4  %5\t%6\t\n")
                            .arg(3, 8)
                            .arg(line.type)
                            .arg(line.algorithm)
                            .arg(line.counter)
                            .arg(line.login, 25)
                            .arg(line.site, 25);
        }
    }
    return text.toUtf8();
}

inline QByteArray spectreJson(const SpectreUser &user, const QList<SpectreLine> &lines,
                              const QString &listKey = QStringLiteral("sites"))
{
    QJsonObject sites;
    for (const SpectreLine &line : lines) {
        // The site name is the key, so a later line with the same name replaces the earlier one,
        // whereas spectreFlat() writes both.
        sites[line.site] = QJsonObject{{QStringLiteral("type"), line.type},
                                       {QStringLiteral("counter"), double(line.counter)},
                                       {QStringLiteral("algorithm"), line.algorithm},
                                       {QStringLiteral("login_name"), line.login},
                                       {QStringLiteral("uses"), 3},
                                       {QStringLiteral("last_used"), QStringLiteral("2021-02-18T10:00:00Z")}};
    }
    const QJsonObject userObject{{QStringLiteral("full_name"), user.fullName},
                                 {QStringLiteral("key_id"), user.keyId},
                                 {QStringLiteral("algorithm"), user.algorithm},
                                 {QStringLiteral("avatar"), 0},
                                 {QStringLiteral("default_type"), 17}};
    const QJsonObject exportObject{{QStringLiteral("format"), 2}, {QStringLiteral("redacted"), true}};
    return QJsonDocument(QJsonObject{{QStringLiteral("export"), exportObject},
                                     {QStringLiteral("user"), userObject},
                                     {listKey, sites}})
            .toJson();
}

} // namespace PeerExports
