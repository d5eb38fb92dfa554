#include "files/HistoryFile.h"

#include "FileFixtures.h"
#include "HistoryText.h"
#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/TextFile.h"

#include "files/TextCodec.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

const QString Sep = QStringLiteral("*+#$%!+-=ago_Divide");
const QString Head = QStringLiteral("\"Nurevo　過去のクリップ内容　byTobimaru\"");

QByteArray written(const QStringList& items)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(historyfile::write(out, compacttext::fromStrings(items)));
    return out.data();
}

QStringList readBack(const QByteArray& bytes, int limit = 50)
{
    fixtures::Input in(bytes);
    HistoryList list;
    historyfile::read(in, list, limit);
    return compacttext::toStrings(list.items());
}

TEST(HistoryFile, GoldenBytesOldestFirst)
{
    const QStringList items{QStringLiteral("A"), QStringLiteral("二行\r\nの文"), QString(), QStringLiteral("C\r\n")};
    const QByteArray bytes = written(items);
    EXPECT_EQ(bytes, fixtures::cp932Lines({Head, QStringLiteral("C"), QString(), Sep, QString(), Sep,
                                           QStringLiteral("二行"), QStringLiteral("の文"), Sep, QStringLiteral("A"), Sep}));
    // The ideographic spaces of the header are 81 40 in Shift_JIS.
    EXPECT_TRUE(bytes.startsWith("\"Nurevo\x81\x40"));
    EXPECT_EQ(written({}), fixtures::cp932Lines({Head}));
}

TEST(HistoryFile, WrittenRecordByRecordAsTheWholeTextWouldBe)
{
    // A text CP932 cannot hold turns the whole file into UTF-8, also after earlier
    // records went out in CP932; a text longer than one piece keeps its surrogate pair.
    QString long1 = QString((1 << 20) - 1, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("z");
    const QStringList cases[] = {
        {QStringLiteral("新しい"), QStringLiteral("古い")},
        {QStringLiteral("絵文字😀"), QStringLiteral("古い日本語"), QStringLiteral("ascii")},
        {long1, QStringLiteral("old")},
        {QString(3 << 20, QChar(0x3042))},
    };
    for (const QStringList& items : cases) {
        EXPECT_EQ(written(items), textfile::encodeFile(fixtures::historyText(items))) << items.size();
    }
}

TEST(HistoryFile, RoundTripKeepsOrderAndBytes)
{
    // ﾃｽ in CP932 is valid UTF-8, but the header's own characters are not: CP932 it stays.
    for (const QString& odd : {QStringLiteral("plain"), QStringLiteral("😀〜"), QStringLiteral("ﾃｽ")}) {
        const QStringList items{QStringLiteral("A"), odd, QString(), QStringLiteral("x\r\n\r\ny\r\n")};
        const QByteArray first = written(items);
        const QStringList back = readBack(first);
        EXPECT_EQ(back, items);
        EXPECT_EQ(written(back), first);
    }
}

TEST(HistoryFile, AUtf8FileWithStrayBytesReadsBackAfterAWrite)
{
    const QByteArray file = QByteArray("\xEF\xBB\xBF") + fixtures::cp932(Head) + "\r\n\xFF\xFF\x82\xA0\x1B\r\n"
        + Sep.toLatin1() + "\r\n";
    const QStringList first = readBack(file);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(readBack(written(first)), first);
}

TEST(HistoryFile, LimitBelowTwoLoadsNothing)
{
    const QByteArray file = written({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_TRUE(readBack(file, 0).isEmpty());
    EXPECT_TRUE(readBack(file, 1).isEmpty());
    EXPECT_EQ(readBack(file, 2).size(), 2);
    // No limit is applied while reading: start-up trims afterwards.
    QStringList many;
    for (int i = 0; i < 160; ++i) {
        many << QString::number(i);
    }
    EXPECT_EQ(readBack(written(many), 150), many);
}

TEST(HistoryFile, TheDefaultLimitCountsWhenTheSettingsGaveNone)
{
    AppState state;
    Settings settings;
    EXPECT_EQ(historyfile::readLimit(state, settings), 50);
    settings.rireki_MAX = QStringLiteral("0");
    EXPECT_EQ(historyfile::readLimit(state, settings), 0);
    settings.rireki_MAX = QStringLiteral("150");
    state.RirekiMax = 150;
    EXPECT_EQ(historyfile::readLimit(state, settings), 150);
}

QStringList byLines(const QByteArray& file);

TEST(HistoryFile, FaultsAndOddLines)
{
    // A separator with nothing collected ends the reading; what was inserted stays.
    EXPECT_EQ(readBack(fixtures::cp932Lines({Head, QStringLiteral("A"), Sep, Sep, QStringLiteral("B"), Sep})),
              QStringList{QStringLiteral("A")});
    EXPECT_TRUE(readBack(fixtures::cp932Lines({Head, Sep, QStringLiteral("A"), Sep})).isEmpty());
    // A header alone, and lines after the last separator, give no record.
    EXPECT_TRUE(readBack(fixtures::cp932Lines({Head})).isEmpty());
    EXPECT_EQ(readBack(fixtures::cp932Lines({Head, QStringLiteral("A"), Sep, QStringLiteral("tail")})),
              QStringList{QStringLiteral("A")});
    // A line holding the separator text cuts the text there.
    EXPECT_EQ(readBack(written({QStringLiteral("one\r\nx") + Sep + QStringLiteral("y\r\ntwo")})),
              (QStringList{QStringLiteral("two"), QStringLiteral("one")}));
    // A read line ends at a lone CR as at CR LF: the text before the separator line is whole.
    for (const QByteArray& file : {QByteArray("h\r\nabc\r") + Sep.toLatin1() + "\r\n",
                                   QByteArray("h\r\nabc\r") + Sep.toLatin1() + "\r",
                                   QByteArray("h\rabc\r") + Sep.toLatin1(),
                                   QByteArray("h\r\nx\r\nabc\r") + Sep.toLatin1() + "\r\n"}) {
        const QStringList read = readBack(file);
        EXPECT_EQ(read, byLines(file)) << file.toStdString();
        ASSERT_EQ(read.size(), 1);
        EXPECT_TRUE(read.front().endsWith(QStringLiteral("abc"))) << file.toStdString();
        QTemporaryDir dir;
        QFile f(dir.filePath(historyfile::FileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        HistoryList fromDisk;
        historyfile::load(f.fileName(), fromDisk, 50, 4);
        EXPECT_EQ(compacttext::toStrings(fromDisk.items()), read) << file.toStdString();
    }
    // A lone CR becomes CR LF; a lone LF stays.
    EXPECT_EQ(readBack(QByteArray("h\r\na\rb\nc\r\n") + Sep.toLatin1() + "\r\n"),
              QStringList{QStringLiteral("a\r\nb\nc")});
}

} // namespace

namespace {

// The reading as the format says it, line by line over the decoded file: what the
// reader, which splits the bytes and decodes record by record, must give.
QStringList byLines(const QByteArray& file)
{
    const QString text = textcodec::decode(file);
    const QList<QStringView> all = textfile::lineViews(text);
    QStringList oldestFirst;
    QString collected;
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (!all.at(i).contains(Sep)) {
            collected += all.at(i);
            collected += QStringLiteral("\r\n");
            continue;
        }
        if (collected.size() < 2) {
            break;
        }
        collected.chop(2);
        oldestFirst.append(collected);
        collected.clear();
    }
    std::reverse(oldestFirst.begin(), oldestFirst.end());
    return oldestFirst;
}

// More than a megabyte, read from disk in windows of 64 KB (records, separators
// and line ends fall across their edges): `atHalf` is put in halfway.
QByteArray largeFile(const QByteArray& head, const std::function<QByteArray(const QString&)>& encode,
                     const QByteArray& atHalf = QByteArray(), qsizetype size = 3 << 19)
{
    QByteArray out = head + encode(Head) + "\r\n";
    const QString line = QStringLiteral("行 クリップボード text 0123456789 ｶﾀｶﾅ");
    for (int r = 0; out.size() < size; ++r) {
        const int lines = QList<int>{1, 0, 300, 9000, 17}.at(r % 5);
        for (int i = 0; i < lines; ++i) {
            out += encode(line + QString::number(i)) + QByteArray(i % 7 == 3 ? "\r" : i % 11 == 5 ? "\n" : "\r\n");
        }
        if (r % 5 == 1) {
            out += "\r\n"; // the empty text
        }
        out += (r % 3 ? encode(QStringLiteral("前")) : QByteArray()) + Sep.toLatin1() + (r % 4 ? "x\r\n" : "\r\n");
        if (!atHalf.isEmpty() && out.size() > size / 2) {
            out += atHalf;
            break;
        }
    }
    return out + encode(QStringLiteral("after the last separator"));
}

// Small files of a few pieces, every line end and the separator among them: the
// reader, from bytes and from disk in small windows, gives what the lines say.
TEST(HistoryFile, SmallFilesOfOddLineEndsReadAsTheirLinesSay)
{
    const QByteArray pieces[] = {"a", "bc", "\r", "\n", "\r\n", Sep.toLatin1(), "x" + Sep.toLatin1(), "\x82\xA0", "\xE3\x81\x82"};
    QTemporaryDir dir;
    const QString path = dir.filePath(historyfile::FileName);
    quint32 seed = 19;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 3000; ++round) {
        static const QByteArray heads[] = {"\xEF\xBB\xBFh\r\n", "h\r", "h\r\n"};
        QByteArray file = heads[round % 3];
        const int n = int(next() % 10);
        for (int i = 0; i < n; ++i) {
            file += pieces[next() % std::size(pieces)];
        }
        const QStringList expected = byLines(file);
        ASSERT_EQ(readBack(file), expected) << file.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
        f.close();
        HistoryList fromDisk;
        historyfile::load(path, fromDisk, 50, qsizetype(1 + next() % 6));
        ASSERT_EQ(compacttext::toStrings(fromDisk.items()), expected) << file.toStdString();
    }
}

TEST(HistoryFile, ALargeFileFromDiskReadsAsItsLinesSay)
{
    const auto cp932 = [](const QString& t) { return fixtures::cp932(t); };
    const auto utf8 = [](const QString& t) { return t.toUtf8(); };
    const QByteArray bom("\xEF\xBB\xBF");
    const struct
    {
        const char* name;
        QByteArray file;
    } cases[] = {
        // Enough to be decoded on several cores.
        {"CP932", largeFile({}, cp932, {}, 5 << 20)},
        {"UTF-8 after a mark", largeFile(bom, utf8)},
        {"UTF-8 without a mark", largeFile({}, utf8)},
        // One byte that is not UTF-8, windows after the start, makes the whole file CP932.
        {"UTF-8 until halfway", largeFile({}, utf8, QByteArray("\x82\xA0\r\n") + Sep.toLatin1() + "\r\n")},
        // A separator with nothing collected, halfway, ends the reading there.
        {"a fault halfway", largeFile({}, cp932, Sep.toLatin1() + "\r\nB\r\n" + Sep.toLatin1() + "\r\n")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(historyfile::FileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        const QStringList expected = byLines(c.file);
        ASSERT_GT(expected.size(), 5);
        HistoryList fromDisk;
        EXPECT_EQ(historyfile::load(path, fromDisk, 50, 64 << 10), safefile::Read::Ok);
        EXPECT_TRUE(compacttext::toStrings(fromDisk.items()) == expected);
        EXPECT_TRUE(readBack(c.file) == expected);
    }
}

// Every byte after a lead byte, every single byte, undefined pairs and lone lead
// bytes among them, each in a record of its own: each reads as the codec reads
// the whole file.
TEST(HistoryFile, EveryCp932SequenceReadsAsTheCodecReadsIt)
{
    QByteArray file = fixtures::cp932(Head) + "\r\n";
    for (int first = 0x80; first <= 0xFF; ++first) {
        for (int second = 0; second <= 0xFF; ++second) {
            file += QByteArray("a") + char(first) + char(second) + "b\r\n" + Sep.toLatin1() + "\r\n";
        }
    }
    const QStringList expected = byLines(file);
    ASSERT_EQ(expected.size(), 128 * 256);
    EXPECT_TRUE(readBack(file) == expected);
}

} // namespace

namespace {

// The texts of every form the history holds: ASCII and Latin-1 (one byte a
// character; the CP932 file and the UTF-8 one), UTF-16, byte escapes, empty, and
// texts longer than the piece the writer encodes at a time.
QStringList textsOfEveryForm()
{
    const QString bigAscii = QString((1 << 20) + 5, QLatin1Char('a')) + QStringLiteral("end");
    QString bigLatin1 = QString((1 << 20) - 1, QLatin1Char('b')) + QStringLiteral("§°±×÷") + QStringLiteral("end");
    // CP932 bytes longer than the piece, with a pair across each place a piece ends.
    QString bigJapanese = QStringLiteral("x");
    for (int i = 0; i < (1 << 20); ++i) {
        bigJapanese += i % 7 == 0 ? QStringLiteral("ｶ") : QStringLiteral("日");
    }
    return {QStringLiteral("plain ASCII"),
            QStringLiteral("§°±×÷ in CP932"),
            bigAscii,
            bigLatin1,
            bigJapanese,
            QStringLiteral("日本語のテキスト"),
            QStringLiteral("ｶﾀｶﾅ ∵ °"),
            QString(),
            QStringLiteral("x\r\n\r\ny")};
}

TEST(HistoryFile, EachFormOfTextReadsBackAsItWasWritten)
{
    const QStringList cp932 = textsOfEveryForm();
    QStringList utf8 = cp932;
    utf8 << QStringLiteral("café ½ ÿ") << QStringLiteral("é日本");
    QStringList escapes = cp932;
    escapes << QString(QChar(0xDC80)) + QStringLiteral("a") + QChar(0xDCFF);
    for (const QStringList& items : {cp932, utf8, escapes}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(historyfile::write(out, compacttext::fromStrings(items)));
        fixtures::Input in(out.data());
        HistoryList list;
        historyfile::read(in, list, 99);
        ASSERT_EQ(list.count(), items.size());
        for (int i = 0; i < list.count(); ++i) {
            EXPECT_EQ(list.at(i), items.at(i)) << i;
            EXPECT_EQ(list.text(i).isLatin1(), CompactText(items.at(i)).isLatin1()) << i;
            EXPECT_EQ(list.text(i).isAscii(), CompactText(items.at(i)).isAscii()) << i;
            EXPECT_EQ(list.text(i).isCp932(), CompactText(items.at(i)).isCp932()) << i;
        }
        // What was read is written back byte for byte.
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        ASSERT_TRUE(historyfile::write(again, list.items()));
        EXPECT_TRUE(again.data() == out.data());
    }
}

// A CP932 file of every kind of record: those the file holds as the text's own
// bytes are kept as they are, the rest decoded (a character's second code, an
// undefined pair, a lone CR); either way the file written from what was read is
// the file written from the decoded texts.
TEST(HistoryFile, ACp932FileIsWrittenBackAsItsDecodedTextsWouldBe)
{
    const QByteArray canonical = fixtures::cp932(Head) + "\r\n" + "\x93\xfa\x96\x7b \xb6\xc0\r\n" + Sep.toLatin1()
                               + "\r\n" + "\x81\xe6 ascii\r\n" + Sep.toLatin1() + "\r\n";
    const QByteArray others = "\x87\x9a NEC\r\n" + Sep.toLatin1() + "\r\n" + "\xfa\x5b IBM\r\n" + Sep.toLatin1()
                            + "\r\n" + "\x93\xfa\x85\x40\r\n" + Sep.toLatin1() + "\r\n" + "\x93\xfa\rx\r\n"
                            + Sep.toLatin1() + "\r\n";
    for (const QByteArray& file : {canonical, canonical + others}) {
        fixtures::Input in(file);
        HistoryList list;
        historyfile::read(in, list, 99);
        ASSERT_EQ(list.count(), file == canonical ? 2 : 6);
        EXPECT_TRUE(list.text(list.count() - 1).isCp932());
        QBuffer fromRead;
        fromRead.open(QIODevice::WriteOnly);
        ASSERT_TRUE(historyfile::write(fromRead, list.items()));
        EXPECT_TRUE(fromRead.data() == written(compacttext::toStrings(list.items())));
        if (file == canonical) {
            EXPECT_TRUE(fromRead.data() == file);
        }
    }
}

} // namespace

namespace {

// Files whose separators, line ends, UTF-8 sequences and faults fall at the edges of
// the windows the reader takes from disk: read at every window size, each gives
// what its lines say, and stops early where the whole file does.
TEST(HistoryFile, WhereWindowsEndChangesNothing)
{
    const QByteArray sep = Sep.toLatin1();
    const QByteArray a = QStringLiteral("あい").toUtf8();
    const struct
    {
        const char* name;
        QByteArray file;
        bool partial;
    } cases[] = {
        {"two records", "h\r\nabc\r\n" + sep + "\r\nde\r\n" + sep + "\r\n", false},
        {"separator inside a line", "h\r\none\r\nx" + sep + "y\r\ntwo\r\n" + sep + "\r\n", false},
        {"second separator on the same line", "h\r\na\r\n" + sep + sep + "\r\nb\r\n" + sep, false},
        {"lone CRs", "h\rabc\r" + sep + "\rd\r" + sep, false},
        {"UTF-8", "h\r\n" + a + "\r\n" + sep + "\r\n" + a + a + "\r\n" + sep + "\r\n", false},
        {"UTF-8 until a CP932 pair", "h\r\n" + a + "\r\n" + sep + "\r\n\x82\xA0\r\n" + sep, false},
        {"four continuation bytes", "h\r\nab\x81\x81\x81\x81\r\n" + sep + "\r\n", false},
        {"UTF-8 mark before bytes that are not", "\xEF\xBB\xBFh\r\nx\x82\r\n" + sep + "\r\n", false},
        {"nothing collected", "h\r\nA\r\n" + sep + "\r\n" + sep + "\r\nB\r\n" + sep, true},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(historyfile::FileName);
    for (const auto& c : cases) {
        const QStringList expected = byLines(c.file);
        ASSERT_FALSE(expected.isEmpty()) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        for (qsizetype window = 1; window <= c.file.size() + 1; ++window) {
            HistoryList fromDisk;
            bool partial = !c.partial;
            ASSERT_EQ(historyfile::load(path, fromDisk, 50, window, &partial), safefile::Read::Ok);
            EXPECT_EQ(compacttext::toStrings(fromDisk.items()), expected) << c.name << ", windows of " << window;
            EXPECT_EQ(partial, c.partial) << c.name << ", windows of " << window;
        }
    }
}

} // namespace
