/*
 * Turns the raw bytes of the command line into one Invocation, or into an exit status when there
 * is nothing left to run. The arguments are decoded first, then split by Qt's parser, then the
 * option values are checked, and last the command and its operands are held against the table of
 * commands. The first check that fails reports its message through usageError and ends the
 * parsing, so the order of the checks decides which of several mistakes is named. The same table
 * also gives the usage line, the command list in the help and the wording of operand errors, which
 * keeps them in step with what is accepted.
 */
#include "cli/arguments.h"

#include "charset/charactersets.h"
#include "cli/output.h"
#include "derive/derivation.h"
#include "derive/siterecord.h"
#include "io/portablefolder.h"
#include "io/utf8.h"
#include "io/writeall.h"
#include "version.h"

#include <QCommandLineParser>

#include <climits>
#include <unistd.h>

namespace Cli {

namespace {

// One row per command: its name and operands, what it reads and its help. A new command is a row
// here and a case in run().
struct CommandEntry
{
    Command command;
    QLatin1StringView name;
    QLatin1StringView operands; // as the usage line names them
    // An exact count, not a minimum. Where takesPublicString is set, one fewer is accepted too,
    // provided --path is given.
    qsizetype operandCount;
    bool takesPublicString; // --path may stand in for it, and one that begins with '-' goes after "--"
    QLatin1StringView wrongOperands; // what follows the name when the count is wrong
    bool readsStrings; // the strings file beside the executable, unless --strings names one
    // With readsStrings, this decides whether a call depends on the default files, and so whether
    // the executable's own path has to be valid UTF-8.
    bool readsSettings;
    const char *help; // each line after the first starts at the help column
};

// The order of the rows is the order in the usage line, the help and the list of names. The values
// are matched to the fields by position, and two of the three bools stand side by side after
// wrongOperands, so a swapped pair would compile without a word.
constexpr CommandEntry commands[] = {
        {Command::List,
         QLatin1StringView("list"),
         {},
         0,
         false,
         QLatin1StringView("takes no arguments"),
         true,
         false,
         "print the tree of public strings"},
        {Command::Make, QLatin1StringView("make"), QLatin1StringView("PUBLIC"), 1, true,
         QLatin1StringView("takes exactly one public string"), true, true,
         "print the password for PUBLIC, one of the strings that list shows, with\n"
         "its own settings if it has them (list marks them);\n"
         "the master password is read from the terminal (or the first line of\n"
         "standard input with --password-stdin)"},
        {Command::Show, QLatin1StringView("show"), QLatin1StringView("PUBLIC"), 1, true,
         QLatin1StringView("takes exactly one public string"), true, true,
         "print the settings that make uses for PUBLIC and where each comes\n"
         "from (the item's own settings, the settings file or an option)"},
        {Command::Fingerprint,
         QLatin1StringView("fingerprint"),
         {},
         0,
         false,
         QLatin1StringView("takes no arguments"),
         false,
         false,
         "print the master password's fingerprint, the three symbols that the\n"
         "window shows in its password field, in words"},
        {Command::Import, QLatin1StringView("import"), QLatin1StringView("FILE"), 1, false,
         QLatin1StringView("takes exactly one file"), true, false,
         "print the strings file with the sites of a LessPass export (JSON or\n"
         "CSV) or a Spectre / Master Password export (flat or JSON) added in\n"
         "a folder \"Imported from ... DATE\" (or --into FOLDER); a Spectre\n"
         "export asks for the master password and checks its key ID first;\n"
         "nothing is written unless --output names the file to save"},
        {Command::Merge, QLatin1StringView("merge"), QLatin1StringView("BASE OURS THEIRS"), 3, false,
         QLatin1StringView("takes three strings files: BASE OURS THEIRS"), false, false,
         "merge two strings files changed from BASE item by item, as the window\n"
         "merges a file changed on disk; the result goes to standard output, or\n"
         "to FILE with --output; an item changed both ways is listed and nothing\n"
         "is written (exit status 2)"},
};

// Gives "make PUBLIC" for a command with operands and plain "list" for one without, with no
// trailing space. Both branches are wrapped in QString so that the conditional has one type,
// whatever type the concatenation yields.
QString usageOf(const CommandEntry &entry)
{
    return entry.operands.isEmpty() ? QString(entry.name)
                                    : QString(entry.name + QLatin1Char(' ') + entry.operands);
}

// Joins the rows as "list | make PUBLIC | show PUBLIC" and so on. The line ends without a newline:
// usageError adds its own, and the help text brings the one it was cut at.
QString usageLine()
{
    QStringList usages;
    for (const CommandEntry &entry : commands)
        usages << usageOf(entry);
    return QStringLiteral("Usage: morlix-cli [options] ") + usages.join(QStringLiteral(" | "));
}

// "list, make, show or fingerprint"
QString commandNames()
{
    QStringList names;
    for (const CommandEntry &entry : commands)
        names << entry.name;
    // The last name is taken out of the list, so that join puts commas between the others only and
    // "or" stands before the last. takeLast needs a list that is not empty, so the table must keep
    // at least one row.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// Lays the commands out in two columns, usage on the left and help from column 16 on. The result
// goes into the parser's description, since the parser itself knows options and positional
// arguments but no commands.
QString commandsHelp()
{
    constexpr qsizetype column = 16;
    const QString indent(column, QLatin1Char(' '));
    QString text;
    for (const CommandEntry &entry : commands) {
        const QString usage = QStringLiteral("  ") + usageOf(entry);
        // The limit of column - 1 keeps at least two spaces between usage and help. "  make
        // PUBLIC" has 13 characters, which is below 15, and is padded to 16; "  merge BASE OURS
        // THEIRS" has 24, so its help starts on the next line behind the indent.
        text += usage.size() < column - 1 ? usage.leftJustified(column) : usage + QLatin1Char('\n') + indent;
        // The help is read as Latin-1, one character per byte, so a character beyond that set
        // written into the table would come out garbled. Each newline inside it takes the indent
        // along, which keeps the later lines under the first.
        text += QString::fromLatin1(entry.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent);
        text += QLatin1Char('\n');
    }
    return text;
}

// The name must match whole and in the same case. The pointer leads into the constant table, so it
// stays valid for the whole run; null means no such command, which also covers a call without one.
const CommandEntry *commandNamed(const QString &name)
{
    for (const CommandEntry &entry : commands) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// What follows "unknown hash function 'X'": the names the option takes.
QString hashNamesHint()
{
    // The indexes start at 0, so the highest number is one less than the count of names: fourteen
    // names give 0-13. This range follows the list, while the one in the help of --hash is written
    // out by hand.
    return QStringLiteral("; use one of %1, or its number 0-%2")
            .arg(Derivation::hashNames().join(QStringLiteral(", ")))
            .arg(Derivation::hashNames().size() - 1);
}

// The default files lie beside the executable, whose path the toolkit decodes as UTF-8; bytes that
// are not UTF-8 would quietly name another file.
bool executablePathIsUtf8()
{
    char path[PATH_MAX];
    // readlink puts no terminating zero behind the path, so the length it returns is the only mark
    // of where the path ends.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // A link that cannot be read counts as valid: there are no bytes to judge, and the call is not
    // refused for it.
    return length < 0 || decodeUtf8(QByteArrayView(path, length)).has_value();
}

} // namespace

// Prints the message, then the usage line and a pointer to --help, on the error output. It returns
// the exit status, so that a failed check can be written as a single return statement.
int usageError(const Io &io, const QString &message)
{
    say(io, message);
    writeAll(io.err,
             (usageLine() + QStringLiteral("\nTry 'morlix-cli --help' for more information.\n")).toUtf8());
    return exitUsage;
}

// The extra hint appears only where the text begins with "grouped:", as in "grouped:101", where
// the form was recognised but the digits are wrong. For a text such as "hex" it would explain a
// form that was not tried.
QString charsetError(const QString &text)
{
    QString message = QStringLiteral("unknown character set %1").arg(quoted(text));
    if (text.startsWith(QLatin1String("grouped:")))
        message += QStringLiteral(
                "; grouped: needs seven 0/1 digits (a-z A-Z 0-9 and special groups 1\u20134)");
    return message;
}

// An Invocation in the result means there is a command to run; an int means the call is already
// answered (help, version or a usage error) and is its exit status.
std::variant<Invocation, int> parseArguments(const QList<QByteArray> &arguments, const Io &io)
{
    // The parser takes the first entry for the program's name and does not parse it. A fixed name
    // stands there, so arguments[0] is never decoded and a program path that is not UTF-8 does no
    // harm here.
    QStringList texts{QStringLiteral("morlix-cli")};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Decoding is strict and comes before the parser, so that bytes which are not UTF-8 are
        // refused instead of being replaced and then used as a different string or file name. The
        // number in the message counts from 1 for the first argument after the program's name.
        std::optional<QString> text = decodeUtf8(arguments[i]);
        if (!text)
            return usageError(io,
                              QStringLiteral("argument %1 is not valid UTF-8: %2")
                                      .arg(i)
                                      .arg(escapeBytes(arguments[i])));
        texts << *text;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Makes Morlix passwords from a terminal, from the same strings and settings "
                           "files.\n\nCommands:\n")
            + commandsHelp()
            + QStringLiteral(
                    "\nExit status: 0 done; 2 no password can be made (or a file cannot be imported, or\n"
                    "merge found items changed both ways); 64 usage error; 66 a file named with\n"
                    "--strings, --settings, import or merge cannot be read; 74 the output could not be\n"
                    "written."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Show the version."));
    // The third argument, the value's name, is what makes an option take a value. Options declared
    // without one, such as --password-stdin and --unlisted, are plain switches, and the parser
    // reports an error if a value is attached to them.
    const QCommandLineOption stringsOption(QStringLiteral("strings"),
                                           QStringLiteral("Read the public strings from FILE."),
                                           QStringLiteral("FILE"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Read the settings from FILE."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption hashOption(
            QStringLiteral("hash"),
            QStringLiteral("Use this hash function (MD2 ... WHIRLPOOL, or 0-13) for this call."),
            QStringLiteral("NAME"));
    const QCommandLineOption charsetOption(
            QStringLiteral("charset"),
            QStringLiteral("Use this character set for this call: all, hexl, hexu, grouped:1111111 "
                           "(a-z A-Z 0-9 and special groups 1-4) or custom:TEXT."),
            QStringLiteral("SET"));
    const QCommandLineOption stdinOption(
            QStringLiteral("password-stdin"),
            QStringLiteral("Read the master password from the first line of standard input."));
    const QCommandLineOption unlistedOption(
            QStringLiteral("unlisted"),
            QStringLiteral("Make the password for a PUBLIC string that is not in the strings file."));
    const QCommandLineOption pathOption(
            QStringLiteral("path"),
            QStringLiteral("Choose the item by its folders, as in Mail/NAME (a / inside a label is \\/), "
                           "when several items have the label; PUBLIC may then be left out."),
            QStringLiteral("PATH"));
    const QCommandLineOption counterOption(
            QStringLiteral("counter"),
            QStringLiteral("Use this counter (0 to 4294967295; 0 is the original password) for this call."),
            QStringLiteral("N"));
    const QCommandLineOption lengthOption(
            QStringLiteral("length"),
            QStringLiteral("Keep only the first N characters of the password for this call."),
            QStringLiteral("N"));
    const QCommandLineOption schemeOption(
            QStringLiteral("scheme"),
            QStringLiteral("Make the password on this scheme for this call: fast (a hash function, as "
                           "ever), a1 (stretched with Argon2id, about 0.1 s; needs a length of 1 to 128), "
                           "lp2 (LessPass 2; starts from login '', rules 1111, length 16, counter 1) or "
                           "mpw (Master Password / Spectre; needs --name; starts from type long, algo 3, "
                           "counter 1)."),
            QStringLiteral("SCHEME"));
    const QCommandLineOption publicOption(
            QStringLiteral("public"),
            QStringLiteral("Make the password from TEXT instead of the label for this call."),
            QStringLiteral("TEXT"));
    const QCommandLineOption loginOption(QStringLiteral("login"),
                                         QStringLiteral("lp2: the login for this call (may be empty)."),
                                         QStringLiteral("TEXT"));
    const QCommandLineOption rulesOption(
            QStringLiteral("rules"),
            QStringLiteral(
                    "lp2: four digits 0/1 for lowercase, uppercase, digits, symbols (at least one 1)."),
            QStringLiteral("LUDS"));
    const QCommandLineOption nameOption(QStringLiteral("name"),
                                        QStringLiteral("mpw: the user's full name for this call."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption typeOption(
            QStringLiteral("type"),
            QStringLiteral("mpw: maximum, long, medium, short, basic, pin, name or phrase."),
            QStringLiteral("TYPE"));
    const QCommandLineOption algoOption(QStringLiteral("algo"),
                                        QStringLiteral("mpw: the algorithm version, 0 to 3."),
                                        QStringLiteral("N"));
    const QCommandLineOption purposeOption(
            QStringLiteral("purpose"),
            QStringLiteral("mpw: auth (a password), ident (a login name) or rec (a security answer)."),
            QStringLiteral("PURPOSE"));
    const QCommandLineOption contextOption(
            QStringLiteral("context"), QStringLiteral("mpw: the context, e.g. a security question's word."),
            QStringLiteral("TEXT"));
    const QCommandLineOption intoOption(
            QStringLiteral("into"),
            QStringLiteral("import: add the sites to the top-level folder FOLDER (made if missing)."),
            QStringLiteral("FOLDER"));
    const QCommandLineOption outputOption(
            QStringLiteral("output"),
            QStringLiteral("import, merge: save the strings to FILE (as Save Strings does) instead of "
                           "printing them."),
            QStringLiteral("FILE"));
    // An option has to be in this list as well as declared above: the parser treats one that is
    // missing here as unknown.
    parser.addOptions({helpOption,    versionOption, stringsOption,  settingsOption, hashOption,
                       charsetOption, stdinOption,   unlistedOption, pathOption,     counterOption,
                       lengthOption,  schemeOption,  publicOption,   loginOption,    rulesOption,
                       nameOption,    typeOption,    algoOption,     purposeOption,  contextOption,
                       intoOption,    outputOption});
    // Serves the help text only. The parser does not check positional arguments against it; their
    // number is checked further down.
    parser.addPositionalArgument(QStringLiteral("command"), commandNames());

    // parse() only reports failure, where process() would print the message and end the program
    // itself, past io and the exit statuses used here.
    if (!parser.parse(texts)) {
        QString message = escapeControls(parser.errorText());
        // "make -weird" reads -weird as the options -w -e -i -r -d.
        for (const CommandEntry &entry : commands) {
            // The advice is added only for an unknown option together with a command that takes a
            // public string; a missing value, for instance, gets the bare message. The command is
            // looked for among all the arguments, since after a failed parse it need not stand
            // first.
            if (entry.takesPublicString && !parser.unknownOptionNames().isEmpty()
                && texts.contains(entry.name)) {
                message += QStringLiteral("\nA public string that begins with '-' goes after '--': "
                                          "morlix-cli %1 -- -example")
                                   .arg(entry.name);
                // One example is enough: with both "make" and "show" among the arguments, the
                // earlier row of the table gives it.
                break;
            }
        }
        return usageError(io, message);
    }
    // Help and version are answered before any value or command is checked, so "--hash nonsense
    // --help" still shows the help. An option the parser does not know has already ended the call
    // above. With both given, help wins.
    if (parser.isSet(helpOption)) {
        // The toolkit's first line names the program by the path it was started with.
        const QString help = parser.helpText();
        // Everything before the first newline is dropped and usageLine put in its place; the
        // newline itself stays, as mid starts at it.
        return writeOutput(io, (usageLine() + help.mid(help.indexOf(QLatin1Char('\n')))).toUtf8());
    }
    if (parser.isSet(versionOption))
        return writeOutput(io,
                           QByteArrayLiteral("morlix-cli " MORLIX_VERSION "\n")
                                   + SiteRecord::supportedText().toUtf8() + '\n');

    Invocation call;
    Options &options = call.options;
    // Kept beside the path because the path alone does not tell whether the user named the file or
    // it is the default. The test of the executable's folder below depends on it. An option given
    // more than once counts with its last value.
    options.stringsNamed = parser.isSet(stringsOption);
    options.settingsNamed = parser.isSet(settingsOption);
    options.stringsFile
            = options.stringsNamed ? parser.value(stringsOption) : portableFilePath(stringsFileName);
    options.settingsFile
            = options.settingsNamed ? parser.value(settingsOption) : portableFilePath(settingsFileName);
    options.passwordFromStdin = parser.isSet(stdinOption);
    options.unlisted = parser.isSet(unlistedOption);
    // An option that is not given leaves its field unset, which keeps "not asked for" apart from a
    // value that was asked for, here and for the options that follow.
    if (parser.isSet(hashOption)) {
        options.hashIndex = Derivation::hashIndexFromName(parser.value(hashOption));
        if (!options.hashIndex)
            return usageError(io,
                              QStringLiteral("unknown hash function %1").arg(quoted(parser.value(hashOption)))
                                      + hashNamesHint());
    }
    if (parser.isSet(charsetOption)) {
        options.charset = parser.value(charsetOption);
        // Parsed only to check the text; the resulting state is dropped and the text itself kept.
        // What it finally means depends on the settings it is laid over, and here an empty default
        // stands in for them.
        if (!CharacterSets::parseCharset(*options.charset, {}))
            return usageError(io, charsetError(*options.charset));
    }

    if (parser.isSet(pathOption))
        options.path = parser.value(pathOption);
    // One spelling per number, as in a record.
    if (parser.isSet(counterOption)) {
        options.counter = SiteRecord::parseNumber(parser.value(counterOption));
        // The test is whether a number was read, not what it is, so a counter of 0 passes.
        if (!options.counter)
            return usageError(io,
                              QStringLiteral("--counter takes a number from 0 to 4294967295, not %1")
                                      .arg(quoted(parser.value(counterOption))));
    }
    // The scheme words are compared exactly, in lowercase. Each option is judged on its own here;
    // whether a login or a type suits the chosen scheme is not looked at in this function.
    if (parser.isSet(schemeOption)) {
        const QString scheme = parser.value(schemeOption);
        if (scheme == QLatin1String("fast"))
            options.scheme = SiteRecord::Scheme::Fast;
        else if (scheme == QLatin1String("a1"))
            options.scheme = SiteRecord::Scheme::Stretched;
        else if (scheme == QLatin1String("lp2"))
            options.scheme = SiteRecord::Scheme::LessPass;
        else if (scheme == QLatin1String("mpw"))
            options.scheme = SiteRecord::Scheme::Spectre;
        else
            return usageError(io,
                              QStringLiteral("unknown scheme %1: fast, a1, lp2 or mpw").arg(quoted(scheme)));
    }
    // Keeps an empty text apart from a missing option: --login '' sets the field to an empty
    // string, while no --login leaves it unset.
    const auto text = [&](const QCommandLineOption &option, std::optional<QString> &value) {
        if (parser.isSet(option))
            value = parser.value(option);
    };
    text(publicOption, options.publicText);
    text(loginOption, options.login);
    text(nameOption, options.fullName);
    text(contextOption, options.context);
    text(intoOption, options.into);
    text(outputOption, options.output);
    if (parser.isSet(rulesOption)) {
        options.rules = SiteRecord::parseRules(parser.value(rulesOption));
        if (!options.rules)
            return usageError(
                    io,
                    QStringLiteral("--rules takes four digits 0 or 1 (lowercase, uppercase, digits, "
                                   "symbols) with at least one 1, not %1")
                            .arg(quoted(parser.value(rulesOption))));
    }
    if (parser.isSet(typeOption)) {
        options.type = Spectre::templateFromWord(parser.value(typeOption));
        if (!options.type)
            return usageError(
                    io,
                    QStringLiteral("unknown type %1: maximum, long, medium, short, basic, pin, name or "
                                   "phrase")
                            .arg(quoted(parser.value(typeOption))));
    }
    if (parser.isSet(algoOption)) {
        const std::optional<quint32> algorithm = SiteRecord::parseNumber(parser.value(algoOption));
        // The range is checked while the number is still unsigned, before it becomes an int;
        // 4294967295 is refused here and never turns negative. The 3 in the message is written
        // out, so it has to be changed together with latestAlgorithm.
        if (!algorithm || *algorithm > quint32(Spectre::latestAlgorithm))
            return usageError(
                    io, QStringLiteral("--algo takes 0 to 3, not %1").arg(quoted(parser.value(algoOption))));
        options.algorithm = int(*algorithm);
    }
    if (parser.isSet(purposeOption)) {
        options.purpose = Spectre::purposeFromWord(parser.value(purposeOption));
        if (!options.purpose)
            return usageError(io,
                              QStringLiteral("unknown purpose %1: auth, ident or rec")
                                      .arg(quoted(parser.value(purposeOption))));
    }
    if (parser.isSet(lengthOption)) {
        options.length = SiteRecord::parseNumber(parser.value(lengthOption));
        // parseNumber accepts 0, which is a proper counter but not a length, so it is refused
        // separately. There is no upper limit here: the 128 named in the help of --scheme concerns
        // a1 alone.
        if (!options.length || *options.length < 1)
            return usageError(io,
                              QStringLiteral("--length takes a number from 1, not %1")
                                      .arg(quoted(parser.value(lengthOption))));
    }

    const QStringList positional = parser.positionalArguments();
    // value(0) gives an empty string when there are no positional arguments, so a missing command
    // ends in the same branch as an unknown one and only the message differs.
    const CommandEntry *entry = commandNamed(positional.value(0));
    if (!entry) {
        return usageError(io,
                          positional.isEmpty()
                                  ? QStringLiteral("no command given")
                                  : QStringLiteral("unknown command %1").arg(quoted(positional.first())));
    }
    const qsizetype operands = positional.size() - 1;
    // "make" alone fails, but "make --path Mail/NAME" passes with no operand, and a PUBLIC beside
    // --path is accepted too. For the commands that take no public string --path changes nothing:
    // merge needs its three files either way.
    if (operands != entry->operandCount
        && !(entry->takesPublicString && options.path && operands == entry->operandCount - 1))
        return usageError(io, QString(entry->name + QLatin1Char(' ') + entry->wrongOperands));
    // Only a default that this command would really read counts. fingerprint and merge read
    // neither file and run from any folder; list needs just --strings to do so, make and show need
    // both options.
    const bool usesDefaults = (entry->readsStrings && !options.stringsNamed)
            || (entry->readsSettings && !options.settingsNamed);
    if (usesDefaults && !executablePathIsUtf8()) {
        return usageError(io,
                          QStringLiteral("the folder morlix-cli runs from is not valid UTF-8, so its files "
                                         "cannot be found there; name them with --strings and --settings"));
    }
    // Refused for the other commands instead of being ignored, so that nobody believes a file was
    // saved when the result was only printed.
    if (parser.isSet(outputOption) && entry->command != Command::Merge && entry->command != Command::Import)
        return usageError(io, QStringLiteral("--output is for import and merge"));
    call.command = entry->command;
    // Empty when PUBLIC was left out, which the count check allows only together with --path; the
    // item is then given by options.path alone.
    if (entry->takesPublicString)
        call.publicString = positional.value(1);
    if (entry->command == Command::Import)
        call.importFile = positional.value(1);
    // Everything after the command's name, in the order BASE, OURS, THEIRS. The count check above
    // guarantees exactly three entries.
    if (entry->command == Command::Merge)
        call.files = positional.mid(1);
    // Up to here only the words of the call have been checked. This function opens neither the
    // strings and settings files nor those named for import and merge, so whether they can be read
    // is still open.
    return call;
}

} // namespace Cli
