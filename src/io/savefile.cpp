#include "io/savefile.h"

#include <QSaveFile>

SaveResult saveFileAtomically(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    // Unbuffered, so that a full disk shows in write(): with QSaveFile's buffer it would only show
    // after commit() had already replaced the old file with an empty one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return SaveResult::OpenFailed;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting(); // the temporary file goes, the old file stays
        return SaveResult::WriteFailed;
    }
    return file.commit() ? SaveResult::Saved : SaveResult::WriteFailed;
}
