/*
 * Runs the Now and Ago controls against fake clipboard, tray, clock and services, and checks the
 * history list, the Now/Ago pair, the clipboard text and the title after each action. The fixture
 * is itself the view the controls talk to, so info windows are recorded and a test can act while
 * the menu is open. Tests start from prepare(), which seeds list, pair and clipboard before
 * starting the watch. Where the clipboard is written, the event loop usually runs before the
 * checks, so they also cover what the watch does about that write. The remaining tests check the
 * info window and the number texts alone.
 */
#include "palette/NowAgoControls.h"

#include "core/ClipboardWatch.h"
#include "core/Text.h"
#include "history/HistoryOps.h"
#include "palette/InfoWindow.h"

#include "Fakes.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

class NowAgoTest : public ::testing::Test, public NowAgoView
{
protected:
    // Members are built in this order: the session needs f, ops needs services, and controls needs
    // ops. The recording members further down are built after controls, so the view must not be
    // called from the constructor of controls.
    FakeSession f;
    Session& session = f.session;
    FakeClipboard& clip = f.fakes.clipboard;
    FakeServices services;
    HistoryOps ops{session.history, session.nowAgo, session.state, session.state, session.clipboard, session.trayTip, session.ask, services};
    NowAgoControls controls{nowAgoModels(session), ops, static_cast<NowAgoView&>(*this)};
    ClipboardWatch watch{session.clipboard, session.guard, session.state, session.history, session.nowAgo, session.trayTip};
    std::vector<NowAgoInfo> infos;
    std::vector<QString> editorShown;
    // Runs inside popupMenu, while the press that opened the menu is still being handled. Left
    // empty, the menu closes with nothing chosen.
    std::function<void()> inMenu;
    int menus = 0;

    void SetUp() override
    {
        // Returning false stands for a cancelled edit, so a test sees which text was offered
        // without any entry being changed by it.
        services.editor = [this](QString& text) {
            editorShown.push_back(text);
            return false;
        };
    }

    // The info window and the menu, recorded instead of shown.
    void showInfoWindow(const NowAgoInfo& t) override { infos.push_back(t); }
    void popupMenu(const QPoint&) override
    {
        ++menus;
        if (inMenu) {
            inMenu();
        }
    }

    // Appending keeps the order, so the first string becomes entry 0. Clipboard, LastClip and Now
    // start out equal. The list and the pair are set separately, so a test can give Ago a text
    // that the list lacks.
    void prepare(const QStringList& entries, const QString& now, const QString& ago)
    {
        session.state.RirekiMax = 50;
        for (const QString& e : entries) {
            session.history.append(e);
        }
        // Set directly on the fake, so it does not count in clip.writes and tests can expect zero
        // writes afterwards.
        clip.text = now;
        session.state.LastClip = now;
        session.nowAgo.setNow(now);
        session.nowAgo.setAgo(ago);
        session.nowAgo.retitle();
        // Started last, so that the watch is not running while the state is put together.
        watch.start();
    }

    // Picks a menu item by its object name once the menu opens. The pointer is kept until then, so
    // it must outlive this call, as a string literal does.
    void choose(const char* item)
    {
        inMenu = [this, item] { controls.menuAction(QString::fromLatin1(item))->trigger(); };
    }

    QStringList entries() const { return compacttext::toStrings(session.history.items()); }
};

const QString A = QStringLiteral("今の");
const QString B = QStringLiteral("前の");
const QString C = QStringLiteral("その前");

// The swap exchanges entries 0 and 1 and leaves C where it is. Clipboard, LastClip, title and tray
// tip follow the new Now, and a second swap undoes the first.
TEST_F(NowAgoTest, SwapTwiceRestoresTextsClipboardAndOrder)
{
    prepare({A, B, C}, A, B);
    // Entry 2 takes no part in the swap, so a selection that moved with it would show up here.
    session.history.setSelected(2);

    controls.SwapNowAgo();
    QCoreApplication::processEvents();
    EXPECT_EQ(entries(), (QStringList{B, A, C}));
    EXPECT_EQ(session.nowAgo.now(), B);
    EXPECT_EQ(session.nowAgo.ago(), A);
    EXPECT_EQ(clip.text, B);
    EXPECT_EQ(session.state.LastClip, B);
    EXPECT_EQ(session.nowAgo.title(), NowAgo::titleFor(B));
    EXPECT_EQ(f.fakes.tray.currentTip, B);
    EXPECT_EQ(session.history.selected(), 2);

    controls.SwapNowAgo();
    QCoreApplication::processEvents();
    EXPECT_EQ(entries(), (QStringList{A, B, C}));
    EXPECT_EQ(session.nowAgo.now(), A);
    EXPECT_EQ(session.nowAgo.ago(), B);
    EXPECT_EQ(clip.text, A);
    // One tip change for each swap: the clipboard write a swap makes must not cause another one by
    // way of the watch.
    EXPECT_EQ(f.fakes.tray.tipChanges, 2);
}

// B is held by Ago but is not in the list. The swap has to add it, so the list grows from {A} to
// {B, A}.
TEST_F(NowAgoTest, SwapWithOneEntryPutsTheFormerAgoOnTop)
{
    prepare({A}, A, B);
    controls.SwapNowAgo();
    QCoreApplication::processEvents();
    EXPECT_EQ(entries(), (QStringList{B, A}));
    EXPECT_EQ(session.nowAgo.now(), B);
    EXPECT_EQ(session.nowAgo.ago(), A);
}

// With no entries and an empty Ago, the swap still leaves entry 0 in place, holding the empty
// text, while A moves to Ago. The list does not gain a second entry for A.
TEST_F(NowAgoTest, SwapWithAnEmptyListGivesOneEntry)
{
    prepare({}, A, QString());
    controls.SwapNowAgo();
    EXPECT_EQ(entries(), QStringList{QString()});
    EXPECT_EQ(session.nowAgo.now(), QString());
    EXPECT_EQ(session.nowAgo.ago(), A);
}

// ShowInfo takes the current clipboard text into Now, but does not treat it as a new copy: Ago,
// the list, LastClip, the title and the tip all stay as they were.
TEST_F(NowAgoTest, ShowInfoRereadsNowOnlyAndFillsTheTexts)
{
    prepare({A, B, C}, A, B);
    // Ticks are milliseconds: 83456 becomes 83.456 seconds, shown in full-width digits.
    f.fakes.clock.ticks = 83456;
    clip.text = QStringLiteral("いま変わった");
    const QString title = session.nowAgo.title();

    controls.ShowInfo();
    EXPECT_EQ(session.nowAgo.now(), QStringLiteral("いま変わった"));
    EXPECT_EQ(session.nowAgo.ago(), B);
    EXPECT_EQ(entries(), (QStringList{A, B, C}));
    EXPECT_EQ(session.state.LastClip, A);
    EXPECT_EQ(session.nowAgo.title(), title);
    EXPECT_EQ(f.fakes.tray.tipChanges, 0);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].uptime, QStringLiteral("８３．４５６ 秒"));
    EXPECT_EQ(infos[0].count, QStringLiteral("3個"));
    EXPECT_EQ(infos[0].folder, QDir::toNativeSeparators(QDir::currentPath()));
}

TEST_F(NowAgoTest, ShowInfoShowsAPasswordManagersSecretAsTheEmptyText)
{
    prepare({A}, A, QString());
    clip.text = QStringLiteral("hunter2");
    // The fake still holds the text, so only the secret flag can make Now come out empty.
    clip.secret = true;
    controls.ShowInfo();
    EXPECT_EQ(session.nowAgo.now(), QString());
}

// The press pads the empty list with one empty entry, so that entry 0 exists to be selected.
// Sending that empty text to the clipboard then writes nothing. Ctrl does not keep a right press
// from opening the menu.
TEST_F(NowAgoTest, RightPressOnNowWithAnEmptyListThenToClipboardDoesNothing)
{
    prepare({}, QString(), QString());
    choose("mnuCLIP_IN");
    EXPECT_TRUE(controls.nowPressed(Qt::RightButton, Qt::ControlModifier, QPoint()));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(entries(), QStringList{QString()});
    EXPECT_EQ(session.history.selected(), 0);
    EXPECT_EQ(clip.writes, 0);
}

TEST_F(NowAgoTest, RightPressOnAgoWithOneEntryThenDeleteEmptiesAgo)
{
    prepare({A}, A, B);
    // The checks sit in the menu callback because the padding entry exists only until the delete:
    // the list goes from {A} to {A, empty} and back to {A}.
    inMenu = [this] {
        EXPECT_EQ(entries(), (QStringList{A, QString()}));
        EXPECT_EQ(session.history.selected(), 1);
        controls.menuAction(QStringLiteral("mnuDEL"))->trigger();
    };
    EXPECT_TRUE(controls.agoPressed(Qt::RightButton, Qt::NoModifier, QPoint()));
    EXPECT_EQ(entries(), QStringList{A});
    // B was never in the list. Ago follows entry 1, which is gone after the delete, so it ends up
    // empty instead of keeping B.
    EXPECT_EQ(session.nowAgo.ago(), QString());
    EXPECT_EQ(session.nowAgo.now(), A);
    EXPECT_EQ(clip.writes, 0);
}

// Sending entry 1 to the clipboard moves it to the top instead of adding a copy: {A, B, C} becomes
// {B, A, C}, and Ago takes the former top.
TEST_F(NowAgoTest, AgoToClipboardMovesEntry1Up)
{
    prepare({A, B, C}, A, B);
    choose("mnuCLIP_IN");
    controls.agoPressed(Qt::RightButton, Qt::NoModifier, QPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(entries(), (QStringList{B, A, C}));
    EXPECT_EQ(clip.text, B);
    EXPECT_EQ(session.nowAgo.ago(), A);
}

// Shift with the left button opens the editor instead of the menu. Ago needs entry 1, so an empty
// list is padded with two entries, and these stay after the cancel.
TEST_F(NowAgoTest, ShiftLeftPressesEditEntry0OrEntry1AndCancelKeepsOnlyThePadding)
{
    prepare({}, QString(), QString());
    EXPECT_TRUE(controls.agoPressed(Qt::LeftButton, Qt::ShiftModifier, QPoint()));
    EXPECT_EQ(entries(), (QStringList{QString(), QString()}));
    EXPECT_EQ(session.history.selected(), 1);

    // Gives entry 0 a text of its own, so the second editor call shows that Now offers entry 0 and
    // not the selected entry 1.
    session.history.replace(0, A);
    EXPECT_TRUE(controls.nowPressed(Qt::LeftButton, Qt::ShiftModifier, QPoint()));
    EXPECT_EQ(editorShown, (std::vector<QString>{QString(), A}));
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(clip.writes, 0);
}

// False hands the press back to the button. The editor wants the left button with Shift alone:
// adding Ctrl, or using the middle button, does not count. A refused press must not pad the list
// either.
TEST_F(NowAgoTest, OtherPressesAreLeftToTheButton)
{
    prepare({A}, A, QString());
    EXPECT_FALSE(controls.nowPressed(Qt::LeftButton, Qt::NoModifier, QPoint()));
    EXPECT_FALSE(controls.agoPressed(Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint()));
    EXPECT_FALSE(controls.agoPressed(Qt::MiddleButton, Qt::ShiftModifier, QPoint()));
    EXPECT_EQ(entries(), QStringList{A});
    EXPECT_TRUE(editorShown.empty());
}

TEST_F(NowAgoTest, MenuHasItsFourItemsInOrder)
{
    QMenu* menu = controls.mnuRIGHT_Button();
    EXPECT_EQ(menu->objectName(), QStringLiteral("mnuRIGHT_Button"));
    EXPECT_EQ(menu->title(), QStringLiteral("ＮｏｗとＡｇｏボタンの右ｸﾘｯｸﾒﾆｭｰ"));
    QStringList seen;
    for (QAction* a : menu->actions()) {
        // The object names are compared too, because menuAction() finds the items by them.
        seen << a->objectName() + QLatin1Char('=') + (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("mnuCLIP_IN=クリップボードへ"), QStringLiteral("mnuDEL=削除"),
                                 QStringLiteral("mnuLINE1=-"), QStringLiteral("mnuEDIT=編集")}));
}

// Sends real mouse events through attached buttons. A Shift press that was not swallowed would end
// in a click, which would open the info window or swap the texts.
TEST_F(NowAgoTest, ButtonsTakeShiftPressesSoTheirClickNeverFollows)
{
    prepare({A, B}, A, B);
    QWidget main;
    auto* now = new QPushButton(QStringLiteral("Now"), &main);
    auto* ago = new QPushButton(QStringLiteral("Ago"), &main);
    controls.attach(now, ago);

    QTest::mouseClick(now, Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(ago, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(session.nowAgo.now(), A);
    EXPECT_EQ(editorShown, (std::vector<QString>{A, B}));

    QTest::mousePress(ago, Qt::RightButton);
    EXPECT_EQ(menus, 1);
    // A plain click still reaches the button: Ago swaps, making B the new Now, and the click on
    // Now then opens the one info window.
    QTest::mouseClick(ago, Qt::LeftButton);
    EXPECT_EQ(session.nowAgo.now(), B);
    QTest::mouseClick(now, Qt::LeftButton);
    EXPECT_EQ(infos.size(), 1u);
}

TEST(InfoWindowTest, ShowsItsCaptionsAndTheTextsItIsGiven)
{
    // The folder contains markup on purpose: it has to appear literally, which is why Label2 must
    // use the plain text format.
    InfoWindow w(QStringLiteral("８３ 秒"), QStringLiteral("25個"), QStringLiteral("/home/u/<b>data</b>"));
    EXPECT_EQ(w.objectName(), QStringLiteral("f_Now"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Form1"));
    // Works out to 404 by 187 pixels. Equal minimum and maximum sizes keep the window from being
    // resized.
    EXPECT_EQ(w.size(), QSize(6060 / 15, 2805 / 15));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinMaxButtonsHint);
    auto text = [&w](const char* name) {
        auto* label = w.findChild<QLabel*>(QString::fromLatin1(name));
        // A label that is not found gives a marker text, so the comparison fails readably instead
        // of following a null pointer.
        return label ? label->text() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(text("l_MIDASI(0)"), QStringLiteral("Windowsが起動されてからの時間"));
    EXPECT_EQ(text("l_MIDASI(1)"), QStringLiteral("過去クリップボード履歴の数"));
    EXPECT_EQ(text("l_NAIYO(0)"), QStringLiteral("８３ 秒"));
    EXPECT_EQ(text("l_NAIYO(1)"), QStringLiteral("25個"));
    EXPECT_EQ(text("Label2"), QStringLiteral("/home/u/<b>data</b>"));
    EXPECT_EQ(w.Label2->textFormat(), Qt::PlainText);
    EXPECT_TRUE(w.l_NAIYO0->alignment() & Qt::AlignRight);
    EXPECT_EQ(w.Label2->parentWidget(), w.Frame1);
    EXPECT_EQ(w.findChild<QGroupBox*>(QStringLiteral("Frame1"))->title(), QStringLiteral("設定が保存されるフォルダ"));
    auto* ok = w.findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("Ｏ　Ｋ"));

    w.show();
    ok->click();
    EXPECT_FALSE(w.isVisible());
}

struct UptimeCase
{
    quint32 ticks;
    QString text;
};

void PrintTo(const UptimeCase& c, std::ostream* os)
{
    *os << c.ticks;
}

class UptimeText : public ::testing::TestWithParam<UptimeCase>
{
};

// Trailing zeros go, and the point goes with them when nothing follows: 1500 gives 1.5 and 83000
// gives 83. The largest 32-bit value must not turn negative, and 100000000 must not switch to
// exponent form.
TEST_P(UptimeText, FullWidthSecondsCutThreePlacesAfterThePoint)
{
    EXPECT_EQ(NowAgoControls::uptimeText(GetParam().ticks), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Ticks, UptimeText,
                         ::testing::Values(UptimeCase{83456, QStringLiteral("８３．４５６ 秒")},
                                           UptimeCase{83000, QStringLiteral("８３ 秒")},
                                           UptimeCase{4294967295u, QStringLiteral("４２９４９６７．２９５ 秒")},
                                           UptimeCase{0, QStringLiteral("０ 秒")},
                                           UptimeCase{1, QStringLiteral("０．００１ 秒")},
                                           UptimeCase{1500, QStringLiteral("１．５ 秒")},
                                           UptimeCase{100000000, QStringLiteral("１０００００ 秒")}),
                         [](const ::testing::TestParamInfo<UptimeCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique, so the tick count is used rather
                             // than the Japanese text.
                             return "ticks" + std::to_string(info.param.ticks);
                         });

// Unlike the uptime, the count uses half-width digits.
TEST(CountText, HalfWidthDigitsAndKo)
{
    EXPECT_EQ(NowAgoControls::countText(25), QStringLiteral("25個"));
    EXPECT_EQ(NowAgoControls::countText(0), QStringLiteral("0個"));
}

// Texts of every held form, recorded by the watch and swapped back by Ago: what
// Now and Ago show and what goes on the clipboard are the texts exactly.
struct HeldForm
{
    // Becomes part of the test name, so it is limited to letters, digits and underscores.
    const char* name;
    QString text;
};

std::ostream& operator<<(std::ostream& os, const HeldForm& c)
{
    // Prints the name alone, since the text can be megabytes long or hold broken surrogates.
    return os << c.name;
}

// NowAgoTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class NowAgoHeldForms : public NowAgoTest, public ::testing::WithParamInterface<HeldForm>
{
};

// Two outside copies leave t in entry 1 and in Ago, and the swap brings it back to the top. Only
// the title, at 28 characters, and the tray tip, at 20, are cut.
TEST_P(NowAgoHeldForms, WatchThenAgoKeepTheWholeTextAndCutOnlyWhatShows)
{
    const QString& t = GetParam().text;
    const QString other = QStringLiteral("後の文字");
    prepare({}, QString(), QString());
    clip.copyFromOutside(t);
    // Lets the watch record the first copy before the second one replaces it on the clipboard.
    QCoreApplication::processEvents();
    clip.copyFromOutside(other);
    QCoreApplication::processEvents();
    ASSERT_EQ(entries(), (QStringList{other, t}));
    EXPECT_EQ(session.nowAgo.ago(), t);
    EXPECT_TRUE(session.nowAgo.agoText().sharesWith(session.history.text(1))) << "Ago holds the entry's own data";

    controls.SwapNowAgo();
    QCoreApplication::processEvents();
    EXPECT_EQ(clip.text, t);
    EXPECT_EQ(session.nowAgo.now(), t);
    EXPECT_EQ(session.nowAgo.ago(), other);
    EXPECT_EQ(session.nowAgo.title(), QLatin1Char('"') + text::leftChars(t, 28) + QStringLiteral("\"  …  Nurevo"));
    EXPECT_EQ(f.fakes.tray.currentTip, text::leftChars(t, 20));
    EXPECT_EQ(session.state.LastClip, t);
    EXPECT_EQ(entries(), (QStringList{t, other}));
}

// Adds whole numbered lines until the size is reached, so the result can run over by part of a
// line but never ends in the middle of one. Sizes count UTF-16 units.
QString longLines(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i) {
        text += QStringLiteral("line %1 of a long copied log\r\n").arg(i);
    }
    return text;
}

// The forms cover a long ASCII text, Latin-1, Japanese with surrogate pairs, and lone surrogates.
// In the last one, 19 letters put an unpaired high surrogate at the 20th place, exactly where the
// tip is cut.
INSTANTIATE_TEST_SUITE_P(
    Forms, NowAgoHeldForms,
    ::testing::Values(HeldForm{"ascii_3_MiB", longLines(3 << 20)},
                      HeldForm{"latin1", QStringLiteral("café déjà vu × ÷ « naïve » ¡olé! ") + longLines(1000)},
                      // A surrogate pair on the title's 28th character and on the tip's 20th.
                      HeldForm{"japanese_and_a_pair",
                               QStringLiteral("日本語の文字が十九文字ある行ですよね。𠮷の後ろ七文字だ𠮷続き")
                                   + QString(30000, QChar(0x3042))},
                      // A byte the history file could not read is kept as a lone surrogate.
                      HeldForm{"lone_surrogate", QStringLiteral("壊れた") + QChar(0xDC81) + QStringLiteral("バイト")},
                      HeldForm{"lone_high_at_the_cut", QString(19, QLatin1Char('x')) + QChar(0xD842) + QStringLiteral("tail")}),
    [](const ::testing::TestParamInfo<HeldForm>& info) { return std::string(info.param.name); });

} // namespace
