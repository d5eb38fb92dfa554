#include "history/HistorySearch.h"

#include <benchmark/benchmark.h>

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
