#pragma once

#include "cli/arguments.h"
#include "derive/derivation.h"
#include "derive/siterecord.h"
#include "io/filecontents.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace Cli {

// The settings make and show use for one site, and where each comes from.
struct ResolvedSite
{
    QString label; // the public string
    QString place; // how the item is named in messages: its path, or the public string when unlisted
    SiteRecord::Effect effect;
    // As show prints them: "this site's record", the settings file's name or an option ("--hash");
    // empty for a default.
    QString hashSource, setSource, lengthSource, counterSource, schemeSource;
    QString publicSource, loginSource, rulesSource, nameSource, typeSource, algorithmSource, purposeSource,
            contextSource;
};

// Why no password can be made for the site with these options.
struct SiteRefusal
{
    enum class Kind {
        Usage, // the options do not fit the site or each other
        Refused, // the site, its record or the settings make no password
    };
    Kind kind = Kind::Refused;
    QString message;
};

struct SiteResolution
{
    QStringList notes; // what the options replace for this call, to be said before the outcome
    std::variant<ResolvedSite, SiteRefusal> outcome;
};

// Finds the item for publicString (or options.path) in the strings file, reads its record and
// applies the options over it and over the settings file. Prints nothing and never needs the master
// password, so that everything that can be refused is refused before it is asked for.
SiteResolution resolveSite(const Options &options, const QString &publicString, const FileContents &strings,
                           const QByteArray &settings);

// A label in a --path: "/" separates folders, so one inside a label is "\/", and "\" is "\\".
QString pathPart(const QString &label);

// The reason for a refusal in this program's words; the window's boxes speak of its own fields.
QString refusalMessage(Derivation::Refusal refusal);

} // namespace Cli
