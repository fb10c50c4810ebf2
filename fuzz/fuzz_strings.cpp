// Any bytes as a strings file: reading never crashes, the tree's parents point back, and after one
// save the file is a fixed point: load(save(load(x))) == load(save(load(save(load(x))))).
#include "strings/treemodel.h"

#include <cstdint>
#include <cstdlib>

namespace {

const QStringList headers{QStringLiteral("Strings")};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A column before a TAB keeps its trailing white space when read ("site \tnote" gives "site "), which
// the writer cannot keep; once saved, every text is trimmed.
void checkShape(const TreeModel &model, bool saved)
{
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex child = model.index(row, 0, parent);
            require(child.isValid() && child.row() == row && child.model() == &model);
            require(model.parent(child) == parent);
            const QString text = child.data().toString();
            // What the reader keeps is exactly what the writer can write back.
            require(!text.isEmpty() && !text.front().isSpace() && !text.contains(QLatin1Char('\t'))
                    && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0)));
            require(!saved || text == text.trimmed());
            pending << child;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TreeModel first(headers, TreeModel::textFromFileBytes(bytes));
    checkShape(first, false);
    const TreeModel second(headers, TreeModel::textFromFileBytes(first.toFileBytes()));
    checkShape(second, true);
    const QByteArray saved = second.toFileBytes();
    const TreeModel third(headers, TreeModel::textFromFileBytes(saved));
    checkShape(third, true);
    require(third.toFileBytes() == saved);
    return 0;
}
