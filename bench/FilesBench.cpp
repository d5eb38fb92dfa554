#include "Fakes.h"
#include "files/HistoryFile.h"
#include "files/PaletteFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
        benchmark::DoNotOptimize(historyfile::save(historyfile::FileName, items));
    }
    state.SetBytesProcessed(state.iterations() * QFile(historyfile::FileName).size());
}
BENCHMARK(HistorySave)->Unit(benchmark::kMillisecond);

void HistoryLoad(benchmark::State& state)
{
    Folder folder;
    historyfile::save(historyfile::FileName, bigHistory());
    for (auto _ : state) {
        HistoryList list;
        historyfile::load(historyfile::FileName, list, 99);
        benchmark::DoNotOptimize(list.count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(historyfile::FileName).size());
}
BENCHMARK(HistoryLoad)->Unit(benchmark::kMillisecond);

// The same history with one emoji: the whole file goes to UTF-8 after a failed CP932 try.
void HistorySaveUtf8(benchmark::State& state)
{
    Folder folder;
    QStringList items = bigHistory();
    items[50] += QStringLiteral("😀");
    for (auto _ : state) {
        benchmark::DoNotOptimize(historyfile::save(historyfile::FileName, items));
    }
}
BENCHMARK(HistorySaveUtf8)->Unit(benchmark::kMillisecond);

} // namespace
