#pragma once

#include "io/savefile.h"

#include <QString>

#include <optional>

class TreeModel;

// The strings file as the window and morlix-cli read it, and Save Strings writes it.
namespace StringsFile {

struct Contents
{
    QString text; // what the tree is built from: the bytes as Latin-1, up to a zero byte
    FileVersion version; // unknown when the file was not read whole
    QString problem; // why it was not read whole; empty when it was, or when it is missing
};

Contents read(const QString &fileName);

// Writes the tree, unless the file no longer holds what expected says (NotConfirmed, nothing
// written). Without expected, whatever the file holds is replaced.
SaveOutcome save(const QString &fileName, const TreeModel &model, const std::optional<FileVersion> &expected);

} // namespace StringsFile
