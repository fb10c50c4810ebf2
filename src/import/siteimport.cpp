/*
 * Turns the bytes of a password-scheme export into a list of sites, works out which of them a
 * folder of the strings tree lacks, and edits the tree to match. The parsed Sites pass from parse
 * to planFor, which has itemOf make each site's label and record and compares them with what
 * itemsIn read from the folder. The plan's added items go to addTo, whose returned row numbers are
 * all that takeBack has to undo the change. Nothing is kept between calls, so the caller carries
 * the results along and gives itemsIn and addTo the same folder name.
 */
#include "import/siteimport.h"

#include "derive/siterecord.h"
#include "import/lesspassexport.h"
#include "import/mpwexport.h"
#include "io/utf8.h"
#include "secure/wipe.h"
#include "strings/stringsfile.h"
#include "strings/treemodel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace SiteImport {

namespace {

const QString notAnExport = QStringLiteral(
        "this is no export Morlix reads (LessPass JSON or CSV, Spectre or Master Password flat or JSON)");

std::variant<Sites, Error> fromJson(const QByteArray &bytes)
{
    QJsonParseError problem;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &problem);
    if (problem.error != QJsonParseError::NoError) {
        const int line = int(bytes.first(qMin(qsizetype(problem.offset), bytes.size())).count('\n')) + 1;
        return Error{QStringLiteral("line %1: not JSON (%2)").arg(line).arg(problem.errorString())};
    }
    if (!document.isObject())
        return Error{notAnExport};
    const QJsonObject root = document.object();
    // Tested first, so an object with both keys is read as LessPass.
    if (root.contains(QLatin1String("results")))
        return LessPassExport::fromJson(root);
    if (root.contains(QLatin1String("user")))
        return SpectreExport::fromJson(root);
    return Error{notAnExport
                 + QStringLiteral(": a JSON export holds \"results\" (LessPass) or \"user\" (Spectre)")};
}

} // namespace

std::variant<Sites, Error> parse(const QByteArray &bytes)
{
    std::optional<QString> decoded = decodeUtf8(bytes);
    if (!decoded)
        return Error{QStringLiteral("the file is not UTF-8 text: ") + notAnExport};
    QString &text = *decoded;
    // A byte order mark is not white space, so trimmed() would leave it in front of the brace and
    // the JSON would not be recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringView start = QStringView(text).trimmed();
    std::variant<Sites, Error> result = Error{QStringLiteral("line 1: ") + notAnExport};
    if (start.startsWith(u'{')) {
        // JSON is parsed from bytes, not text, which keeps the error offset a count of bytes.
        result = fromJson(bytes);
    } else {
        // Without a newline end is -1 and the whole text is the first line. It is cut from the
        // untrimmed text, so a blank line at the top is itself the first line.
        const qsizetype end = text.indexOf(u'\n');
        const QStringView firstLine = QStringView(text).first(end < 0 ? text.size() : end);
        if (SpectreExport::looksLikeFlat(firstLine))
            result = SpectreExport::fromFlat(text);
        else if (LessPassExport::looksLikeCsv(firstLine))
            result = LessPassExport::fromCsv(text);
    }
    // Comes last, since the readers work from text and both start and firstLine point into it.
    wipe(text); // a CSV's passwords
    return result;
}

KeyCheck checkMasterPassword(const Sites &sites, const QString &masterPassword)
{
    if (sites.keyId.isEmpty())
        return KeyCheck::DoesNotMatch;
    const Spectre::UserKey key = Spectre::UserKey::of(sites.fullName, masterPassword, sites.algorithm);
    // Kept apart from a mismatch, so that a lack of memory is not reported as a wrong master
    // password.
    if (key.isNull())
        return KeyCheck::OutOfMemory;
    return key.keyId() == sites.keyId ? KeyCheck::Matches : KeyCheck::DoesNotMatch;
}

QString folderName(Source source, const QDate &date)
{
    return QStringLiteral("Imported from %1 %2")
            .arg(source == Source::LessPass ? QStringLiteral("LessPass") : QStringLiteral("Spectre"),
                 date.toString(Qt::ISODate));
}

Item itemOf(const Sites &sites, const Site &site)
{
    SiteRecord::Record record;
    if (sites.source == Source::LessPass) {
        record.scheme = SiteRecord::Scheme::LessPass;
        record.login = site.lessPass.login;
        record.rules = site.lessPass.rules;
        record.length = quint32(site.lessPass.length);
        record.counter = site.lessPass.counter;
    } else {
        record.scheme = SiteRecord::Scheme::Spectre;
        record.fullName = sites.fullName;
        record.type = site.spectre.type;
        // The site's own algorithm, which may differ from sites.algorithm, the one the key ID is
        // checked with.
        record.algorithm = site.algorithm;
        record.counter = site.spectre.counter;
    }
    QString label = StringsFile::normalizedText(site.name);
    // Different names can end up with one label: two that differ only in a character above Latin-1
    // both show "?" there. The whole name in publicText keeps their records different, so planFor
    // does not take one for a repeat of the other.
    if (label != site.name) {
        label = StringsFile::normalizedText(QString::fromLatin1(Derivation::inputBytes(site.name)));
        record.publicText = site.name;
    }
    if (label.isEmpty())
        label = QStringLiteral("?");
    return {label, SiteRecord::write(record)};
}

Plan planFor(const Sites &sites, const QList<Item> &inFolder)
{
    Plan plan;
    // A copy that grows with each item added, which is how repeats within the export are found.
    // With A in the folder and A, B, B in the export, added is B and alreadyThere is A, B. A site
    // whose counter changed has another record and is added beside the old item.
    QList<Item> present = inFolder;
    for (const Site &site : sites.sites) {
        const Item item = itemOf(sites, site);
        if (present.contains(item)) {
            plan.alreadyThere << item.label;
            continue;
        }
        present << item;
        plan.added << item;
    }
    return plan;
}

namespace {

int folderRowOf(const TreeModel &model, const QString &folder)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data().toString() == folder)
            return row;
    }
    return -1;
}

} // namespace

QList<Item> itemsIn(const TreeModel &model, const QString &folder)
{
    QList<Item> items;
    const int row = folderRowOf(model, folder);
    if (row < 0)
        return items;
    const QModelIndex parent = model.index(row, 0);
    for (int child = 0; child < model.rowCount(parent); ++child) {
        const QModelIndex index = model.index(child, 0, parent);
        items << Item{index.data().toString(), index.data(TreeModel::ExtraTextRole).toString()};
    }
    return items;
}

Added addTo(TreeModel &model, const QString &folder, const QList<Item> &items)
{
    Added added;
    added.folderRow = folderRowOf(model, folder);
    if (added.folderRow < 0) {
        added.newFolder = true;
        added.folderRow = model.rowCount();
        model.insertRows(added.folderRow, 1);
        model.setData(model.index(added.folderRow, 0), folder);
    }
    const QModelIndex parent = model.index(added.folderRow, 0);
    // Counted before the insert: in a folder of 3 items, 2 new ones get firstRow 3 and become rows
    // 3 and 4.
    added.firstRow = model.rowCount(parent);
    added.count = int(items.size());
    model.insertRows(added.firstRow, added.count, parent);
    for (int i = 0; i < added.count; ++i) {
        const QModelIndex index = model.index(added.firstRow + i, 0, parent);
        model.setData(index, items[i].label);
        model.setData(index, items[i].record, TreeModel::ExtraTextRole);
    }
    return added;
}

// Works by position alone, so it must run before any other change shifts the rows. A folder that
// addTo made goes whole, with whatever was put into it since.
void takeBack(TreeModel &model, const Added &added)
{
    if (added.newFolder)
        model.removeRows(added.folderRow, 1);
    else
        model.removeRows(added.firstRow, added.count, model.index(added.folderRow, 0));
}

QString summary(const Sites &sites, const Plan &plan, const QString &folder)
{
    const auto count = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 site") : QStringLiteral("%1 sites").arg(n);
    };
    QStringList lines;
    lines << QStringLiteral("Added %1 from the %2 to \"%3\".")
                     .arg(count(plan.added.size()), sites.format, folder);
    if (!plan.alreadyThere.isEmpty()) {
        lines << QStringLiteral("Skipped %1 already there: %2.")
                         .arg(count(plan.alreadyThere.size()), plan.alreadyThere.join(QStringLiteral(", ")));
    }
    if (!sites.skipped.isEmpty()) {
        lines << QStringLiteral("Skipped %1 that no scheme can make:").arg(count(sites.skipped.size()));
        // Both values go into one arg() call, which leaves a "%2" inside a site's name as it is;
        // chained calls would replace it.
        for (const Skipped &skipped : sites.skipped)
            lines << QStringLiteral("  %1: %2").arg(skipped.name, skipped.reason);
    }
    QStringList logins;
    // Goes through every site read, not just the added ones, so the login of a site already there
    // is named too.
    for (const Site &site : sites.sites) {
        if (!site.login.isEmpty())
            logins << QStringLiteral("%1 (%2)").arg(site.name, site.login);
    }
    if (!logins.isEmpty()) {
        lines << QStringLiteral("The login names Spectre stored make no password and were not imported: %1.")
                         .arg(logins.join(QStringLiteral(", ")));
    }
    lines << sites.warnings;
    return lines.join(u'\n');
}

} // namespace SiteImport
