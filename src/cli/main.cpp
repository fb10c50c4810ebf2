// morlix-cli: the window's passwords from a terminal, from the same strings and settings files.
#include "cli/commands.h"
#include "cli/output.h"
#include "secure/nocoredumps.h"
#include "secure/outofmemory.h"

#include <QCoreApplication>

#include <csignal>
#include <new>

int main(int argc, char *argv[])
{
    preventCoreDumps();
    // Past a file-size limit a write fails with EFBIG instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before the toolkit opens anything that could take a closed descriptor's place.
    if (!Cli::claimStandardStreams())
        return Cli::exitIoError;
    try {
        const QCoreApplication application(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("morlix-cli"));
        QList<QByteArray> arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QByteArray(argv[i]);
        return Cli::run(arguments);
    } catch (const std::bad_alloc &) {
        endOutOfMemory("morlix-cli");
    }
}
