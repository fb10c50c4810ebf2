// Any bytes as a strings file: parsing never crashes and gives lines a tree can hold, the tree's
// parents point back, and after one save the file is a fixed point:
// load(save(load(x))) == load(save(load(save(load(x))))). Every item's extra text reads as a site
// record or a note without crashing, and a valid record's canonical text reads back as the same record.
#include "derive/siterecord.h"
#include "strings/stringsfile.h"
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

void checkRecord(const QString &extra)
{
    // Its parts keep their inner spaces (" note" stays a note), but the line's end is trimmed.
    require(extra.isEmpty()
            || (!extra.back().isSpace() && !extra.startsWith(QLatin1Char('\t'))
                && !extra.contains(QLatin1String("\t\t"))));
    const SiteRecord::Reading reading = SiteRecord::read(extra);
    require((reading.kind == SiteRecord::Kind::None) == extra.isEmpty());
    // Over every hash index, also an unknown one: the effect and its message never crash.
    for (int hash = -1; hash <= Derivation::hashCount; ++hash) {
        const SiteRecord::Effect effect = SiteRecord::effectOf(reading, hash, CharacterSettingsState());
        const bool refused
                = effect.kind == SiteRecord::Kind::Damaged || effect.kind == SiteRecord::Kind::Newer;
        require(refused == !SiteRecord::refusalText(QStringLiteral("x"), effect).isEmpty());
    }
    if (reading.kind == SiteRecord::Kind::Valid) {
        const QString canonical = SiteRecord::write(reading.record);
        const SiteRecord::Reading again = SiteRecord::read(canonical);
        require(again.kind == SiteRecord::Kind::Valid && again.record == reading.record);
        require(SiteRecord::write(again.record) == canonical);
    }
}

// A label before a TAB keeps its trailing white space when read ("site \tnote" gives "site "), which
// the writer keeps only while the extra text follows it; once saved, every other label is trimmed.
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
            const QString extra = child.data(TreeModel::ExtraTextRole).toString();
            require(!saved || text == text.trimmed() || !extra.isEmpty());
            checkRecord(extra);
            pending << child;
        }
    }
}

// Every line nests at most one level below the one before, and holds at least one text, none of them
// empty or holding a TAB, LF or zero character.
void checkLines(const QList<StringsFile::Line> &lines)
{
    int previous = -1;
    for (const StringsFile::Line &line : lines) {
        const QStringList texts = line.texts();
        require(line.depth >= 0 && line.depth <= previous + 1 && !texts.isEmpty());
        require(line.firstText() == texts.first());
        for (const QString &text : texts)
            require(!text.isEmpty() && !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n'))
                    && !text.contains(QChar(0)));
        previous = line.depth;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<StringsFile::Line> lines = StringsFile::parse(StringsFile::textOf(bytes));
    checkLines(lines);
    const TreeModel first(headers, lines);
    checkShape(first, false);
    const TreeModel second(headers, StringsFile::parse(StringsFile::textOf(StringsFile::bytesOf(first))));
    checkShape(second, true);
    const QByteArray saved = StringsFile::bytesOf(second);
    const TreeModel third(headers, StringsFile::parse(StringsFile::textOf(saved)));
    checkShape(third, true);
    require(StringsFile::bytesOf(third) == saved);
    return 0;
}
