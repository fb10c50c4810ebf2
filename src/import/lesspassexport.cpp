/*
 * Turns LessPass's JSON and CSV exports into a list of sites to import. fromJson reads each
 * profile through a JsonReader and checks for faults once its fields are read; a malformed profile
 * ends the import, while one of another version is listed as skipped. fromCsv walks the text with
 * readRecord, whose fields are views into that text, so it copies the name, URL or login it needs
 * before wiping the text. Each return from fromCsv is preceded by that wipe.
 */
#include "import/lesspassexport.h"

#include "import/jsonreader.h"
#include "secure/wipe.h"

#include <QJsonArray>
#include <QUrl>

namespace LessPassExport {

namespace {

using SiteImport::Error;
using SiteImport::Sites;

constexpr QStringView csvHeader = u"name,url,username,password";

// One record of an RFC 4180 CSV: fields split at commas; a quoted field may hold commas, line ends
// and "" for a quote. Fields are views into the text, so that no column is copied unless it is used
// (the password column never is).
struct CsvRecord
{
    QList<QStringView> fields; // quoted ones without their outer quotes, "" still doubled
    bool unterminatedQuote = false;
};

// Reads the record at position and moves position past its line end; line counts the line ends.
CsvRecord readRecord(QStringView text, qsizetype &position, int &line)
{
    CsvRecord record;
    qsizetype start = position;
    bool quoted = false; // inside a quoted field's quotes
    bool fieldQuoted = false; // the field began with a quote
    // Ends the field that began at start. The carriage return must go before the quotes are
    // tested, or a quoted last field on a CRLF line would keep its quotes.
    const auto endField = [&](qsizetype end) {
        QStringView field = text.sliced(start, end - start);
        if (field.endsWith(u'\r') && !quoted)
            field.chop(1);
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
            field = field.sliced(1, field.size() - 2);
        record.fields << field;
    };
    for (; position < text.size(); ++position) {
        const QChar c = text[position];
        // A quote has meaning only in a field that starts with one; in ab"c it is plain text.
        if (c == u'"' && (fieldQuoted || position == start)) {
            fieldQuoted = true;
            // In "a""b" the state goes on, off, on, off, so a comma after the last quote ends the
            // field.
            quoted = !quoted; // a doubled quote toggles twice
        } else if (c == u'\n') {
            // Line ends inside quotes count too, so later messages still name the right line.
            ++line;
            if (!quoted)
                break;
        } else if (c == u',' && !quoted) {
            endField(position);
            start = position + 1;
            fieldQuoted = false;
        }
    }
    // The last field has no comma after it. This also gives a blank line one empty field, which
    // fromCsv relies on to recognise it.
    endField(position);
    if (position < text.size())
        ++position; // past the line end
    record.unterminatedQuote = quoted;
    return record;
}

QString unquoted(QStringView field)
{
    // Turns a""b into a"b. readRecord cannot do this itself, since a view cannot leave characters
    // out.
    return field.toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

QString lineError(int line, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

} // namespace

bool looksLikeCsv(QStringView firstLine)
{
    return firstLine.trimmed().compare(csvHeader, Qt::CaseInsensitive) == 0;
}

std::variant<Sites, Error> fromJson(const QJsonObject &root)
{
    Sites sites;
    sites.source = SiteImport::Source::LessPass;
    sites.format = QStringLiteral("LessPass JSON");
    const auto results = root.constFind(QLatin1String("results"));
    if (results == root.constEnd() || !results->isArray())
        return Error{QStringLiteral("results must be a list of profiles")};
    const QJsonArray profiles = results->toArray();
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const QString path = QStringLiteral("results[%1]").arg(i);
        if (!profiles[i].isObject())
            return Error{QStringLiteral("%1 must be an object").arg(path)};
        JsonReader profile(profiles[i].toObject(), path);
        SiteImport::Site site;
        site.name = profile.text({QStringLiteral("site")});
        // The older spellings "numbers" and "symbol" are the same rules.
        site.lessPass.login = profile.text({QStringLiteral("login")});
        site.lessPass.rules.lowercase = profile.flag({QStringLiteral("lowercase")});
        site.lessPass.rules.uppercase = profile.flag({QStringLiteral("uppercase")});
        // When both spellings are present, the first in the list wins.
        site.lessPass.rules.digits = profile.flag({QStringLiteral("digits"), QStringLiteral("numbers")});
        site.lessPass.rules.symbols = profile.flag({QStringLiteral("symbols"), QStringLiteral("symbol")});
        // A faulty length comes back as the lowest one allowed, so the cast is in range; the error
        // check below discards it.
        site.lessPass.length
                = int(profile.integer({QStringLiteral("length")}, LessPass::minLength, LessPass::maxLength));
        site.lessPass.counter = std::uint32_t(profile.integer({QStringLiteral("counter")}, 1, 0xFFFFFFFF));
        const std::optional<qint64> version = profile.optionalInteger({QStringLiteral("version")}, 0, 1000);
        // One check covers all the reads above, and the fault returned is the first one met.
        if (profile.error())
            return *profile.error();
        if (site.name.isEmpty())
            return Error{QStringLiteral("%1.site is empty").arg(path)};
        if (!site.lessPass.rules.any())
            return Error{QStringLiteral("%1 uses no character group: one of lowercase, uppercase, digits and "
                                        "symbols must be true")
                                 .arg(path)};
        // A profile without a version is taken as version 2. Any other version is skipped rather
        // than refused, but only after its fields have been checked, so a malformed older profile
        // still ends the import.
        if (version && *version != 2) {
            sites.skipped << SiteImport::Skipped{
                    site.name,
                    QStringLiteral("a LessPass %1 profile, whose passwords are made another way")
                            .arg(*version)};
            continue;
        }
        sites.sites << site;
    }
    const QJsonValue next = root.value(QLatin1String("next"));
    // A missing or null "next" means there are no more pages. Otherwise the sites read so far are
    // kept and the user is warned.
    if (!next.isNull() && !next.isUndefined()) {
        sites.warnings << QStringLiteral("The export holds one page of profiles only (\"next\" names another "
                                         "page): export the rest and import them too.");
    }
    return sites;
}

std::variant<Sites, Error> fromCsv(QString &text)
{
    Sites sites;
    sites.source = SiteImport::Source::LessPass;
    sites.format = QStringLiteral("LessPass CSV");
    qsizetype position = 0;
    int line = 1;
    readRecord(text, position, line); // the header, which looksLikeCsv checked
    while (position < text.size()) {
        const int first = line;
        const CsvRecord record = readRecord(text, position, line);
        // Blank lines, such as one at the end of the text, are not records with missing fields.
        if (record.fields.size() == 1 && record.fields[0].trimmed().isEmpty())
            continue;
        if (record.unterminatedQuote || record.fields.size() != 4) {
            // The message below uses only the flag and the number of fields, because the fields
            // themselves point into the text just wiped.
            wipe(text);
            return Error{lineError(first,
                                   record.unterminatedQuote
                                           ? QStringLiteral("a quoted field is not closed")
                                           : QStringLiteral("4 fields expected (name,url,username,password), "
                                                            "%1 found")
                                                     .arg(record.fields.size()))};
        }
        SiteImport::Site site;
        site.name = unquoted(record.fields[0]).trimmed();
        // An entry without a name takes the host of its URL, without path or port.
        if (site.name.isEmpty())
            site.name = QUrl(unquoted(record.fields[1]).trimmed()).host();
        site.lessPass.login = unquoted(record.fields[2]);
        if (site.name.isEmpty()) {
            wipe(text);
            return Error{lineError(first, QStringLiteral("no site: both name and url are empty"))};
        }
        sites.sites << site; // LessPass's defaults: every group, length 16, counter 1
    }
    wipe(text);
    return sites;
}

} // namespace LessPassExport
