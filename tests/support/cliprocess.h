#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// morlix-cli as a process: arguments, standard input, and what it gave back (status -1 when it
// did not end by itself within ten seconds).
inline Run runCli(const QStringList &arguments, const QByteArray &input = {},
                  const QString &program = QStringLiteral(MORLIX_CLI))
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
