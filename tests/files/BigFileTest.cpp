/*
 * Writes a history file of just over 512 MiB, loads it, saves the result under a second name and
 * compares the two byte for byte. The size is the point: the content is repetitive Japanese text,
 * so lengths and record counts can be worked out beforehand. Disk space and memory are measured
 * first, and a machine with too little of either skips the test instead of failing it.
 */
#include "files/HistoryFile.h"

#include "core/HistoryList.h"
#include "files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/statvfs.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

qint64 availableMemory()
{
    // Reads name, number and unit in threes, which fits the leading lines of /proc/meminfo, where
    // MemAvailable stands. Zero, for a kernel or system without that entry, makes the test skip.
    std::ifstream info("/proc/meminfo");
    std::string key;
    qint64 kib = 0;
    std::string unit;
    while (info >> key >> kib >> unit) {
        if (key == "MemAvailable:") {
            return kib * 1024;
        }
    }
    return 0;
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    // Equal sizes are settled first, so the two files can then be read in step and reach their
    // ends together.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) {
        return false;
    }
    while (!fa.atEnd()) {
        // Blocks of 16 MiB keep the comparison from holding two 513 MiB files in memory.
        if (fa.read(16 * MiB) != fb.read(16 * MiB)) {
            return false;
        }
    }
    return true;
}

} // namespace

// One decoder call used to give nothing past about 512 MiB: the next start showed an
// empty history and the next exit wrote it over the file.
TEST(BigHistoryFile, AFileOverHalfAGibibyteReadsWholeAndWritesBackTheSameBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a 513 MiB file is too large for the sanitizer build; the plain build runs it";
#endif
    QTemporaryDir dir;
    struct statvfs fs = {};
    // Two files of 513 MiB, each rounded up to 520, which makes 1040 MiB.
    const qint64 needDisk = 2 * 520 * MiB;
    const qint64 needMemory = 4 * 1024 * MiB;
    // f_bavail counts the blocks open to ordinary users, leaving out those reserved for root.
    if (statvfs(QFile::encodeName(dir.path()).constData(), &fs) != 0 || qint64(fs.f_bavail) * qint64(fs.f_frsize) < needDisk) {
        GTEST_SKIP() << "needs " << needDisk / MiB << " MiB free in " << dir.path().toStdString()
                     << " for the generated file and its copy";
    }
    if (availableMemory() < needMemory) {
        GTEST_SKIP() << "needs " << needMemory / MiB << " MiB of free memory to hold a 513 MiB history";
    }

    // 19 records of 27 MiB of CP932 Japanese (あ is 82 A0), 513 MiB in all.
    const QString path = dir.filePath(QStringLiteral("nurevo_KAKO.txt"));
    constexpr int Records = 19;
    // 511 characters of two bytes plus CR LF make exactly 1024 bytes, so 27 MiB divides evenly
    // into 27648 lines.
    const QByteArray line = QByteArray("\x82\xa0", 2).repeated(511) + "\r\n";
    const qint64 linesPerRecord = 27 * MiB / line.size();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The literal is split before "by" because a hex escape takes in as many hex digits as
        // follow, and the b would become part of \x40.
        f.write("\"Nurevo\x81\x40\x89\xdf\x8b\x8e\x82\xcc\x83\x4e\x83\x8a\x83\x62\x83\x76\x93\xe0\x97\x65\x81\x40"
                "byTobimaru\"\r\n");
        const QByteArray record = line.repeated(linesPerRecord) + "*+#$%!+-=ago_Divide\r\n";
        for (int r = 0; r < Records; ++r) {
            // A short write, such as on a disk that fills up meanwhile, stops the test here and
            // not as a puzzling difference later.
            ASSERT_EQ(f.write(record), record.size());
        }
    }
    ASSERT_GT(QFileInfo(path).size(), 512 * MiB);

    HistoryList history;
    // The limit of 50 lies above the 19 records, so a missing record means lost data and not a
    // trimmed list.
    ASSERT_EQ(historyfile::load(path, history, 50), safefile::Read::Ok);
    ASSERT_EQ(history.count(), Records);
    // Each record: its lines of 511 characters joined by CR LF.
    EXPECT_EQ(history.at(0).size(), linesPerRecord * 513 - 2);
    EXPECT_EQ(history.at(Records - 1).left(3), QStringLiteral("あああ"));

    const QString copy = dir.filePath(QStringLiteral("written.txt"));
    ASSERT_TRUE(historyfile::save(copy, history.items()));
    history.clear();
    EXPECT_EQ(QFileInfo(copy).size(), QFileInfo(path).size());
    EXPECT_TRUE(sameBytes(copy, path));
}
