#pragma once

#include "portablefolder.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTest>

#include <utility>

// The base of a test whose windows read the test's own portable folder: before each test function
// (and each of its data rows) the folder holds exactly the start files, as a fresh installation or
// a prepared one would, and the test leaves it empty. A test that needs more in init() or
// cleanupTestCase() declares its own slot and calls this one first.
class PortableFolderTest : public QObject
{
    Q_OBJECT

public:
    using Files = QList<std::pair<QString, QByteArray>>;

    explicit PortableFolderTest(Files startFiles = {}) : startFiles(std::move(startFiles)) { }

protected slots:
    void init()
    {
        removePortableFiles();
        for (const auto &[name, bytes] : std::as_const(startFiles))
            QVERIFY2(writePortableFile(name, bytes), qPrintable(portableFile(name)));
    }
    void cleanupTestCase() { removePortableFiles(); }

private:
    Files startFiles;
};
