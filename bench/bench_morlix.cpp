// Speed and memory of the hot paths, each against its goal. Run: scripts/bench.sh
#include "app/tree/stringsview.h"
#include "app/tree/treeeditcommands.h"
#include "app/window/mainwindow.h"
#include "charset/charactersets.h"
#include "derive/derivation.h"
#include "derive/fingerprint.h"
#include "derive/lesspass.h"
#include "derive/mpwscheme.h"
#include "derive/stretched.h"
#include "io/portablefolder.h"
#include "strings/stringsfile.h"
#include "strings/stringsmerge.h"
#include "strings/treemodel.h"
#include "strings/weakersites.h"

#include "exchangesort.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeView>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace {

const QStringList headers{QStringLiteral("Strings")};

QString randomText(int length)
{
    QRandomGenerator random(length);
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += QChar(char16_t(random.bounded(0x21, 0xD800)));
    return text;
}

// A strings file of items nested 1 to 6 deep, as a user's file would look (site names).
QByteArray stringsFile(int items)
{
    QByteArray bytes;
    for (int i = 0; i < items; ++i) {
        bytes += QByteArray(4 * (i % 6), ' ');
        bytes += "site-" + QByteArray::number(i) + ".example\n";
    }
    return bytes;
}

// The reference reader: one line at a time through the model's public interface.
void naiveRead(const QByteArray &bytes, TreeModel &model)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<QPersistentModelIndex> parents{QModelIndex()};
    QList<int> indentations{0};
    while (!buffer.atEnd()) {
        const QString line = QString::fromLatin1(buffer.readLine());
        int indentation = 0;
        while (indentation < line.size() && line[indentation] == QLatin1Char(' '))
            ++indentation;
        const QString text = line.trimmed();
        if (text.isEmpty())
            continue;
        if (indentation > indentations.last()) {
            const int rows = model.rowCount(parents.last());
            if (rows > 0) {
                parents << QPersistentModelIndex(model.index(rows - 1, 0, parents.last()));
                indentations << indentation;
            }
        } else {
            while (indentation < indentations.last()) {
                parents.pop_back();
                indentations.pop_back();
            }
        }
        const int row = model.rowCount(parents.last());
        model.insertRows(row, 1, parents.last());
        model.setData(model.index(row, 0, parents.last()), text.split(QLatin1Char('\t')).first());
    }
}

void BM_Derive(benchmark::State &state)
{
    const int hash = int(state.range(0));
    const CharacterSettingsState all;
    for (auto _ : state) {
        auto result = Derivation::derive(QStringLiteral("example.org"),
                                         QStringLiteral("correct horse battery staple"), hash, all);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(Derivation::hashNames().at(hash).toStdString());
}
BENCHMARK(BM_Derive)->DenseRange(0, Derivation::hashCount - 1)->Unit(benchmark::kMicrosecond);

void BM_DeriveCustom32767(benchmark::State &state)
{
    CharacterSettingsState custom;
    custom.characterAllSelected = false;
    custom.charactersCustomSelected = true;
    custom.customCharacterSet = randomText(32767);
    for (auto _ : state) {
        auto result = Derivation::derive(QStringLiteral("example.org"), QStringLiteral("pw"), 11, custom);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DeriveCustom32767)->Unit(benchmark::kMicrosecond);

// The master password's fingerprint: scrypt with 16 MiB, on a worker thread, so that it only
// decides how soon after the typing stops the symbols show (the goal: well under 400 ms).
void BM_Fingerprint(benchmark::State &state)
{
    for (auto _ : state) {
        auto symbols = Fingerprint::of(QStringLiteral("correct horse battery staple"));
        benchmark::DoNotOptimize(symbols);
    }
}
BENCHMARK(BM_Fingerprint)->Unit(benchmark::kMillisecond);

// Make for a site on the stretched scheme: Argon2id with 64 MiB, on a worker thread in the window.
// The goal is at most 150 ms median, so that Make still feels immediate.
void BM_DeriveStretched(benchmark::State &state)
{
    const Stretched::Alphabet alphabet = Stretched::alphabetFor(CharacterSettingsState());
    for (auto _ : state) {
        auto result = Stretched::derive(QStringLiteral("example.org"), 0, alphabet, 20,
                                        QStringLiteral("correct horse battery staple"));
        if (result.refusal != Derivation::Refusal::None)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel("a1 (Argon2id t=3, 64 MiB)");
}
BENCHMARK(BM_DeriveStretched)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

long residentKiB()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What an a1 Make leaves behind: it runs on a worker thread, as in the window, and its 64 MiB must
// go back to the system afterwards (the goal: within 10 MB of the idle value).
void BM_StretchedResidentMemory(benchmark::State &state)
{
    const Stretched::Alphabet alphabet = Stretched::alphabetFor(CharacterSettingsState());
    double idle = 0, after = 0;
    for (auto _ : state) {
        idle = double(residentKiB());
        std::thread worker([&] {
            auto result = Stretched::derive(QStringLiteral("example.org"), 0, alphabet, 20,
                                            QStringLiteral("correct horse battery staple"));
            benchmark::DoNotOptimize(result);
        });
        worker.join();
        after = double(residentKiB());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["idle_MiB"] = idle / 1024;
    state.counters["after_MiB"] = after / 1024;
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_StretchedResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Make for an lp2 site is one PBKDF2-HMAC-SHA256 of 100,000 iterations and a few dozen divisions of a
// 32-byte number: the goal is at most 1.1x the PBKDF2 alone (BM_Pbkdf2Reference), in this process.
void BM_Pbkdf2Reference(benchmark::State &state)
{
    const QByteArray salt = LessPass::saltOf(QStringLiteral("example.org"), QStringLiteral("me"), 1);
    for (auto _ : state) {
        QByteArray key = LessPass::pbkdf2(QStringLiteral("correct horse battery staple"), salt,
                                          LessPass::iterations, LessPass::entropyBytes);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_Pbkdf2Reference)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_DeriveLessPass(benchmark::State &state)
{
    LessPass::Profile profile;
    profile.login = QStringLiteral("me");
    for (auto _ : state) {
        auto result = LessPass::derive(QStringLiteral("example.org"), profile,
                                       QStringLiteral("correct horse battery staple"));
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DeriveLessPass)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The first mpw password of a name costs its user key (scrypt N=32768, r=8, p=2, 32 MiB, on the
// worker); every later one comes from the session's cache: the goal is below 1 ms.
void BM_SpectreUserKey(benchmark::State &state)
{
    for (auto _ : state) {
        auto key = Spectre::UserKey::of(QStringLiteral("Jane Doe"),
                                        QStringLiteral("correct horse battery staple"),
                                        Spectre::latestAlgorithm);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_SpectreUserKey)->Unit(benchmark::kMillisecond);

void BM_DeriveSpectreCachedKey(benchmark::State &state)
{
    Spectre::UserKeyCache cache;
    Spectre::Site site;
    site.name = QStringLiteral("example.org");
    const QString master = QStringLiteral("correct horse battery staple");
    cache.derive(QStringLiteral("Jane Doe"), Spectre::latestAlgorithm, site, master);
    for (auto _ : state) {
        auto result = cache.derive(QStringLiteral("Jane Doe"), Spectre::latestAlgorithm, site, master);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DeriveSpectreCachedKey)->Unit(benchmark::kMicrosecond);

void BM_SortString(benchmark::State &state)
{
    const QString text = randomText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CharacterSets::sortString(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SortString)
        ->Arg(94)
        ->Arg(1000)
        ->Arg(32767)
        ->Complexity(benchmark::oNLogN)
        ->Unit(benchmark::kMicrosecond);

void BM_ExchangeSortReference(benchmark::State &state)
{
    const QString text = randomText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(exchangeSort(text));
}
BENCHMARK(BM_ExchangeSortReference)->Arg(94)->Arg(1000)->Arg(32767)->Unit(benchmark::kMicrosecond);

void BM_ReadStrings(benchmark::State &state)
{
    const QByteArray bytes = stringsFile(int(state.range(0)));
    for (auto _ : state) {
        auto *model = new TreeModel(headers, StringsFile::parse(StringsFile::textOf(bytes)));
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming(); // reading is measured, freeing is not
        delete model;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadStrings)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_NaiveReaderReference(benchmark::State &state)
{
    const QByteArray bytes = stringsFile(int(state.range(0)));
    for (auto _ : state) {
        auto *model = new TreeModel(headers, {});
        naiveRead(bytes, *model);
        benchmark::DoNotOptimize(model->rowCount());
        state.PauseTiming();
        delete model;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NaiveReaderReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State &state)
{
    const TreeModel model(headers, StringsFile::parse(StringsFile::textOf(stringsFile(int(state.range(0))))));
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("morlixstrings.txt"));
    for (auto _ : state) {
        if (!StringsFile::save(fileName, model, std::nullopt).saved())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveToFile)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What the window does once per burst of edits: does the tree still hold what its file holds?
void BM_UnsavedStringsCheck(benchmark::State &state)
{
    const TreeModel model(headers, StringsFile::parse(StringsFile::textOf(stringsFile(int(state.range(0))))));
    const QByteArray saved = StringsFile::bytesOf(model);
    for (auto _ : state) {
        const bool modified = StringsFile::bytesOf(model) != saved;
        benchmark::DoNotOptimize(modified);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnsavedStringsCheck)
        ->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);

// The window's strings file holds these bytes while it lives.
struct PortableStrings
{
    explicit PortableStrings(const QByteArray &bytes)
    {
        QFile::remove(fileName);
        if (!bytes.isEmpty()) {
            QFile file(fileName);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
    }
    ~PortableStrings() { QFile::remove(fileName); }

    const QString fileName = portableFilePath(stringsFileName);
};

// From construction to the first paint of the window showing the file.
void timeWindowStart(benchmark::State &state)
{
    for (auto _ : state) {
        auto *window = new MainWindow;
        window->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The window keeps its model until the process ends; here each round frees its own.
        QAbstractItemModel *model = window->findChild<StringsView *>()->treeModel();
        delete window;
        delete model;
        state.ResumeTiming();
    }
}

void BM_MainWindowShown(benchmark::State &state)
{
    const PortableStrings strings(state.range(0) > 0 ? stringsFile(int(state.range(0))) : QByteArray());
    timeWindowStart(state);
}
BENCHMARK(BM_MainWindowShown)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

// A strings file holding one label of 10 MB among short ones: the goal is a start under 1 s (it
// took 17 s when the tree shaped the whole label).
void BM_MainWindowWithLongLabel(benchmark::State &state)
{
    const PortableStrings strings("short\n" + QByteArray(int(state.range(0)), 'y') + "\nafter\n");
    timeWindowStart(state);
}
BENCHMARK(BM_MainWindowWithLongLabel)->Arg(10 * 1024 * 1024)->Unit(benchmark::kMillisecond);

// One key typed in the tree that matches nothing, so type-ahead reads every item: 300,000 folders of
// one item each. The goal is under 100 ms (a step that asked each item for its parent took 16 s).
void BM_TypeAheadWithoutMatch(benchmark::State &state)
{
    QByteArray bytes;
    for (int i = 0; i < int(state.range(0)); ++i)
        bytes += "folder" + QByteArray::number(i) + "\n    site" + QByteArray::number(i) + "\n";
    const PortableStrings strings(bytes);
    auto *window = new MainWindow;
    window->show();
    QCoreApplication::processEvents();
    auto *tree = window->findChild<StringsView *>();
    const QModelIndex before = tree->currentIndex();
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(tree, &key);
        if (tree->currentIndex() != before)
            state.SkipWithError("found an item");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
    QAbstractItemModel *model = tree->treeModel();
    delete window;
    delete model;
}
BENCHMARK(BM_TypeAheadWithoutMatch)->Arg(300000)->Unit(benchmark::kMillisecond);

// One keystroke in Find over a 100,000-item tree, as the window handles it: the filter, the view's
// update, the folders opened and the first match made current. Goal: under 16 ms (one frame).
void BM_FindKeystroke(benchmark::State &state)
{
    static const char *const queries[] = {"s", "site-42", "site-4242.", "site-4242.examplx"};
    const QString query = QString::fromLatin1(queries[state.range(0)]);
    const QString fileName = portableFilePath(stringsFileName);
    {
        QFile file(fileName);
        file.open(QIODevice::WriteOnly);
        file.write(stringsFile(100000));
    }
    auto *window = new MainWindow;
    window->show();
    QCoreApplication::processEvents();
    window->findChild<QAction *>(QStringLiteral("findAction"))->trigger();
    auto *find = window->findChild<QLineEdit *>(QStringLiteral("qleFind"));
    // Typed one key at a time: each iteration is the query's last key, from the query without it.
    for (auto _ : state) {
        state.PauseTiming();
        find->setText(query.chopped(1));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        find->setText(query);
        QCoreApplication::processEvents();
    }
    state.SetLabel(QStringLiteral("'%1': %2 top-level rows shown")
                           .arg(query)
                           .arg(window->findChild<QTreeView *>()->model()->rowCount())
                           .toStdString());
    QAbstractItemModel *model = window->findChild<StringsView *>()->treeModel();
    delete window;
    delete model;
    QFile::remove(fileName);
}
BENCHMARK(BM_FindKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// What the model keeps on the heap per item (reading allocates little besides what it keeps).
// Two computers' edits to one file: ours gives every 100th site a counter, theirs every 97th a
// length and adds a site every 1,000. Parsing the three files, merging and writing the result; the
// goal is under 1 s for 100,000 items.
void BM_MergeStrings(benchmark::State &state)
{
    const int items = int(state.range(0));
    const QByteArray base = stringsFile(items);
    QByteArray ours, theirs;
    const QList<QByteArray> lines = base.split('\n');
    for (int i = 0; i < items; ++i) {
        ours += lines[i] + (i % 100 == 0 ? "\tmorlix/1 counter=2\n" : "\n");
        theirs += lines[i] + (i % 97 == 0 ? "\tmorlix/1 len=12\n" : "\n");
        if (i % 1000 == 999)
            theirs += QByteArray(4 * (i % 6), ' ') + "added-" + QByteArray::number(i) + ".example\n";
    }
    for (auto _ : state) {
        const QList<StringsFile::Line> baseLines = StringsFile::parse(StringsFile::textOf(base));
        const StringsMerge::Result result
                = StringsMerge::merge(&baseLines, StringsFile::parse(StringsFile::textOf(ours)),
                                      StringsFile::parse(StringsFile::textOf(theirs)));
        if (!result.conflicts().isEmpty())
            state.SkipWithError("unexpected conflicts");
        benchmark::DoNotOptimize(result.bytes().size());
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_MergeStrings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The window taking in a strings file changed on disk: reading its lines, working out which items
// changed and which sites it left weaker, and replacing the tree as one undoable step that keeps
// the current item and the open folders. Goal: under 300 ms for 100,000 items.
void BM_ReloadStrings(benchmark::State &state)
{
    const int items = int(state.range(0));
    const QByteArray before = stringsFile(items);
    QByteArray after;
    const QList<QByteArray> lines = before.split('\n');
    for (int i = 0; i < items; ++i)
        after += lines[i] + (i % 100 == 0 ? "\tmorlix/1 counter=2\n" : "\n");
    TreeModel model(headers, StringsFile::parse(StringsFile::textOf(before)));
    StringsView view;
    view.setTreeModel(&model);
    view.resize(400, 600);
    // Some folders open and an item current near the end, as a user leaves them.
    for (int row = 0; row < 50; ++row)
        view.expand(view.model()->index(row * 100, 0));
    view.setCurrentItem(model.index(model.rowCount() - 1, 0));
    bool flip = false;
    for (auto _ : state) {
        const QList<StringsFile::Line> theirs
                = StringsFile::parse(StringsFile::textOf(flip ? before : after));
        const QList<StringsFile::Line> shown
                = StringsFile::parse(StringsFile::textOf(StringsFile::bytesOf(model)));
        const QList<StringsMerge::ItemChange> changes
                = StringsMerge::merge(&shown, shown, theirs).changedItems();
        benchmark::DoNotOptimize(weakerSites(changes, 0, CharacterSettingsState()).size());
        TreeEdit::ReplaceTree reload(&model, &view, theirs, QStringLiteral("Reload"));
        reload.redo();
        flip = !flip;
    }
    if (!view.currentItem().isValid())
        state.SkipWithError("the current item was lost");
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_ReloadStrings)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ModelMemory(benchmark::State &state)
{
    const QString text = StringsFile::textOf(stringsFile(int(state.range(0))));
    double retained = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        // Parsed here, so that the texts the model shares with the parsed lines count too.
        auto *model = new TreeModel(headers, StringsFile::parse(text));
        retained = double(mallinfo2().uordblks - before);
        delete model;
    }
    state.counters["bytes_per_item"] = retained / double(state.range(0));
}
BENCHMARK(BM_ModelMemory)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
