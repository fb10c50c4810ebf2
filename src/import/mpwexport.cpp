/*
 * Turns Spectre's flat and JSON exports into a list of sites to import. Both readers take the
 * user's full name, key ID and algorithm, and pass the sites to addSite, which either adds a site
 * or lists it as skipped with a reason. The two outcomes differ: a malformed export ends the
 * import with an error, while a well-formed site that cannot be made again is skipped and the rest
 * go on. The readers bound the numbers first, so that addSite can narrow them without loss.
 */
#include "import/mpwexport.h"

#include "import/jsonreader.h"

#include <QRegularExpression>

namespace SpectreExport {

namespace {

using SiteImport::Error;
using SiteImport::Sites;

// The result types of an export, by the numbers its files store.
struct TypeCode
{
    int code;
    std::optional<Spectre::Template> type; // none: a type that keeps state, which no scheme makes
    // Set in exactly the rows without a type, and read only for those.
    const char *skipReason;
};

constexpr TypeCode typeCodes[] = {
        {16, Spectre::Template::Maximum, nullptr},
        {17, Spectre::Template::Long, nullptr},
        {18, Spectre::Template::Medium, nullptr},
        {19, Spectre::Template::Basic, nullptr},
        {20, Spectre::Template::Short, nullptr},
        {21, Spectre::Template::Pin, nullptr},
        {30, Spectre::Template::Name, nullptr},
        {31, Spectre::Template::Phrase, nullptr},
        {1056, std::nullopt, "a password Spectre stores (Personal), which it does not make"},
        {2081, std::nullopt, "a password kept on one device only (Device)"},
        {4160, std::nullopt, "a key Spectre derives (Key), not a password"},
};

// The site, or why it is skipped; counter and algorithm as the export gives them.
void addSite(Sites &sites, const QString &name, qint64 typeCode, qint64 algorithm, qint64 counter,
             const QString &login)
{
    // Returns nothing, so that "return skip(...)" records the reason and leaves addSite in one
    // step.
    const auto skip = [&](const QString &reason) { sites.skipped << SiteImport::Skipped{name, reason}; };
    const auto code = std::find_if(std::begin(typeCodes), std::end(typeCodes),
                                   [&](const TypeCode &t) { return t.code == typeCode; });
    // An unknown number costs one site, not the whole import.
    if (code == std::end(typeCodes))
        return skip(QStringLiteral("type %1, which this Morlix does not know").arg(typeCode));
    // This must come before the type is dereferenced below.
    if (!code->type)
        return skip(QString::fromLatin1(code->skipReason));
    // The readers let numbers above latestAlgorithm through for a site, so that a newer one is
    // skipped here with its reason instead of ending the import.
    if (algorithm > Spectre::latestAlgorithm)
        return skip(QStringLiteral("algorithm %1, newer than this Morlix knows").arg(algorithm));
    if (counter == 0)
        return skip(QStringLiteral("counter 0, a password that changes with time and cannot be made again"));
    SiteImport::Site site;
    site.name = name;
    site.spectre.name = name;
    site.spectre.type = *code->type;
    site.spectre.counter = std::uint32_t(counter);
    site.algorithm = int(algorithm);
    site.login = login;
    sites.sites << site;
}

// The largest values that fit the unsigned 32-bit counter and a 32-bit int, which addSite casts
// to.
constexpr qint64 maxCounter = 0xFFFFFFFF;
constexpr qint64 maxNumber = 0x7FFFFFFF;

} // namespace

bool looksLikeFlat(QStringView firstLine)
{
    const QStringView line = firstLine.trimmed();
    // The match is exact apart from surrounding space: case counts, and so does the "#".
    return line == u"# Master Password site export" || line == u"# Spectre site export";
}

std::variant<Sites, Error> fromFlat(QStringView text)
{
    Sites sites;
    sites.source = SiteImport::Source::Spectre;
    // Formats 1 and 2: "lastUsed uses type:algorithm:counter login<TAB>site<TAB>password", the login
    // padded with spaces; format 0: "lastUsed uses type:algorithm site<TAB>password".
    static const QRegularExpression siteLine(QStringLiteral(
            "^(\\S+) +(\\d+) +(\\d+):(\\d+):(\\d+)(?: +|(?=\\t))([^\\t]*)\\t([^\\t]*)(?:\\t.*)?$"));
    // The two patterns cannot match the same line: siteLine needs a third number after the second
    // colon, and here a space or tab must follow the second number. In both, the lookahead for a
    // tab allows an empty field right after the numbers, and the trailing password is matched but
    // not captured.
    static const QRegularExpression formatZeroLine(
            QStringLiteral("^(\\S+) +(\\d+) +(\\d+):(\\d+)(?: +|(?=\\t))([^\\t]*)(?:\\t.*)?$"));
    QString format;
    // Presence is kept apart from the values because an algorithm of 0 is valid and could not be
    // told from a missing one.
    bool haveName = false, haveKeyId = false, haveAlgorithm = false;
    int number = 0;
    const auto numberIn = [](QStringView digits, qint64 highest) -> std::optional<qint64> {
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        // Digits too long for 64 bits fail the conversion and larger values fail the comparison,
        // so both come back as nothing.
        return ok && value <= highest ? std::optional<qint64>(value) : std::nullopt;
    };
    for (QStringView line : text.tokenize(u'\n')) {
        // Counted before any line is passed over, so messages give the line's place in the whole
        // text, blank and "#" lines included.
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            const QStringView header = line.sliced(1).trimmed();
            const qsizetype colon = header.indexOf(u':');
            // Titles and plain remarks have no colon and carry no value.
            if (colon < 0)
                continue;
            const QStringView key = header.first(colon);
            const QString value = header.sliced(colon + 1).trimmed().toString();
            if (key == u"Format") {
                format = value;
            } else if (key == u"Full Name" || (key == u"User Name" && !haveName)) {
                // Full Name wins in either order: it overwrites an earlier User Name, and haveName
                // keeps a later User Name out.
                sites.fullName = value;
                haveName = true;
            } else if (key == u"Key ID") {
                // Upper case here and in fromJson, so both formats give the same spelling of a key
                // ID.
                sites.keyId = value.toUpper();
                haveKeyId = true;
            } else if (key == u"Algorithm") {
                // An algorithm above the latest ends the import here, because it belongs to the
                // user and not to a single site.
                const std::optional<qint64> algorithm = numberIn(value, Spectre::latestAlgorithm);
                if (!algorithm)
                    return Error{QStringLiteral("line %1: Algorithm must be 0 to 3").arg(number)};
                sites.algorithm = int(*algorithm);
                haveAlgorithm = true;
            }
            continue;
        }
        const QString whole = line.toString();
        // With 17:3:1, the type is 17 (Long), the algorithm 3 and the counter 1; group 6 is then
        // the login and group 7 the site name.
        if (const QRegularExpressionMatch m = siteLine.match(whole); m.hasMatch()) {
            const auto type = numberIn(m.capturedView(3), maxNumber);
            const auto algorithm = numberIn(m.capturedView(4), maxNumber);
            const auto counter = numberIn(m.capturedView(5), maxCounter);
            // A number out of range makes the line malformed, so the import ends here rather than
            // in a skip.
            if (!type || !algorithm || !counter)
                return Error{QStringLiteral("line %1: type:algorithm:counter holds a number out of range")
                                     .arg(number)};
            const QString name = m.captured(7).trimmed();
            if (name.isEmpty())
                return Error{QStringLiteral("line %1: the site name is empty").arg(number)};
            addSite(sites, name, *type, *algorithm, *counter, m.captured(6).trimmed());
        } else if (const QRegularExpressionMatch m = formatZeroLine.match(whole); m.hasMatch()) {
            const auto type = numberIn(m.capturedView(3), maxNumber);
            const auto algorithm = numberIn(m.capturedView(4), maxNumber);
            const QString name = m.captured(5).trimmed();
            if (!type || !algorithm)
                return Error{
                        QStringLiteral("line %1: type:algorithm holds a number out of range").arg(number)};
            if (name.isEmpty())
                return Error{QStringLiteral("line %1: the site name is empty").arg(number)};
            // Format 0 has no counter or login. The counter is given as 1, since addSite would
            // skip a site with 0.
            addSite(sites, name, *type, *algorithm, 1, QString());
        } else {
            return Error{QStringLiteral("line %1: not a site line (last used, uses, type:algorithm:counter, "
                                        "login, site)")
                                 .arg(number)};
        }
    }
    // Checked after the loop, because header lines are accepted anywhere in the text.
    if (!haveName)
        return Error{QStringLiteral("the export names no Full Name")};
    if (!haveKeyId)
        return Error{QStringLiteral("the export names no Key ID, which proves the master password")};
    if (!haveAlgorithm)
        return Error{QStringLiteral("the export names no Algorithm")};
    sites.format = format.isEmpty() ? QStringLiteral("Spectre flat export")
                                    : QStringLiteral("Spectre flat export, format %1").arg(format);
    return sites;
}

std::variant<Sites, Error> fromJson(const QJsonObject &root)
{
    Sites sites;
    sites.source = SiteImport::Source::Spectre;
    sites.format = QStringLiteral("Spectre JSON");
    // The empty path makes messages say "user" and not ".user".
    JsonReader top(root, QString());
    const QJsonObject userObject = top.object(QStringLiteral("user"));
    // Without this check a missing "user" would go on as an empty object, and the message would
    // blame user.full_name instead.
    if (top.error())
        return *top.error();
    JsonReader user(userObject, QStringLiteral("user"));
    sites.fullName = user.text({QStringLiteral("full_name")});
    sites.keyId = user.text({QStringLiteral("key_id")}).toUpper();
    sites.algorithm = int(user.integer({QStringLiteral("algorithm")}, 0, Spectre::latestAlgorithm));
    if (user.error())
        return *user.error();
    // "services" is preferred when present. With neither key, the message says that "sites" is
    // missing.
    const QString sitesKey
            = root.contains(QLatin1String("services")) ? QStringLiteral("services") : QStringLiteral("sites");
    const QJsonObject list = top.object(sitesKey);
    if (top.error())
        return *top.error();
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        // Gives messages such as sites["name"].type is missing, so the user can find the entry.
        const QString path = sitesKey + QStringLiteral("[\"%1\"]").arg(it.key());
        if (!it->isObject())
            return Error{QStringLiteral("%1 must be an object").arg(path)};
        JsonReader site(it->toObject(), path);
        const qint64 type = site.integer({QStringLiteral("type")}, 0, maxNumber);
        const qint64 counter = site.integer({QStringLiteral("counter")}, 0, maxCounter);
        // The upper bound is wider than the user's algorithm above, which leaves a newer one for
        // addSite to skip.
        const qint64 algorithm = site.integer({QStringLiteral("algorithm")}, 0, maxNumber);
        // A missing or null login is not a fault and gives an empty one.
        const QString login = site.optionalText({QStringLiteral("login_name")});
        if (site.error())
            return *site.error();
        if (it.key().isEmpty())
            return Error{QStringLiteral("%1: the site name is empty").arg(sitesKey)};
        addSite(sites, it.key(), type, algorithm, counter, login);
    }
    return sites;
}

} // namespace SpectreExport
