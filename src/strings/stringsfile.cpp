#include "strings/stringsfile.h"

#include "strings/treemodel.h"

namespace StringsFile {

Contents read(const QString &fileName)
{
    const ReadOutcome file = readRegularFile(fileName);
    Contents contents;
    contents.text = TreeModel::textFromFileBytes(file.bytes);
    contents.version = file.version();
    contents.problem = file.error;
    // The text ends at a zero byte; what follows would be lost by the next save.
    if (file.error.isEmpty() && file.bytes.contains('\0')) {
        contents.version = FileVersion::unknown();
        contents.problem = QStringLiteral("It holds a zero byte, and nothing after it is read.");
    }
    return contents;
}

SaveOutcome save(const QString &fileName, const TreeModel &model, const std::optional<FileVersion> &expected)
{
    const QByteArray bytes = model.toFileBytes();
    if (!expected)
        return replaceFile(fileName, bytes);
    return replaceFile(fileName,
                       [&](const ReadOutcome &current, QString &reason) -> std::optional<QByteArray> {
                           if (current.version().matches(*expected))
                               return bytes;
                           reason = current.error; // empty: other bytes than those read

                           return std::nullopt;
                       });
}

} // namespace StringsFile
