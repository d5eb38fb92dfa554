/*
 * Feeds text to a fake clipboard and checks what the watch makes of it in the history, the now and
 * ago texts, the title, the tray tip and LastClip. The watch reads in a later pass of the event
 * loop, not inside the change signal, so a test first changes the clipboard, then lets events run,
 * then looks. What a read gives is compared with LastClip, and a text equal to it is no change.
 * The retry tests wait on real timers, while DeferredClipboard lets a test choose when a read's
 * result arrives. The table-driven tests near the end cover the trimming of the history and the
 * cut of the title.
 */
#include "core/ClipboardWatch.h"

#include "Fakes.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WatchTest : public ::testing::Test
{
protected:
    FakeSession f;
    Session& s = f.session;
    FakeClipboard& clip = f.fakes.clipboard;
    // Members are built in the order declared, so the session behind these references exists
    // before the watch takes them and outlives it.
    ClipboardWatch watch{s.clipboard, s.guard, s.state, s.history, s.nowAgo, s.trayTip};

    void SetUp() override
    {
        s.state.RirekiMax = 50;
        // Clipboard, top entry, now and LastClip all agree before start(), so any further entry a
        // test finds comes from its own copy.
        clip.text = QStringLiteral("start");
        s.history.insert(0, QStringLiteral("start"));
        s.nowAgo.setNow(QStringLiteral("start"));
        s.state.LastClip = QStringLiteral("start");
        watch.start();
    }

    // Runs the work the watch has queued. Changes made between two calls fall into one pass and
    // are read together.
    static void settle() { QCoreApplication::processEvents(); }
    QStringList entries() const { return compacttext::toStrings(s.history.items()); }
};

TEST_F(WatchTest, RecordsAChangeAtTheTopWithShiftTitleAndTip)
{
    clip.copyFromOutside(QStringLiteral("新しい"));
    settle();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("新しい"), QStringLiteral("start")}));
    EXPECT_EQ(s.nowAgo.now(), QStringLiteral("新しい"));
    // The text that was now before the copy moves on to ago.
    EXPECT_EQ(s.nowAgo.ago(), QStringLiteral("start"));
    EXPECT_EQ(s.nowAgo.title(), QStringLiteral("\"新しい\"  …  Nurevo"));
    EXPECT_EQ(f.fakes.tray.currentTip, QStringLiteral("新しい"));
    EXPECT_EQ(s.state.LastClip, QStringLiteral("新しい"));
}

TEST_F(WatchTest, SameTextAgainAndAChangeUndoneWithinAPassRecordNothing)
{
    clip.copyFromOutside(QStringLiteral("start"));
    settle();
    // "B" is overwritten before the pass reads, so the read gives "start", which equals LastClip.
    // The count of tip changes shows that not even the tip was set again.
    clip.copyFromOutside(QStringLiteral("B"));
    clip.copyFromOutside(QStringLiteral("start"));
    settle();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("start")});
    EXPECT_EQ(f.fakes.tray.tipChanges, 0);
}

TEST_F(WatchTest, SeveralChangesInOnePassCountOnceWithTheLastText)
{
    // The signal carries no text: the pass reads what the clipboard holds by then, so "A" leaves
    // no trace.
    clip.copyFromOutside(QStringLiteral("A"));
    clip.copyFromOutside(QStringLiteral("B"));
    settle();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("B"), QStringLiteral("start")}));
}

TEST_F(WatchTest, OwnWriteWithLastClipIsNotRecordedButASnippetWriteIsOnce)
{
    // Setting LastClip before the write is what marks it as the program's own: the read then finds
    // no difference. In the other order, a pass in between would record the text.
    s.state.LastClip = QStringLiteral("swap");
    clip.setText(QStringLiteral("swap"));
    settle();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("start")});

    // The snippet write leaves LastClip at "swap", so its text counts as new. The clear just
    // before it falls into the same pass and adds no empty entry.
    clip.clear();
    clip.clearAndSetText(QStringLiteral("(^_^)"));
    settle();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("(^_^)"), QStringLiteral("start")}));
}

TEST_F(WatchTest, ChangesDuringAModalWindowCountAtMostOnceWhenItCloses)
{
    {
        NestingGuard::Scope modal(s.guard);
        clip.copyFromOutside(QStringLiteral("A"));
        settle();
        {
            NestingGuard::Scope nested(s.guard);
            clip.copyFromOutside(QStringLiteral("B"));
            settle();
        }
        // The inner scope has ended but the outer one still holds, so the waiting change stays
        // unread even when events run.
        settle();
        EXPECT_EQ(entries(), QStringList{QStringLiteral("start")});
        // "A" and "B" are gone by the time the last scope ends; the one read made then finds "C".
        clip.copyFromOutside(QStringLiteral("C"));
    }
    settle();
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("C"), QStringLiteral("start")}));

    {
        NestingGuard::Scope modal(s.guard);
        // The clipboard passes through "D" but is back at "C", the LastClip, when the scope ends,
        // so the history keeps its two entries.
        clip.copyFromOutside(QStringLiteral("D"));
        clip.copyFromOutside(QStringLiteral("C"));
    }
    settle();
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(WatchTest, PictureRecordsTheEmptyText)
{
    // Fields of the fake are set directly here, which emits nothing, so the signal has to be sent
    // by hand. The read succeeds with an empty text, which differs from "start" and is recorded
    // like any other.
    clip.text.clear();
    clip.hasPicture = true;
    Q_EMIT clip.changed();
    settle();
    EXPECT_EQ(entries(), (QStringList{QString(), QStringLiteral("start")}));
    EXPECT_EQ(s.nowAgo.title(), QStringLiteral("\"\"  …  Nurevo"));
    EXPECT_EQ(f.fakes.tray.currentTip, QString());
}

TEST_F(WatchTest, FailedOrSecretReadIsNoChangeAndTheSnapshotStays)
{
    // A failed read must not pass for an empty text: that would add an empty entry and overwrite
    // LastClip.
    clip.failReads = true;
    clip.copyFromOutside(QStringLiteral("A"));
    settle();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("start")});
    EXPECT_EQ(s.state.LastClip, QStringLiteral("start"));

    clip.failReads = false;
    clip.text = QStringLiteral("hunter2");
    clip.secret = true;
    Q_EMIT clip.changed();
    settle();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("start")});
    // The title is checked as well as the history, since it would show the secret on the screen.
    EXPECT_NE(s.nowAgo.title(), QStringLiteral("\"hunter2\"  …  Nurevo"));

    // The password manager clears the clipboard: the empty text is a change.
    clip.copyFromOutside(QString());
    settle();
    EXPECT_EQ(entries(), (QStringList{QString(), QStringLiteral("start")}));
}

// Where the desktop announces new owners, nothing else would read a copy whose
// read failed (a slow owner of a large text) again: the watch does, a few times.
TEST_F(WatchTest, AFailedReadIsTriedAgainUntilTheCopyIsRecorded)
{
    watch.setRetryAfterMs(5);
    // The first read and the first retry fail and the second retry succeeds, which makes the three
    // reads counted below.
    clip.failNextReads = 2;
    // Reads made before the copy are subtracted, so only those it causes are counted.
    const int before = clip.reads;
    clip.copyFromOutside(QStringLiteral("遅い持ち主"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries().size() == 2; }, 2000));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("遅い持ち主"), QStringLiteral("start")}));
    EXPECT_EQ(clip.reads - before, 3);
}

TEST_F(WatchTest, AnOwnerThatNeverServesIsTriedAFewTimesAndTheNextCopyHasItsOwnTries)
{
    watch.setRetryAfterMs(5);
    clip.failReads = true;
    const int before = clip.reads;
    clip.copyFromOutside(QStringLiteral("A"));
    // 5 + 10 + 20 ms of retries, and time to spare for a fourth that must not come.
    QTest::qWait(400);
    // The first read is not a retry, hence the 1. The last retry comes about 35 ms after it; one
    // more, with the delay doubled again, would follow 40 ms later, well within the wait.
    EXPECT_EQ(clip.reads - before, 1 + ClipboardWatch::MaxRetries);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("start")});

    clip.failReads = false;
    // The first read and all retries but the last fail, so "B" is recorded only if its count
    // starts afresh after "A" has used up its tries.
    clip.failNextReads = ClipboardWatch::MaxRetries;
    clip.copyFromOutside(QStringLiteral("B"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries().size() == 2; }, 2000));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("B"), QStringLiteral("start")}));
}

// A Wayland pipe's end looks the same whether the source finished or was ended
// part-way: a second try at a source that stalled could take a cut text.
TEST_F(WatchTest, NoSecondTryWhereACutTransferLooksWhole)
{
    watch.setRetryAfterMs(5);
    clip.retries = false;
    // Only one read fails, so a wrongly made retry would succeed and show up both in the count and
    // as a new entry.
    clip.failNextReads = 1;
    const int before = clip.reads;
    clip.copyFromOutside(QStringLiteral("途中まで"));
    QTest::qWait(100);
    EXPECT_EQ(clip.reads - before, 1);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("start")});
}

TEST_F(WatchTest, CheckedTipOptionLeavesTheTipAlone)
{
    s.settings.icon_MESS_CHK = 1;
    // Set directly, so it does not count as a tip change. The counter below would also catch the
    // same text being written again.
    f.fakes.tray.currentTip = QStringLiteral("Nurevo Ver.0.04");
    clip.copyFromOutside(QStringLiteral("A"));
    settle();
    EXPECT_EQ(f.fakes.tray.currentTip, QStringLiteral("Nurevo Ver.0.04"));
    EXPECT_EQ(f.fakes.tray.tipChanges, 0);
}

TEST_F(WatchTest, TipIsTheFirstTwentyCharacters)
{
    // These are 24 characters, so the last four, "KLMN", are cut.
    clip.copyFromOutside(QStringLiteral("0123456789abcdefghijKLMN"));
    settle();
    EXPECT_EQ(f.fakes.tray.currentTip, QStringLiteral("0123456789abcdefghij"));
}

// A clipboard whose reads of another program's text come back later, as the
// real one's do when they run off the UI thread.
class DeferredClipboard : public FakeClipboard
{
public:
    // Finished reads with their callbacks, oldest first, waiting for the test to deliver them.
    std::vector<std::pair<Read, std::function<void(const Read&)>>> inFlight;

    void readTextAsync(std::function<void(const Read&)> done, Prepare prepare) override
    {
        // The text is taken at once and only its delivery waits, so a result can be out of date by
        // the time it arrives. That is the race the test below needs.
        Read read = readText();
        // The preparation runs on good reads alone and travels with the result.
        if (prepare && read.ok) {
            read.prepared = prepare(read.text).held;
        }
        inFlight.emplace_back(std::move(read), std::move(done));
    }
    void finishOldest()
    {
        // The entry is copied out and erased before the callback runs, because the callback may
        // start another read, which would add to the vector and invalidate a reference into it.
        auto [read, done] = inFlight.front();
        inFlight.erase(inFlight.begin());
        done(read);
    }
};

TEST(WatchAsync, AReadThatRacedWithAChangeIsThrownAwayAndDoneAgain)
{
    DeferredClipboard clip;
    FakeClock clock;
    FakeMessageBoxes boxes;
    FakeTray tray;
    NestingGuard guard;
    FakeSound sound;
    FakeFileDialogs dialogs;
    FakeInstanceLock instance;
    // The session is put together by hand so that it gets the deferred clipboard. The fakes are
    // declared before it and so outlive it.
    Session s(Platform{clip, clock, boxes, tray, guard, sound, dialogs, instance});
    ClipboardWatch watch(s.clipboard, s.guard, s.state, s.history, s.nowAgo, s.trayTip);
    s.state.RirekiMax = 50;
    watch.start();

    clip.copyFromOutside(QStringLiteral("A"));
    QCoreApplication::processEvents();
    ASSERT_EQ(clip.inFlight.size(), 1u);
    // Our own swap writes "B" and sets LastClip while "A" is still being read.
    s.state.LastClip = QStringLiteral("B");
    clip.setText(QStringLiteral("B"));
    QCoreApplication::processEvents();
    EXPECT_EQ(clip.inFlight.size(), 1u) << "one read at a time";
    // The result "A" differs from LastClip and would be recorded if nothing but the text were
    // compared. The change that came during the read is what makes it stale.
    clip.finishOldest();
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.history.isEmpty()) << "the stale \"A\" is not recorded";
    ASSERT_EQ(clip.inFlight.size(), 1u) << "read again";
    clip.finishOldest();
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.history.isEmpty()) << "\"B\" equals LastClip";

    clip.copyFromOutside(QStringLiteral("C"));
    QCoreApplication::processEvents();
    {
        NestingGuard::Scope modal(guard);
        // The result arrives while the scope is alive. It is not kept for later: once the scope
        // has ended, the clipboard is read again, which is the one read in flight below.
        clip.finishOldest();
        QCoreApplication::processEvents();
        EXPECT_TRUE(s.history.isEmpty()) << "nothing is recorded inside a nested loop";
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(clip.inFlight.size(), 1u);
    clip.finishOldest();
    // No events are run after the delivery, so the entry must be made within the callback itself.
    EXPECT_EQ(compacttext::toStrings(s.history.items()), QStringList{QStringLiteral("C")});
}

TEST(WatchFallback, LooksForChangesItselfOnlyWhereTheDesktopGivesNoNotice)
{
    for (const bool notices : {false, true}) {
        FakeSession f;
        f.fakes.clipboard.notices = notices;
        Session& s = f.session;
        ClipboardWatch watch(s.clipboard, s.guard, s.state, s.history, s.nowAgo, s.trayTip);
        watch.start();
        // The watch may check by itself exactly when the clipboard gives no notices; after stop()
        // it must not check in either case.
        EXPECT_EQ(watch.checksWithoutNotice(), !notices) << "notices " << notices;
        watch.stop();
        EXPECT_FALSE(watch.checksWithoutNotice());
    }
}

TEST(WatchFallback, ChecksAHugeTextRarely)
{
    // In the middle range the interval is a thousand times the argument, so 200 gives 200000 ms.
    // Small values such as 0 and 2 get the lower bound and 100000 the upper one.
    EXPECT_EQ(ClipboardWatch::fallbackIntervalFor(0), ClipboardWatch::FallbackIntervalMs);
    EXPECT_EQ(ClipboardWatch::fallbackIntervalFor(2), ClipboardWatch::FallbackIntervalMs);
    EXPECT_EQ(ClipboardWatch::fallbackIntervalFor(200), 200 * 1000);
    EXPECT_EQ(ClipboardWatch::fallbackIntervalFor(100000), ClipboardWatch::MaxFallbackIntervalMs);
}

struct TrimCase
{
    const char* name;
    int limit;
    int before; // entries before the change, named e0..e(n-1)
    QStringList after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TrimCase. A failure then shows the name of the case.
void PrintTo(const TrimCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrimTest : public ::testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimTest, TrimsAtTheLimitPositionBeforeInserting)
{
    const TrimCase& c = GetParam();
    FakeSession f;
    Session& s = f.session;
    ClipboardWatch watch(s.clipboard, s.guard, s.state, s.history, s.nowAgo, s.trayTip);
    s.state.RirekiMax = c.limit;
    // Counting down and inserting at the top leaves e0 first: three entries go in as e2, e1, e0.
    for (int i = c.before - 1; i >= 0; --i) {
        s.history.insert(0, QStringLiteral("e%1").arg(i));
    }
    f.fakes.clipboard.text = QStringLiteral("e0");
    s.state.LastClip = QStringLiteral("e0");
    watch.start();
    f.fakes.clipboard.copyFromOutside(QStringLiteral("new"));
    QCoreApplication::processEvents();
    EXPECT_EQ(compacttext::toStrings(s.history.items()), c.after);
}

// At most one entry goes for each change. With limit 3, two entries lose none and three lose e2,
// at index 2; five lose e2 as well and are still five after the insert. A limit of -4 acts as 1,
// so e0, at index 0, goes and e1 stays.
INSTANTIATE_TEST_SUITE_P(
    Limits, TrimTest,
    ::testing::Values(
        TrimCase{"below", 3, 2, {QStringLiteral("new"), QStringLiteral("e0"), QStringLiteral("e1")}},
        TrimCase{"at", 3, 3, {QStringLiteral("new"), QStringLiteral("e0"), QStringLiteral("e1")}},
        // Above the limit the entry at limit - 1 goes, not the last one.
        TrimCase{"above", 3, 5,
                 {QStringLiteral("new"), QStringLiteral("e0"), QStringLiteral("e1"), QStringLiteral("e3"),
                  QStringLiteral("e4")}},
        TrimCase{"one", 1, 1, {QStringLiteral("new")}},
        // A limit below 1 keeps running and behaves as 1.
        TrimCase{"zero", 0, 1, {QStringLiteral("new")}},
        TrimCase{"negative", -4, 2, {QStringLiteral("new"), QStringLiteral("e1")}}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

struct TitleCase
{
    const char* name;
    QString now;
    QString title;
};

void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class TitleTest : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(TitleTest, QuotesTheFirst28Characters)
{
    EXPECT_EQ(NowAgo::titleFor(GetParam().now), GetParam().title);
}

// One character short of the limit, so that adding one or two reaches 28 and 29.
const QString t27 = QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひ");

// The limit counts characters, not UTF-16 units: 27 x and one emoji are 28 characters but 29
// units, and a cut after 28 units would split the pair. Line breaks stay in the title unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rule, TitleTest,
    ::testing::Values(TitleCase{"chars27", t27, QLatin1Char('"') + t27 + QStringLiteral("\"  …  Nurevo")},
                      TitleCase{"chars28", t27 + QStringLiteral("ふ"),
                                QLatin1Char('"') + t27 + QStringLiteral("ふ\"  …  Nurevo")},
                      TitleCase{"chars29", t27 + QStringLiteral("ふへ"),
                                QLatin1Char('"') + t27 + QStringLiteral("ふ\"  …  Nurevo")},
                      TitleCase{"lineBreaks", QStringLiteral("a\r\nb"), QStringLiteral("\"a\r\nb\"  …  Nurevo")},
                      // An emoji is one character and is never cut in half.
                      TitleCase{"surrogates", QString(27, QLatin1Char('x')) + QStringLiteral("😀😀"),
                                QLatin1Char('"') + QString(27, QLatin1Char('x')) + QStringLiteral("😀\"  …  Nurevo")},
                      TitleCase{"empty", QString(), QStringLiteral("\"\"  …  Nurevo")}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

} // namespace
