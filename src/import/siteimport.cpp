#include "import/siteimport.h"

#include "import/lesspassexport.h"
#include "import/spectreexport.h"
#include "io/utf8.h"
#include "secure/wipe.h"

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
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringView start = QStringView(text).trimmed();
    std::variant<Sites, Error> result = Error{QStringLiteral("line 1: ") + notAnExport};
    if (start.startsWith(u'{')) {
        result = fromJson(bytes);
    } else {
        const qsizetype end = text.indexOf(u'\n');
        const QStringView firstLine = QStringView(text).first(end < 0 ? text.size() : end);
        if (SpectreExport::looksLikeFlat(firstLine))
            result = SpectreExport::fromFlat(text);
        else if (LessPassExport::looksLikeCsv(firstLine))
            result = LessPassExport::fromCsv(text);
    }
    wipe(text); // a CSV's passwords
    return result;
}

KeyCheck checkMasterPassword(const Sites &sites, const QString &masterPassword)
{
    if (sites.keyId.isEmpty())
        return KeyCheck::DoesNotMatch;
    const Spectre::UserKey key = Spectre::UserKey::of(sites.fullName, masterPassword, sites.algorithm);
    if (key.isNull())
        return KeyCheck::OutOfMemory;
    return key.keyId() == sites.keyId ? KeyCheck::Matches : KeyCheck::DoesNotMatch;
}

} // namespace SiteImport
