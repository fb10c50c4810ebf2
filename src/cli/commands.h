#pragma once

#include "cli/arguments.h"
#include "cli/passwordinput.h"

#include <QByteArray>
#include <QList>
#include <QString>

// morlix-cli as functions, so that a test can run a command in its own process as well as through
// the program.
namespace Cli {

// Prints the tree of public strings, four spaces per level, control characters escaped.
int runList(const Options &options, const Io &io);

// Prints the password for publicString as the window's Copy gives it, and a newline. The item's own
// settings apply; an empty publicString with --path takes the label from the path.
int runMake(const Options &options, const QString &publicString, const Io &io);

// Prints the settings that make would use for publicString, and where each comes from; never a password.
int runShow(const Options &options, const QString &publicString, const Io &io);

// Prints the master password's fingerprint in words, as the window shows it in symbols.
int runFingerprint(const Options &options, const Io &io);

// Prints the strings file with the sites of a LessPass or Spectre export added (a Spectre export's
// key ID checked against the master password first), or saves it to --output; the summary goes to
// standard error.
int runImport(const Options &options, const QString &fileName, const Io &io);

// Merges ours and theirs, both changed from base, as the window merges a file changed on disk, and
// writes the result to options.output (through the window's save) or standard output. An item
// changed both ways is listed on io.err and nothing is written.
int runMerge(const Options &options, const QString &base, const QString &ours, const QString &theirs,
             const Io &io);

// The whole program: arguments as the process got them, the program name first. Needs a
// QCoreApplication for the default files beside the executable.
int run(const QList<QByteArray> &arguments, const Io &io = {});

// Before anything opens a file: a closed standard input or error becomes /dev/null, so that no
// file opened later takes its place; a closed standard output is an error. False when it is closed.
bool claimStandardStreams();

} // namespace Cli
