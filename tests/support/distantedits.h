#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// Three strings files for checking a merge of items against git merge-file, the merge of lines: a
// random base as Save Strings writes it (each label unique, some with records or notes), and two
// sides whose edits lie at least two unchanged lines apart. An edit is a new record or note, a
// leaf renamed or removed, or an item inserted where it takes none of the lines below as children.
namespace DistantEdits {

struct Files
{
    QByteArray base;
    QByteArray ours;
    QByteArray theirs;
};

struct Lines
{
    QList<int> depths;
    QStringList contents;

    QByteArray bytes() const
    {
        QByteArray out;
        for (qsizetype i = 0; i < depths.size(); ++i)
            out += QByteArray(4 * depths[i], ' ') + contents[i].toLatin1() + '\n';
        return out;
    }
    bool isLeaf(qsizetype i) const { return i + 1 == depths.size() || depths[i + 1] <= depths[i]; }
};

inline QString randomExtra(QRandomGenerator &random)
{
    switch (random.bounded(5)) {
    case 0:
        return QStringLiteral("\tmorlix/1 counter=%1").arg(random.bounded(1, 9));
    case 1:
        return QStringLiteral("\tmorlix/1 hash=SHA-256 len=%1").arg(random.bounded(8, 30));
    case 2:
        return QStringLiteral("\tnote %1").arg(random.bounded(100));
    default:
        return {};
    }
}

inline Lines edited(const Lines &base, const QList<qsizetype> &sites, QRandomGenerator &random, int &fresh)
{
    Lines out = base;
    // From the last line up, so that earlier positions stay valid.
    for (auto site = sites.rbegin(); site != sites.rend(); ++site) {
        const qsizetype i = *site;
        const QString label = base.contents[i].section(QLatin1Char('\t'), 0, 0);
        switch (random.bounded(4)) {
        case 0:
            out.contents[i] = label + randomExtra(random);
            if (out.contents[i] == base.contents[i])
                out.contents[i] = label + QStringLiteral("\tmorlix/1 counter=99");
            break;
        case 1:
            if (base.isLeaf(i)) {
                out.contents[i]
                        = QStringLiteral("renamed%1").arg(fresh++) + base.contents[i].sliced(label.size());
                break;
            }
            Q_FALLTHROUGH();
        case 2:
            if (base.isLeaf(i)) {
                out.depths.removeAt(i);
                out.contents.removeAt(i);
                break;
            }
            Q_FALLTHROUGH();
        default: {
            const int lowest = i + 1 < base.depths.size() ? base.depths[i + 1] : 0;
            const int depth = int(random.bounded(lowest, base.depths[i] + 2));
            out.depths.insert(i + 1, depth);
            out.contents.insert(i + 1, QStringLiteral("new%1").arg(fresh++) + randomExtra(random));
        }
        }
    }
    return out;
}

inline Files make(QRandomGenerator &random)
{
    Lines base;
    const int size = int(random.bounded(8, 60));
    for (int i = 0; i < size; ++i) {
        base.depths << (i == 0 ? 0 : int(random.bounded(0, base.depths.last() + 2)));
        base.contents << QStringLiteral("site%1.example").arg(i) + randomExtra(random);
    }
    QList<qsizetype> oursSites, theirsSites;
    for (qsizetype i = random.bounded(3); i < size; i += 3 + random.bounded(3))
        (random.bounded(2) ? oursSites : theirsSites) << i;
    int fresh = 0;
    return {base.bytes(), edited(base, oursSites, random, fresh).bytes(),
            edited(base, theirsSites, random, fresh).bytes()};
}

// The three files written into dir as base, ours and theirs.
inline bool write(const QTemporaryDir &dir, const Files &files)
{
    const auto one = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    return one("base", files.base) && one("ours", files.ours) && one("theirs", files.theirs);
}

// What git merge-file -p makes of them; nothing when it did not merge cleanly.
inline std::optional<QByteArray> gitMerge(const QTemporaryDir &dir, const Files &files)
{
    if (!write(dir, files))
        return std::nullopt;
    QProcess git;
    git.start(QStringLiteral("git"),
              {QStringLiteral("merge-file"), QStringLiteral("-p"), dir.filePath("ours"), dir.filePath("base"),
               dir.filePath("theirs")});
    if (!git.waitForFinished(30000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return std::nullopt;
    return git.readAllStandardOutput();
}

inline QString describe(const Files &files)
{
    return QStringLiteral("base\n%1\nours\n%2\ntheirs\n%3")
            .arg(QString::fromLatin1(files.base), QString::fromLatin1(files.ours),
                 QString::fromLatin1(files.theirs));
}

} // namespace DistantEdits
