#pragma once

#include "cli/passwordinput.h"
#include "derive/siterecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace Cli {

// What the options ask of one call. Every member has an initializer, so that a call can name only
// the options it sets.
struct Options
{
    QString stringsFile{};
    bool stringsNamed = false; // given with --strings: it must exist
    QString settingsFile{};
    bool settingsNamed = false;
    std::optional<int> hashIndex{}; // --hash
    std::optional<QString> charset{}; // --charset, already checked to parse
    bool passwordFromStdin = false;
    bool unlisted = false;
    std::optional<QString> path{}; // --path: the item by its folders, "Mail/NAME", a "/" in a label as "\/"
    std::optional<quint32> counter{}; // --counter
    std::optional<quint32> length{}; // --length
    std::optional<SiteRecord::Scheme> scheme{}; // --scheme fast|a1|lp2|mpw
    std::optional<QString> publicText{}; // --public: the text made from instead of the label
    std::optional<QString> login{}; // --login, lp2's
    std::optional<LessPass::Rules> rules{}; // --rules LUDS
    std::optional<QString> fullName{}; // --name, mpw's
    std::optional<Spectre::Template> type{}; // --type
    std::optional<int> algorithm{}; // --algo
    std::optional<Spectre::Purpose> purpose{}; // --purpose
    std::optional<QString> context{}; // --context
    std::optional<QString> into{}; // import --into FOLDER
    std::optional<QString> output{}; // import and merge: --output FILE
};

enum class Command { List, Make, Show, Fingerprint, Import, Merge };

// One call as its command line asks for it.
struct Invocation
{
    Command command = Command::List;
    Options options;
    QString publicString; // make and show; empty when --path alone names the item
    QString importFile; // import
    QStringList files; // merge: BASE, OURS and THEIRS
};

// The arguments as the process got them, the program name first: what to run, or the exit status
// once help, the version or a usage error has been printed. Needs a QCoreApplication for the
// default files beside the executable.
std::variant<Invocation, int> parseArguments(const QList<QByteArray> &arguments, const Io &io);

// The message, the usage line and where to find help, on io.err; returns exitUsage.
int usageError(const Io &io, const QString &message);

// Why a --charset text names no set.
QString charsetError(const QString &text);

} // namespace Cli
