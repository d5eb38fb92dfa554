#include "core/HistoryList.h"
#include "history/HistoryModel.h"
#include "history/HistorySearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 99 distinct entries of about 1 MB of `line` repeated, each ending in its own
// number, so a query can find one of them; held as the history holds them.
CompactTexts entries(const QString& line, const QString& number)
{
    CompactTexts list;
    for (int i = 0; i < 99; ++i) {
        QString text;
        text.reserve(1 << 20);
        while (text.size() + line.size() <= (1 << 20) - 16) {
            text += line;
        }
        text += number.arg(i);
        list.append(text);
    }
    return list;
}

// Mixed Japanese and Latin text (UTF-16, two bytes a character).
CompactTexts japanese()
{
    return entries(QStringLiteral("クリップボード履歴の検索テスト ﾊﾝｶｸ ＺＥＮＫＡＫＵ Latin text 0123456789\r\n"),
                   QStringLiteral("番号%1"));
}

// ASCII text (one byte a character), as copied from a terminal or an editor.
CompactTexts ascii()
{
    return entries(QStringLiteral("Clipboard history search test: Latin text, numbers 0123456789 and a path /usr/lib\r\n"),
                   QStringLiteral("Number%1"));
}

// Texts of the same content that share nothing with `list`, as read anew.
CompactTexts newTexts(const CompactTexts& list)
{
    CompactTexts out;
    out.reserve(list.size());
    for (const CompactText& t : list) {
        out.append(CompactText(QString(t.toString().constData(), t.size())));
    }
    return out;
}

// One keystroke while searching: alternating queries that do not narrow each
// other, so that every entry is compared.
void keystroke(benchmark::State& state, const CompactTexts& list, const QString (&queries)[2])
{
    HistorySearch search;
    search.find(list, QStringLiteral("x"));
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search.find(list, queries[n++ % 2]));
    }
}

// The first keystroke of a search: nothing kept from before by the search (what
// the texts themselves remember stays, as when the window's search opens again).
void firstKeystroke(benchmark::State& state, const CompactTexts& list, const QString& query)
{
    for (auto _ : state) {
        HistorySearch search;
        benchmark::DoNotOptimize(search.find(list, query));
    }
}

// The first keystroke of the first search that meets these texts, e.g. right
// after they were read at start: new texts of the same content every time.
void firstKeystrokeNewTexts(benchmark::State& state, const CompactTexts& list, const QString& query)
{
    CompactTexts fresh; // the last copies are freed untimed, as the next are made
    for (auto _ : state) {
        state.PauseTiming();
        fresh.clear();
        fresh = newTexts(list);
        HistorySearch search;
        state.ResumeTiming();
        benchmark::DoNotOptimize(search.find(fresh, query));
    }
}

void BM_SearchKeystroke99Megabytes(benchmark::State& state)
{
    const QString queries[] = {QStringLiteral("番号4"), QStringLiteral("ばんごう")};
    keystroke(state, japanese(), queries);
}
BENCHMARK(BM_SearchKeystroke99Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFirstKeystroke99Megabytes(benchmark::State& state)
{
    firstKeystroke(state, japanese(), QStringLiteral("番号4"));
}
BENCHMARK(BM_SearchFirstKeystroke99Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFirstKeystrokeNewTexts99Megabytes(benchmark::State& state)
{
    firstKeystrokeNewTexts(state, japanese(), QStringLiteral("番号4"));
}
BENCHMARK(BM_SearchFirstKeystrokeNewTexts99Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the history window does in the background when texts arrive (all 99 at
// start), so that the first keystroke does not.
void BM_SearchPrepareNewTexts99Megabytes(benchmark::State& state)
{
    const CompactTexts list = japanese();
    CompactTexts fresh;
    for (auto _ : state) {
        state.PauseTiming();
        fresh.clear();
        fresh = newTexts(list);
        HistorySearch search;
        state.ResumeTiming();
        search.prepare(fresh).waitForFinished();
    }
}
BENCHMARK(BM_SearchPrepareNewTexts99Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// A keystroke as the history window makes it: the time the window's thread
// spends on it (the query set, and the rows reset when the hits come) and,
// as "to_rows", the time until the rows show them. `fresh`: the first
// keystroke of a search, on a model of its own.
void windowKeystroke(benchmark::State& state, const CompactTexts& texts, const QString (&queries)[2], bool fresh)
{
    HistoryList list;
    list.insertAll(0, texts);
    std::unique_ptr<HistoryModel> model;
    QElapsedTimer clock;
    qint64 resetStarted = 0;
    qint64 inReset = 0;
    const auto makeModel = [&] {
        model = std::make_unique<HistoryModel>(list);
        QObject::connect(model.get(), &QAbstractItemModel::modelAboutToBeReset, [&] { resetStarted = clock.nsecsElapsed(); });
        QObject::connect(model.get(), &QAbstractItemModel::modelReset, [&] { inReset += clock.nsecsElapsed() - resetStarted; });
    };
    const auto settle = [&] {
        // Asleep until the result comes, as the window's thread is.
        while (model->searchPending()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    };
    makeModel();
    model->setQuery(QStringLiteral("x"));
    settle();
    double toRows = 0;
    int n = 0;
    for (auto _ : state) {
        if (fresh) {
            model.reset();
            makeModel();
        }
        clock.start();
        inReset = 0;
        model->setQuery(queries[n++ % 2]);
        const qint64 keystroke = clock.nsecsElapsed();
        settle();
        toRows += double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(keystroke + inReset) / 1e9);
    }
    state.counters["to_rows_ms"] = benchmark::Counter(toRows / double(n));
}

void BM_SearchWindowKeystroke99Megabytes(benchmark::State& state)
{
    const QString queries[] = {QStringLiteral("番号4"), QStringLiteral("ばんごう")};
    windowKeystroke(state, japanese(), queries, false);
}
// A fixed count: the time counted is a small part of the time each takes.
BENCHMARK(BM_SearchWindowKeystroke99Megabytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

void BM_SearchWindowFirstKeystroke99Megabytes(benchmark::State& state)
{
    const QString queries[] = {QStringLiteral("番号4"), QStringLiteral("番号4")};
    windowKeystroke(state, japanese(), queries, true);
}
BENCHMARK(BM_SearchWindowFirstKeystroke99Megabytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_SearchKeystroke99MegabytesAscii(benchmark::State& state)
{
    const QString queries[] = {QStringLiteral("number4"), QStringLiteral("ＮＯＮＥ")};
    keystroke(state, ascii(), queries);
}
BENCHMARK(BM_SearchKeystroke99MegabytesAscii)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFirstKeystroke99MegabytesAscii(benchmark::State& state)
{
    firstKeystroke(state, ascii(), QStringLiteral("q")); // in no entry: every byte is looked at
}
BENCHMARK(BM_SearchFirstKeystroke99MegabytesAscii)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
