#include "Fakes.h"
#include "files/HistoryFile.h"
#include "files/HistorySplitter.h"
#include "files/PaletteFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

// Japanese and ASCII mixed, several lines: what the encoder and the line splitter see in use.
QString sample(int bytes, int seed)
{
    const QString unit = QStringLiteral("クリップボードの履歴 %1 copy text ABC 123\r\n").arg(seed);
    QString s;
    while (s.size() * 2 < bytes) {
        s += unit;
    }
    return s;
}

palettefile::Buttons bigPalette()
{
    palettefile::Buttons b;
    for (int k = 1; k <= AppState::ButtonCount; ++k) {
        b[k] = sample(10 * 1024, k);
    }
    return b;
}

QStringList bigHistory()
{
    QStringList items;
    for (int i = 0; i < 99; ++i) {
        items << sample(100 * 1024, i);
    }
    return items;
}

class Folder
{
public:
    Folder() { QDir::setCurrent(m_dir.path()); }
    ~Folder() { QDir::setCurrent(m_old); }

private:
    QString m_old = QDir::currentPath();
    QTemporaryDir m_dir;
};

void PaletteSave(benchmark::State& state)
{
    Folder folder;
    const palettefile::Buttons b = bigPalette();
    for (auto _ : state) {
        benchmark::DoNotOptimize(palettefile::save(palettefile::FileName, b));
    }
}
BENCHMARK(PaletteSave)->Unit(benchmark::kMillisecond);

void PaletteLoad(benchmark::State& state)
{
    Folder folder;
    palettefile::save(palettefile::FileName, bigPalette());
    for (auto _ : state) {
        palettefile::Buttons b;
        palettefile::load(palettefile::FileName, b);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(PaletteLoad)->Unit(benchmark::kMillisecond);

void HistorySave(benchmark::State& state)
{
    Folder folder;
    const QStringList items = bigHistory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(historyfile::save(historyfile::FileName, compacttext::fromStrings(items)));
    }
    state.SetBytesProcessed(state.iterations() * QFile(historyfile::FileName).size());
}
BENCHMARK(HistorySave)->Unit(benchmark::kMillisecond);

void HistoryLoad(benchmark::State& state)
{
    Folder folder;
    historyfile::save(historyfile::FileName, compacttext::fromStrings(bigHistory()));
    for (auto _ : state) {
        HistoryList list;
        historyfile::load(historyfile::FileName, list, 99);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(historyfile::FileName).size());
}
BENCHMARK(HistoryLoad)->Unit(benchmark::kMillisecond);

// A history as copies leave it: lines ending in CR LF, Japanese and ASCII mixed in
// the even entries, ASCII log lines in the odd ones.
QString copiedText(int index, int chars)
{
    QString s;
    QString line;
    for (int n = 0; s.size() < chars; ++n) {
        if (index % 2 == 0) {
            line = QStringLiteral("履歴 %1 行%2 クリップボードの内容 abcdefghijklmnopqrstuvwxyz 0123456789\r\n")
                       .arg(index, 3, 10, QLatin1Char('0'))
                       .arg(n, 5, 10, QLatin1Char('0'));
        } else {
            line = QStringLiteral("2026-12-20 09:%1:%2 INFO  worker-%3 GET /api/items/%4 took %5 ms\r\n")
                       .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(n % 60, 2, 10, QLatin1Char('0'))
                       .arg(n % 8)
                       .arg(n * 7 + index)
                       .arg(n % 97);
        }
        s += line;
    }
    s.truncate(chars - 2);
    return s + QStringLiteral("\r\n");
}

// Reading 99 entries of `range(0)` characters at start-up, from a CP932 file
// (`range(1)` 0) or from a UTF-8 one (1: one entry holds a character CP932 has not).
void HistoryRead(benchmark::State& state)
{
    Folder folder;
    QStringList items;
    for (int i = 0; i < 99; ++i) {
        items << copiedText(i, int(state.range(0)));
    }
    if (state.range(1)) {
        items[50] += QStringLiteral("😀");
    }
    historyfile::save(historyfile::FileName, compacttext::fromStrings(items));
    const qint64 size = QFile(historyfile::FileName).size();
    for (auto _ : state) {
        HistoryList list;
        historyfile::load(historyfile::FileName, list, 99);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetLabel(state.range(1) ? "UTF-8" : "CP932");
}
BENCHMARK(HistoryRead)
    ->ArgNames({"chars", "utf8"})
    ->Args({10 * 1024, 0})
    ->Args({10 * 1024, 1})
    ->Args({1024 * 1024, 0})
    ->Args({1024 * 1024, 1})
    // The reader uses several cores: the time is the wall clock's, CPU the whole process's.
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The pass that finds the records of 99 entries of 1 MB, alone: window by window on
// one core (`ranges` 0), or in ranges on up to 8 cores (1), as the reader does.
void HistorySplit(benchmark::State& state)
{
    Folder folder;
    QStringList items;
    for (int i = 0; i < 99; ++i) {
        items << copiedText(i, 1024 * 1024);
    }
    historyfile::save(historyfile::FileName, compacttext::fromStrings(items));
    QFile file(historyfile::FileName);
    file.open(QIODevice::ReadOnly);
    const qint64 size = file.size();
    const int fd = file.handle();
    const historyfile::Splitter::Read read = [fd](qint64 at, qint64 n, char* into) -> qint64 {
        return ::pread(fd, into, size_t(n), off_t(at));
    };
    constexpr qsizetype Window = 4 << 20;
    for (auto _ : state) {
        historyfile::Splitter splitter;
        if (state.range(0)) {
            splitter.takeRanges(read, size, Window, 64 << 10, 8);
        } else {
            QByteArray window(Window, Qt::Uninitialized);
            for (qint64 at = 0; at < size; at += Window) {
                const qint64 n = read(at, std::min<qint64>(Window, size - at), window.data());
                // Whole lines are what take() expects of a window; here the records'
                // places do not matter, only the bytes' cost.
                splitter.take(QByteArrayView(window.constData(), qsizetype(n)), at);
            }
        }
        benchmark::DoNotOptimize(splitter.records().size());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(HistorySplit)->ArgName("ranges")->Arg(0)->Arg(1)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The same history with one emoji: the whole file goes to UTF-8 after a failed CP932 try.
void HistorySaveUtf8(benchmark::State& state)
{
    Folder folder;
    QStringList items = bigHistory();
    items[50] += QStringLiteral("😀");
    for (auto _ : state) {
        benchmark::DoNotOptimize(historyfile::save(historyfile::FileName, compacttext::fromStrings(items)));
    }
}
BENCHMARK(HistorySaveUtf8)->Unit(benchmark::kMillisecond);

} // namespace
