#include "core/ClipboardWatch.h"
#include "history/HistoryOps.h"
#include "history/HistoryWindow.h"

#include "Fakes.h"

#include <QCoreApplication>
#include <QListView>

#include <benchmark/benchmark.h>

namespace {

QString bigText(qsizetype size, QChar fill)
{
    // Many lines, as a copied log or document is.
    QString line = QString(79, fill) + QStringLiteral("\r\n");
    QString text;
    text.reserve(size);
    while (text.size() + line.size() <= size) {
        text += line;
    }
    return text;
}

// The watch recording a 10 MB text, with the history window attached as in a
// run: on the UI thread, with the text as the reader thread hands it over.
void record(benchmark::State& state, QChar first, QChar second)
{
    FakeSession f;
    Session& s = f.session;
    s.state.RirekiMax = 50;
    FakeServices services;
    HistoryOps ops(s.history, s.nowAgo, s.state, s.state, s.clipboard, s.trayTip, s.ask, services);
    HistoryWindow window(s.history, s.guard, ops);
    ClipboardWatch watch(s.clipboard, s.guard, s.state, s.history, s.nowAgo, s.trayTip);
    for (int i = 0; i < 49; ++i) {
        s.history.append(QStringLiteral("entry %1").arg(i));
    }
    ops.ToggleHistory();
    QCoreApplication::processEvents();
    const CompactText texts[] = {bigText(10 << 20, first), bigText(10 << 20, second)};
    int n = 0;
    for (auto _ : state) {
        watch.recordChange(texts[n++ % 2]);
        QCoreApplication::processEvents();
    }
}

void BM_RecordTenMegabytes(benchmark::State& state)
{
    record(state, QLatin1Char('a'), QLatin1Char('b'));
}
BENCHMARK(BM_RecordTenMegabytes)->Unit(benchmark::kMillisecond);

// The same of Japanese text, which is held as its CP932 bytes.
void BM_RecordTenMegabytesJapanese(benchmark::State& state)
{
    record(state, QChar(0x3042), QChar(0x65E5));
}
BENCHMARK(BM_RecordTenMegabytesJapanese)->Unit(benchmark::kMillisecond);

// What the clipboard's reader thread does to a 10 MB text before the watch gets it.
void compact(benchmark::State& state, QChar fill)
{
    const QString text = bigText(10 << 20, fill);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CompactText(text));
    }
}

void BM_CompactTenMegabytesOnTheReader(benchmark::State& state)
{
    compact(state, QLatin1Char('a'));
}
BENCHMARK(BM_CompactTenMegabytesOnTheReader)->Unit(benchmark::kMillisecond);

void BM_CompactTenMegabytesJapaneseOnTheReader(benchmark::State& state)
{
    compact(state, QChar(0x3042));
}
BENCHMARK(BM_CompactTenMegabytesJapaneseOnTheReader)->Unit(benchmark::kMillisecond);

// Opening the history window on 99 entries of 1 MB each.
void BM_OpenHistoryWith99Megabytes(benchmark::State& state)
{
    FakeSession f;
    Session& s = f.session;
    const QString entry = bigText(1 << 20, QChar(0x3042));
    for (int i = 0; i < 99; ++i) {
        s.history.append(entry);
    }
    FakeServices services;
    HistoryOps ops(s.history, s.nowAgo, s.state, s.state, s.clipboard, s.trayTip, s.ask, services);
    HistoryWindow window(s.history, s.guard, ops);
    window.resize(400, 600);
    for (auto _ : state) {
        ops.ToggleHistory();
        window.List1->viewport()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        ops.ToggleHistory();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenHistoryWith99Megabytes)->Unit(benchmark::kMillisecond);

} // namespace
