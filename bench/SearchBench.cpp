#include "history/HistorySearch.h"

#include <benchmark/benchmark.h>

namespace {

// 99 distinct entries of 1 MB of mixed Japanese and Latin text, each ending
// in its own number, so a query can find one of them.
QStringList entries()
{
    const QString line = QStringLiteral("クリップボード履歴の検索テスト ﾊﾝｶｸ ＺＥＮＫＡＫＵ Latin text 0123456789\r\n");
    QStringList list;
    for (int i = 0; i < 99; ++i) {
        QString text;
        text.reserve(1 << 20);
        while (text.size() + line.size() <= (1 << 20) - 16) {
            text += line;
        }
        text += QStringLiteral("番号%1").arg(i);
        list.append(text);
    }
    return list;
}

// One keystroke of a search: the entries were folded when the search began,
// so this is the cost of narrowing the list as the user types.
void BM_SearchKeystroke99Megabytes(benchmark::State& state)
{
    const QStringList list = entries();
    HistorySearch search;
    search.find(list, QStringLiteral("x"));
    const QString queries[] = {QStringLiteral("番号4"), QStringLiteral("ばんごう")};
    int n = 0;
    for (auto _ : state) {
        // Alternating queries that do not narrow each other: every entry is compared.
        benchmark::DoNotOptimize(search.find(list, queries[n++ % 2]));
    }
}
BENCHMARK(BM_SearchKeystroke99Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first keystroke: every entry folded, then compared.
void BM_SearchFirstKeystroke99Megabytes(benchmark::State& state)
{
    const QStringList list = entries();
    for (auto _ : state) {
        HistorySearch search;
        benchmark::DoNotOptimize(search.find(list, QStringLiteral("番号4")));
    }
}
BENCHMARK(BM_SearchFirstKeystroke99Megabytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
