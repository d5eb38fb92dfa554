/*
 * Checks the settings file in both directions: a session and its window places become 46 lines of
 * text, and those lines are read back into a session. The expected file is spelled out by hand,
 * and the reading tests change one line of it or cut it short, so line numbers carry the meaning
 * throughout. Reading applies values as it goes and calls the supplied effects at fixed points,
 * which is why the tests check what has already happened when the input ends or a value is
 * refused. The fixture records those effects instead of moving real windows.
 */
#include "files/SettingsFile.h"

#include "FileFixtures.h"
#include "Fakes.h"
#include "files/TextCodec.h"
#include "files/TextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using settingsfile::Windows;

// The fixture state's file, line by line, as the format lays it out.
QStringList goldenLines()
{
    QStringList l{
        QStringLiteral("-------Nurevo設定ファイル----------"), QStringLiteral("メインフォームのＸ位置"), QStringLiteral(" 1500 "),
        QStringLiteral("メインフォームのＹ位置"), QStringLiteral(" 3000 ")};
    // Entry 0 here is alarm 1; the session's arrays use indices 1 to 5 for the same alarms.
    const char* times[] = {"07:30:00", "12:00", "", "23:59:00", "12:00"};
    const char* checks[] = {" 1 ", " 0 ", " 0 ", " 2 ", " 0 "};
    for (int n = 1; n <= 5; ++n) {
        l << QStringLiteral("アラーム時間（ %1 ）番").arg(n) << QString::fromLatin1(times[n - 1])
          << QStringLiteral("アラーム有功か？") << QString::fromLatin1(checks[n - 1]);
    }
    l << QStringLiteral("アラーム用ＷＡＶＥファイルのフルパス名") << QStringLiteral("/HOME/USER/ALARM.WAV")
      << QStringLiteral("サポート：(nurevo-support@example.jp）") << QStringLiteral("履歴フォームのＸ位置")
      << QStringLiteral("-150 ") << QStringLiteral("履歴フォームのＹ位置") << QStringLiteral(" 9000 ")
      << QStringLiteral("\"メインウインドウを常に手前に表示\"") << QStringLiteral("1")
      << QStringLiteral("\"終了時に画面位置を記憶しない\"") << QStringLiteral("0")
      << QStringLiteral("\"クリップボード履歴の保存回数\"") << QStringLiteral("\"50\"")
      << QStringLiteral("\"ボタン上で右ｸﾘｯｸ時→登録内容をクリップボードへ\"") << QStringLiteral("0")
      << QStringLiteral("\"ボタンの内容表示\"") << QStringLiteral("\"1\"")
      << QStringLiteral("\"ﾒｲﾝﾌｫｰﾑを閉じても履歴一覧は閉じない\"") << QStringLiteral("1")
      << QStringLiteral("\"常駐ｱｲｺﾝのﾒｯｾｰｼﾞに現ｸﾘｯﾌﾟ内容表示の反映をしない\"") << QStringLiteral("0");
    return l;
}

// Holds one session together with a record of every effect the reader asks for. The reference to
// the session must be declared after the object it points into.
class SettingsFileTest : public ::testing::Test
{
protected:
    FakeSession fake;
    Session& s = fake.session;
    QList<QPoint> mainMoves;
    QList<QPoint> historyMoves;
    int heightApplied = 0;

    // The fixture: main window at its own place, history window minimized.
    Windows fixtureState()
    {
        // A decoy: the main window is not minimized, so the file must take its X from the window
        // (1500) and not from here. For the minimized history window it is the other way round,
        // and -150 and 9000 are written.
        s.state.MainX = 999;
        s.state.ItiranX = -150;
        s.state.ItiranY = 9000;
        // Index 0 belongs to no alarm line. Its check value below is 1, so a slip by one in the
        // writer would show.
        s.state.AlarmTime = {QString(), QStringLiteral("07:30:00"), QStringLiteral("12:00"), QString(),
                             QStringLiteral("23:59:00"), QStringLiteral("12:00")};
        s.alarm.Check1 = {1, 1, 0, 0, 2, 0};
        s.alarm.wav_NAME = QStringLiteral("/HOME/USER/ALARM.WAV");
        s.settings.W_temae_CHK = 1;
        s.settings.rireki_MAX = QStringLiteral("50");
        s.settings.Option1 = true;
        s.settings.NoHideRIREKI_CHK = 1;
        Windows w;
        w.main = {true, 1500, 3000, false, 7365, 1695};
        // 45000 is where the minimized window reports itself; it must not reach the file.
        w.history = {true, 45000, 45000, true, 4000, 3000};
        w.screenWidth = 19200;
        w.screenHeight = 14400;
        return w;
    }

    // The callbacks capture this fixture, so they must not be used after it is gone.
    settingsfile::Effects effects()
    {
        settingsfile::Effects e;
        e.moveMain = [this](int x, int y) { mainMoves << QPoint(x, y); };
        e.moveHistory = [this](int x, int y) { historyMoves << QPoint(x, y); };
        e.applyMainHeight = [this] { ++heightApplied; };
        return e;
    }

    QByteArray written(const Windows& w)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(settingsfile::write(out, settingsFields(s), w));
        return out.data();
    }

    void readFrom(const QByteArray& bytes)
    {
        fixtures::Input in(bytes);
        settingsfile::read(in, settingsFields(s), effects());
    }
};

TEST_F(SettingsFileTest, GoldenBytes)
{
    const QByteArray bytes = written(fixtureState());
    EXPECT_EQ(bytes, fixtures::cp932Lines(goldenLines()));
    // Guards the hand-written list itself, since the other tests address its lines by number.
    EXPECT_EQ(goldenLines().size(), 46);
    // The last line has its line end as well, so a reader never meets a cut final line in a whole
    // file.
    EXPECT_TRUE(bytes.endsWith("\r\n0\r\n"));
}

TEST_F(SettingsFileTest, CentredPositionsWhenAskedMayEndInAHalf)
{
    Windows w = fixtureState();
    s.settings.NO_Scr_Save_CHK = 1;
    const QStringList lines = fixtures::lines(textcodec::decode(written(w)));
    ASSERT_EQ(lines.size(), 46);
    EXPECT_EQ(lines[2], QStringLiteral(" 5917.5 "));
    EXPECT_EQ(lines[4], QStringLiteral(" 6352.5 "));
    // Also a minimized window is written centred.
    EXPECT_EQ(lines[29], QStringLiteral(" 7600 "));
    // From the history window's own size: (19200 - 4000) / 2 = 7600 and (14400 - 3000) / 2 = 5700,
    // although its reported place is 45000.
    EXPECT_EQ(lines[31], QStringLiteral(" 5700 "));
    EXPECT_EQ(lines[35], QStringLiteral("1"));
}

TEST_F(SettingsFileTest, ReadsBackWhatItWroteAndPlacesTheWindowsAfterLine32)
{
    const QByteArray bytes = written(fixtureState());
    // A second session, so that each value checked below has come through the bytes and not from
    // the fixture.
    FakeSession other;
    Session& t = other.session;
    fixtures::Input in(bytes);
    settingsfile::read(in, settingsFields(t), effects());
    EXPECT_EQ(t.state.MainX, 1500);
    EXPECT_EQ(t.state.MainY, 3000);
    EXPECT_EQ(t.state.ItiranX, -150);
    EXPECT_EQ(t.state.ItiranY, 9000);
    // Comparing whole lists also checks that each window is moved exactly once.
    EXPECT_EQ(mainMoves, QList<QPoint>{QPoint(1500, 3000)});
    EXPECT_EQ(historyMoves, QList<QPoint>{QPoint(-150, 9000)});
    EXPECT_EQ(t.state.AlarmTime[1], QStringLiteral("07:30:00"));
    // Alarm 3 was written with an empty time, which is read as 12:00.
    EXPECT_EQ(t.state.AlarmTime[3], QStringLiteral("12:00"));
    EXPECT_EQ(t.alarm.Text1[1], QStringLiteral("07"));
    EXPECT_EQ(t.alarm.Text2[1], QStringLiteral("30"));
    EXPECT_EQ(t.alarm.Text1[3], QStringLiteral("12"));
    EXPECT_EQ(t.alarm.Text2[3], QStringLiteral("00"));
    // Entry 0 was 1 in the session that wrote the file and is 0 here, since no line stores it.
    EXPECT_EQ(t.alarm.Check1, (std::array<int, 6>{0, 1, 0, 0, 2, 0}));
    EXPECT_TRUE(t.state.AlarmOn);
    EXPECT_EQ(t.alarm.wav_NAME, QStringLiteral("/HOME/USER/ALARM.WAV"));
    EXPECT_EQ(t.settings.W_temae_CHK, 1);
    EXPECT_EQ(t.settings.rireki_MAX, QStringLiteral("50"));
    EXPECT_EQ(t.state.RirekiMax, 50);
    EXPECT_TRUE(t.settings.Option1);
    EXPECT_EQ(heightApplied, 1);
    EXPECT_EQ(t.settings.NoHideRIREKI_CHK, 1);
    // Written again from what was read (the windows where the file put them): the same bytes.
    Windows w = fixtureState();
    // Not minimized any more, so the writer takes the place from the window; giving it the values
    // read from the file must then yield the same lines.
    w.history.minimized = false;
    w.history.left = -150;
    w.history.top = 9000;
    QStringList expected = fixtures::lines(textcodec::decode(bytes));
    // An empty alarm time comes back as 12:00.
    expected[14] = QStringLiteral("12:00");
    // join puts line ends between lines only, so the last one is added by hand.
    EXPECT_EQ(settingsfile::format(settingsFields(t), w), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

struct EarlyEnd
{
    int lines;
    bool mainY;
    bool moved;
    bool limit;
    bool height;
    bool icon;
};

// gtest finds this by argument-dependent lookup; without it a failing case would be shown as raw
// bytes.
void PrintTo(const EarlyEnd& c, std::ostream* os)
{
    *os << c.lines << " lines";
}

// WithParamInterface and not TestWithParam, because the fixture already derives from Test and a
// second Test base would be ambiguous.
class SettingsEarlyEnd : public SettingsFileTest, public ::testing::WithParamInterface<EarlyEnd>
{
};

TEST_P(SettingsEarlyEnd, KeepsWhatWasAppliedBeforeTheEnd)
{
    const EarlyEnd& c = GetParam();
    QStringList lines = goldenLines();
    // The golden value is "0", the same as an untouched session, so it is set to 1 to make the
    // reading of the last line visible.
    lines[45] = QStringLiteral("1");
    readFrom(fixtures::cp932Lines(lines.mid(0, c.lines)));
    EXPECT_EQ(s.state.MainY == 3000, c.mainY);
    EXPECT_EQ(!mainMoves.isEmpty(), c.moved);
    EXPECT_EQ(!historyMoves.isEmpty(), c.moved);
    EXPECT_EQ(s.settings.rireki_MAX.isEmpty(), !c.limit);
    EXPECT_EQ(s.state.RirekiMax, c.limit ? 50 : 0);
    EXPECT_EQ(heightApplied, c.height ? 1 : 0);
    EXPECT_EQ(s.settings.icon_MESS_CHK, c.icon ? 1 : 0);
}

// Most counts come in pairs on either side of a step: 4 and 5, 31 and 32, 37 and 38, 45 and 46.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsEarlyEnd,
                         ::testing::Values(EarlyEnd{0, false, false, false, false, false},
                                           EarlyEnd{4, false, false, false, false, false},
                                           EarlyEnd{5, true, false, false, false, false},
                                           EarlyEnd{31, true, false, false, false, false},
                                           EarlyEnd{32, true, true, false, false, false},
                                           EarlyEnd{37, true, true, false, false, false},
                                           EarlyEnd{38, true, true, true, false, false},
                                           EarlyEnd{42, true, true, true, true, false},
                                           EarlyEnd{45, true, true, true, true, false},
                                           EarlyEnd{46, true, true, true, true, true}),
                         [](const ::testing::TestParamInfo<EarlyEnd>& info) {
                             return std::to_string(info.param.lines) + "lines";
                         });

// Counts lines from 1, as the test names do: withLine(38, ...) replaces index 37, the history
// limit.
QByteArray withLine(int line, const QString& text)
{
    QStringList lines = goldenLines();
    lines[line - 1] = text;
    return fixtures::cp932Lines(lines);
}

TEST_F(SettingsFileTest, HistoryLimitLine)
{
    // Columns are the line as stored, the text kept and the number used. Quotes and blanks are
    // dropped, negative or unreadable input becomes 0, and "7.5" keeps its text while the number
    // is rounded to 8.
    const std::tuple<QString, QString, int> cases[] = {
        {QStringLiteral("\"0\""), QStringLiteral("0"), 0},
        {QStringLiteral("\"-7\""), QStringLiteral("0"), 0},
        {QStringLiteral("\"1\""), QStringLiteral("1"), 1},
        {QStringLiteral("\"150\""), QStringLiteral("150"), 150},
        {QStringLiteral(" 12 "), QStringLiteral("12"), 12},
        {QStringLiteral("\"7.5\""), QStringLiteral("7.5"), 8},
        {QStringLiteral("\"abc\""), QStringLiteral("0"), 0},
        {QString(), QStringLiteral("0"), 0},
    };
    for (const auto& [field, text, value] : cases) {
        FakeSession t;
        fixtures::Input in(withLine(38, field));
        // Effects without callbacks are allowed; the reader must cope with empty functions.
        settingsfile::read(in, settingsFields(t.session), {});
        EXPECT_EQ(t.session.settings.rireki_MAX, text) << field.toStdString();
        EXPECT_EQ(t.session.state.RirekiMax, value) << field.toStdString();
        EXPECT_EQ(t.session.settings.icon_MESS_CHK, 0);
        EXPECT_EQ(t.session.settings.NoHideRIREKI_CHK, 1) << "reading went on";
    }
}

TEST_F(SettingsFileTest, Line42QuotedOrNotSelectsOption1OnlyForOne)
{
    const std::pair<QString, bool> cases[] = {{QStringLiteral("\"1\""), true},  {QStringLiteral("1"), true},
                                              {QStringLiteral(" 1 "), true},     {QStringLiteral("\"2\""), false},
                                              {QStringLiteral("\"1.5\""), false}, {QStringLiteral("x"), false}};
    for (const auto& [field, option1] : cases) {
        FakeSession t;
        // Starts from the opposite of what is expected, so that the reader has to set the value in
        // both directions.
        t.session.settings.Option1 = !option1;
        int heights = 0;
        settingsfile::Effects e;
        // The binding is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly. The check sits inside the callback to prove the order: the
        // selection must be stored before the height is applied.
        e.applyMainHeight = [&heights, &t, option1 = option1] {
            EXPECT_EQ(t.session.settings.Option1, option1) << "height follows the selection";
            ++heights;
        };
        fixtures::Input in(withLine(42, field));
        settingsfile::read(in, settingsFields(t.session), e);
        EXPECT_EQ(t.session.settings.Option1, option1) << field.toStdString();
        // The height is applied once whether or not the line selects the option.
        EXPECT_EQ(heights, 1);
    }
}

TEST_F(SettingsFileTest, AlarmTimeLines)
{
    // Columns are the line, the stored time, and the hour and minute boxes. The time is stored as
    // written apart from the empty one; the boxes pad to two digits and drop the seconds, so "9:5"
    // shows as 09 and 05.
    const std::tuple<QString, QString, QString, QString> cases[] = {
        {QString(), QStringLiteral("12:00"), QStringLiteral("12"), QStringLiteral("00")},
        {QStringLiteral("9:5"), QStringLiteral("9:5"), QStringLiteral("09"), QStringLiteral("05")},
        {QStringLiteral("23:59:59"), QStringLiteral("23:59:59"), QStringLiteral("23"), QStringLiteral("59")},
        // Not a time of day: kept as read, the boxes show what an empty time shows.
        {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("12"), QStringLiteral("00")},
        {QStringLiteral("24:00"), QStringLiteral("24:00"), QStringLiteral("12"), QStringLiteral("00")},
    };
    for (const auto& [line, stored, hour, minute] : cases) {
        FakeSession t;
        fixtures::Input in(withLine(11, line));
        settingsfile::read(in, settingsFields(t.session), {});
        EXPECT_EQ(t.session.state.AlarmTime[2], stored);
        EXPECT_EQ(t.session.alarm.Text1[2], hour) << line.toStdString();
        EXPECT_EQ(t.session.alarm.Text2[2], minute) << line.toStdString();
    }
}

TEST_F(SettingsFileTest, ACheckBoxValueItCannotTakeEndsTheReading)
{
    // The first two lie outside the values 0 to 2 that the golden file uses, and the third does
    // not fit a 32-bit int.
    for (const QString& bad : {QStringLiteral(" 3 "), QStringLiteral("-1 "), QStringLiteral(" 99999999999 ")}) {
        FakeSession t;
        fixtures::Input in(withLine(9, bad));
        settingsfile::read(in, settingsFields(t.session), {});
        EXPECT_EQ(t.session.state.AlarmTime[1], QStringLiteral("07:30:00"));
        EXPECT_EQ(t.session.alarm.Check1[1], 0);
        EXPECT_FALSE(t.session.state.AlarmOn);
        EXPECT_TRUE(t.session.settings.rireki_MAX.isEmpty());
    }
    fixtures::Input in(withLine(34, QStringLiteral("5")));
    settingsfile::read(in, settingsFields(s), effects());
    EXPECT_EQ(s.settings.W_temae_CHK, 0);
    EXPECT_EQ(mainMoves.size(), 1);
    EXPECT_TRUE(s.settings.rireki_MAX.isEmpty());
}

TEST_F(SettingsFileTest, AlarmOnIsOnlyEverSetNeverCleared)
{
    s.state.AlarmOn = true;
    QStringList lines = goldenLines();
    for (int n = 0; n < 5; ++n) {
        lines[8 + n * 4] = QStringLiteral(" 0 ");
    }
    readFrom(fixtures::cp932Lines(lines));
    // A caller that reads into a used session must therefore clear the flag itself if it wants the
    // file's answer.
    EXPECT_TRUE(s.state.AlarmOn);
}

TEST_F(SettingsFileTest, Utf8WhenAPathDoesNotFitCp932)
{
    Windows w = fixtureState();
    // The emoji is what CP932 cannot hold; one such character turns the whole file to UTF-8 with a
    // byte order mark.
    s.alarm.wav_NAME = QStringLiteral("/home/user/音〜😀.wav");
    const QByteArray bytes = written(w);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    FakeSession t;
    fixtures::Input in(bytes);
    settingsfile::read(in, settingsFields(t.session), {});
    EXPECT_EQ(t.session.alarm.wav_NAME, s.alarm.wav_NAME);
    EXPECT_EQ(t.session.settings.NoHideRIREKI_CHK, 1);
}

// The hour and minute boxes of rows 1..5 as the reader fills them from a time line.
struct TimeCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* text;
    const char* hour;
    const char* minute;
};

class HourAndMinuteTest : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(HourAndMinuteTest, FromASettingsTimeLine)
{
    // Calls the conversion directly, without a file around it. Text that is no time and an hour
    // beyond 23 both give 12 and 00.
    const auto [h, m] = settingsfile::hourAndMinute(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(h, QString::fromLatin1(GetParam().hour));
    EXPECT_EQ(m, QString::fromLatin1(GetParam().minute));
}

INSTANTIATE_TEST_SUITE_P(Lines, HourAndMinuteTest,
                         ::testing::Values(TimeCase{"Stored", "07:05:00", "07", "05"},
                                           TimeCase{"Default", "12:00", "12", "00"},
                                           TimeCase{"Short", "7:5", "07", "05"},
                                           TimeCase{"NotATime", "abc", "12", "00"},
                                           TimeCase{"OutOfRange", "25:00:00", "12", "00"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
