/*
 * Sends synthetic mouse events to the palette window and checks what reaches the clipboard, the
 * snippet table, the button captions and the hover strip. The fixture fills 40 snippets, four sets
 * of ten, and wires the real controls to a fake session and fake services. Events and direct
 * command calls change the session state, and the tests read the result back from that state and
 * from the widgets. A snippet's index comes from the button number and the current set, (SetNo -
 * 1) * 10 + button, so many tests switch sets first and then check which entry was used. Two
 * parameterised suites cover button and modifier combinations and the hover text of named
 * controls.
 */
#include "palette/SnippetPalette.h"

#include "Fakes.h"
#include "MouseEvents.h"
#include "palette/MainWindow.h"
#include "palette/PaletteControls.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, and the later ones refer to the earlier ones: s and clip
// point into fs, so fs has to stay first.
class PaletteTest : public ::testing::Test
{
protected:
    FakeSession fs;
    Session& s = fs.session;
    FakeClipboard& clip = fs.fakes.clipboard;
    MainWindow window;
    FakeServices services;
    // Has to stay below window and services, since this initializer passes both of them on.
    PaletteControls* controls = new PaletteControls(paletteModels(s), s.guard, s.tray, window, services, services);

    // What the editor was shown and what it answers.
    QStringList edited;
    // Serves both as EditOK and as the editor's return value; editorResult reaches the caller only
    // when this is true.
    bool editorAnswer = false;
    QString editorResult;

    void SetUp() override
    {
        // Each text carries its own index, so an expected "snip22" proves that button 2 of set 3
        // was used: (3 - 1) * 10 + 2.
        for (int n = 1; n <= 40; ++n) {
            s.state.ButtonText.set(n, QStringLiteral("snip%1").arg(n));
        }
        // Writing the state directly does not redraw the captions, so RefreshButtons has to
        // follow.
        s.state.SetNo = 1;
        controls->RefreshButtons();
        // Stands in for the edit dialog and answers at once, without an event loop. The text is
        // recorded before it is replaced, so `edited` holds what the user would have seen on
        // opening.
        services.editor = [this](QString& text) {
            edited << text;
            s.state.EditOK = editorAnswer;
            if (editorAnswer) {
                text = editorResult;
            }
            return editorAnswer;
        };
    }

    QPushButton* command(int i) { return window.command(i); }
    QPushButton* seting(int i) { return window.seting(i); }
    QString strip() { return window.l_NAIYO()->text(); }

    // Chooses `entry` in the button menu once it is open; records the nesting depth there.
    int menuDepth = -1;
    // Call it before the press that opens the menu. That press does not return until the menu
    // closes, and the zero timer fires inside the menu's own event loop.
    void chooseInMenu(const char* entry)
    {
        QTimer::singleShot(0, [this, entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // ASSERT leaves only the lambda, not the test; without a popup menuDepth keeps its -1
            // and nothing is triggered.
            ASSERT_NE(menu, nullptr);
            menuDepth = fs.fakes.guard.depth();
            menu->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
            // Triggering an action from code does not close the popup, so the menu is closed here
            // to let the blocked press return.
            menu->close();
        });
    }
};

TEST_F(PaletteTest, RefreshButtonsCaptionsTheFirstEightCharactersOfTheCurrentSet)
{
    // Eight characters are kept and the ampersand counts as one of them, so the caption ends at g.
    s.state.ButtonText.set(11, QStringLiteral("a&bcdefghij"));
    // Each emoji takes two UTF-16 units. Eight of the nine must remain, which is 16 units; a cut
    // after eight units would leave four.
    s.state.ButtonText.set(12, QStringLiteral("😀😀😀😀😀😀😀😀😀"));
    s.state.ButtonText.set(13, QString());
    s.state.SetNo = 2;
    controls->RefreshButtons();
    // The ampersand reaches the caption unchanged: the button makes it an access key.
    EXPECT_EQ(command(1)->text(), QStringLiteral("a&bcdefg"));
    EXPECT_EQ(command(2)->text(), QStringLiteral("😀😀😀😀😀😀😀😀"));
    EXPECT_EQ(command(3)->text(), QString());
    // Button 10 is the last of its set: (2 - 1) * 10 + 10 = 20.
    EXPECT_EQ(command(10)->text(), QStringLiteral("snip20"));
}

TEST_F(PaletteTest, ClickPutsTheSnippetAloneOnTheClipboardInOneChange)
{
    // Starts with both a text and a picture, so that a copy which only replaced the text would be
    // noticed.
    clip.text = QStringLiteral("before");
    clip.hasPicture = true;
    QSignalSpy changes(&clip, &Clipboard::changed);
    mouse::click(command(3), Qt::LeftButton);
    EXPECT_EQ(clip.text, QStringLiteral("snip3"));
    EXPECT_FALSE(clip.hasPicture);
    // Dropping the picture and setting the text must be seen as one change by whoever listens to
    // the clipboard.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(s.state.MenuButton, 3);

    // An empty snippet is copied like any other: the click empties the clipboard instead of
    // leaving "snip3" there.
    s.state.ButtonText.set(4, QString());
    command(4)->click();
    EXPECT_EQ(clip.text, QString());
}

TEST_F(PaletteTest, CtrlLeftRegistersTheClipboardTextThenCopiesIt)
{
    clip.copyFromOutside(QStringLiteral("とても長いクリップボードの内容"));
    // A registration the user asks for may take a password manager's text.
    clip.secret = true;
    // Two steps in one gesture: the press stores the clipboard text in the snippet, and the click
    // that follows on release copies the snippet back.
    mouse::click(command(5), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(s.state.ButtonText[5], QStringLiteral("とても長いクリップボードの内容"));
    // The stored text is whole; only the caption is cut to eight characters.
    EXPECT_EQ(command(5)->text(), QStringLiteral("とても長いクリッ"));
    EXPECT_EQ(clip.text, QStringLiteral("とても長いクリップボードの内容"));
    // The clipboard ends with the text it began with, so the clear count is what shows that the
    // copy took place.
    EXPECT_EQ(clip.clears, 1);
}

TEST_F(PaletteTest, RegisterKeepsTheSnippetWhenTheClipboardDoesNotAnswer)
{
    // A failed read must be told apart from an empty clipboard, or the snippet would be
    // overwritten with nothing.
    clip.failReads = true;
    mouse::press(command(5), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(s.state.ButtonText[5], QStringLiteral("snip5"));
    EXPECT_EQ(command(5)->text(), QStringLiteral("snip5"));
}

TEST_F(PaletteTest, ShiftLeftEditsAndOkStoresWithoutCopying)
{
    clip.text = QStringLiteral("untouched");
    editorAnswer = true;
    editorResult = QStringLiteral("新しい\r\n内容です、長め");
    mouse::click(command(2), Qt::LeftButton, Qt::ShiftModifier);
    // The editor opens with the stored snippet, not with the clipboard text.
    EXPECT_EQ(edited, QStringList{QStringLiteral("snip2")});
    EXPECT_EQ(s.state.ButtonText[2], editorResult);
    // Carriage return and line feed count as one character each: three characters, the two of the
    // line break, then three more make eight.
    EXPECT_EQ(command(2)->text(), QStringLiteral("新しい\r\n内容で"));
    // The press that opened the editor does not go on to a click.
    EXPECT_EQ(clip.text, QStringLiteral("untouched"));
    EXPECT_EQ(clip.writes, 0);
}

TEST_F(PaletteTest, ShiftLeftCancelChangesNothing)
{
    editorAnswer = false;
    // Set only to show that it is dropped: the text of a cancelled edit must not reach the
    // snippet.
    editorResult = QStringLiteral("ignored");
    mouse::click(command(2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(edited.size(), 1);
    EXPECT_EQ(s.state.ButtonText[2], QStringLiteral("snip2"));
    EXPECT_EQ(command(2)->text(), QStringLiteral("snip2"));
    EXPECT_EQ(clip.writes, 0);
}

TEST_F(PaletteTest, ShiftLeftOkWithAnEmptyTextEmptiesTheSnippet)
{
    // The answer decides, not the text: an empty result with OK is stored, while a cancel leaves
    // the snippet alone.
    editorAnswer = true;
    editorResult = QString();
    mouse::click(command(7), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(s.state.ButtonText[7], QString());
    EXPECT_EQ(command(7)->text(), QString());
}

// One way of clicking a snippet button that neither registers nor edits; `copies` tells whether it
// ends in a click that copies.
struct Combination
{
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    bool copies;
};

// GoogleTest finds this overload by argument lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Combination& c, std::ostream* os)
{
    *os << c.name;
}

class OtherCombination : public PaletteTest, public ::testing::WithParamInterface<Combination>
{
};

TEST_P(OtherCombination, OnlySetsMenuButtonAndTheClickCopies)
{
    const Combination& c = GetParam();
    clip.text = QStringLiteral("clipboard");
    // Switches off copying by right press.
    s.settings.Right_CHK = 0;
    mouse::click(command(6), c.button, c.modifiers);
    // MenuButton is recorded even for the middle button, which copies nothing; the menu commands
    // later rely on it.
    EXPECT_EQ(s.state.MenuButton, 6);
    EXPECT_TRUE(edited.isEmpty());
    EXPECT_EQ(s.state.ButtonText[6], QStringLiteral("snip6"));
    EXPECT_EQ(clip.text, c.copies ? QStringLiteral("snip6") : QStringLiteral("clipboard"));
}

// Ctrl and Shift have their own action only when held alone. Together, or with Alt, the left
// button makes an ordinary copying click. The middle button does not click a push button, so the
// clipboard keeps its text.
INSTANTIATE_TEST_SUITE_P(
    Palette, OtherCombination,
    ::testing::Values(Combination{"plain", Qt::LeftButton, {}, true},
                      Combination{"ctrlShift", Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, true},
                      Combination{"alt", Qt::LeftButton, Qt::AltModifier, true},
                      Combination{"shiftAlt", Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, true},
                      Combination{"ctrlAlt", Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, true},
                      Combination{"middle", Qt::MiddleButton, {}, false},
                      Combination{"middleShift", Qt::MiddleButton, Qt::ShiftModifier, false}),
    [](const ::testing::TestParamInfo<Combination>& info) { return std::string(info.param.name); });

TEST_F(PaletteTest, RightPressWithRightChkCopiesAtOnceAndFocusesTheButton)
{
    s.settings.Right_CHK = 1;
    QSignalSpy background(&window, &MainWindow::backgroundRightPressed);
    mouse::press(command(8), Qt::RightButton);
    // Checked before the release is sent: the copy belongs to the press.
    EXPECT_EQ(clip.text, QStringLiteral("snip8"));
    EXPECT_EQ(window.focusWidget(), command(8));
    // ensureDate is called on the way to the button menu, so a count of zero shows that this path
    // was not taken.
    EXPECT_EQ(services.count("ensureDate"), 0);
    EXPECT_EQ(background.count(), 0);
    // The release must not copy a second time, so the write count stays at one.
    mouse::send(QEvent::MouseButtonRelease, command(8), Qt::RightButton);
    EXPECT_EQ(clip.writes, 1);
}

TEST_F(PaletteTest, RightPressWithoutRightChkOpensTheButtonMenu)
{
    QMenu* menu = controls->buttonMenu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("mnuRIGHT_Button"));
    EXPECT_EQ(menu->title(), QStringLiteral("ボタンの右クリック用ﾒﾆｭｰ"));
    QStringList captions;
    // Joining name and text lets one list comparison check the names, the captions and their
    // order.
    for (QAction* a : menu->actions()) {
        captions << a->objectName() + QLatin1Char('=') + a->text();
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("mnuCLIP_in=クリップボードへ"),
                                     QStringLiteral("mnuButton_TOUROKU=現内容をボタンに登録"),
                                     QStringLiteral("mnuBUTTON_clear=ボタン内容消去"),
                                     QStringLiteral("mnuButton_EDIT=編集")}));

    clip.text = QStringLiteral("clipboard");
    QSignalSpy background(&window, &MainWindow::backgroundRightPressed);
    chooseInMenu("mnuBUTTON_clear");
    // Returns after the menu has closed, so the checks below see the finished command. Shift held
    // down does not turn the right press into an edit.
    mouse::press(command(9), Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(services.count("ensureDate"), 1);
    // The guard is held while the menu is open and given back afterwards: depth 1 inside, 0 once
    // the press has returned.
    EXPECT_EQ(menuDepth, 1);
    EXPECT_EQ(fs.fakes.guard.depth(), 0);
    EXPECT_EQ(s.state.ButtonText[9], QString());
    EXPECT_EQ(command(9)->text(), QString());
    EXPECT_EQ(clip.text, QStringLiteral("clipboard"));
    EXPECT_EQ(background.count(), 0);
}

// Leaves the remembered button and the current set out of step: MenuButton is 2 from set 1, SetNo
// is 3. The menu commands must combine the two as they stand now, which gives entry 22, not entry
// 2.
class MenuAfterSetSwitch : public PaletteTest
{
protected:
    void SetUp() override
    {
        // The override hides the base version, so it has to be called by hand for the snippets and
        // the editor to be ready.
        PaletteTest::SetUp();
        // Button 2 pressed in set 1, then the mouse switches to set 3.
        mouse::press(command(2), Qt::MiddleButton);
        mouse::move(seting(3));
        // A fatal failure in SetUp keeps the test body from running on a wrong starting state.
        ASSERT_EQ(s.state.SetNo, 3);
        clip.text = QStringLiteral("今のクリップボード");
    }
};

TEST_F(MenuAfterSetSwitch, ClipboardCommandCopiesFromTheCurrentSetAndFocuses)
{
    controls->palette().mnuCLIP_in();
    EXPECT_EQ(clip.text, QStringLiteral("snip22"));
    EXPECT_EQ(window.focusWidget(), command(2));
}

TEST_F(MenuAfterSetSwitch, RegisterStoresIntoTheCurrentSet)
{
    controls->palette().mnuButton_TOUROKU();
    EXPECT_EQ(s.state.ButtonText[22], QStringLiteral("今のクリップボード"));
    // The entry of the set in which the button was pressed must stay as it was.
    EXPECT_EQ(s.state.ButtonText[2], QStringLiteral("snip2"));
    EXPECT_EQ(command(2)->text(), QStringLiteral("今のクリップボー"));
}

TEST_F(MenuAfterSetSwitch, ClearEmptiesTheCurrentSetsEntryWithoutAsking)
{
    controls->palette().mnuBUTTON_clear();
    EXPECT_EQ(s.state.ButtonText[22], QString());
    EXPECT_EQ(s.state.ButtonText[2], QStringLiteral("snip2"));
    // No message box was shown, so the entry is cleared without a confirmation.
    EXPECT_TRUE(fs.fakes.boxes.shown.empty());
}

TEST_F(MenuAfterSetSwitch, EditWorksOnTheCurrentSetsEntry)
{
    editorAnswer = true;
    editorResult = QStringLiteral("edited");
    controls->palette().mnuButton_EDIT();
    // The editor receives the current set's text, so reading and storing both use entry 22.
    EXPECT_EQ(edited, QStringList{QStringLiteral("snip22")});
    EXPECT_EQ(s.state.ButtonText[22], QStringLiteral("edited"));
    EXPECT_EQ(command(2)->text(), QStringLiteral("edited"));
}

TEST_F(PaletteTest, MovingAcrossTheSetButtonsShowsEachSetInTurn)
{
    // Left edges of the marker line, 44 pixels apart: the third is 4 + 2 * 44 = 92.
    const int lineLeft[] = {4, 48, 92, 136};
    for (int i = 1; i <= 4; ++i) {
        mouse::move(seting(i));
        EXPECT_EQ(s.state.SetNo, i);
        EXPECT_EQ(s.state.HoverSet, i);
        EXPECT_EQ(window.Line1()->geometry(), QRect(lineLeft[i - 1], 0, 41, 2));
        // The first button of set i shows entry 1 + (i - 1) * 10, which is 31 for set 4.
        EXPECT_EQ(command(1)->text(), QStringLiteral("snip%1").arg(1 + (i - 1) * 10));
        EXPECT_EQ(window.focusWidget(), seting(i));
        EXPECT_EQ(strip(), QStringLiteral("分類ボタンの、%1 組目の内容を表示しています。").arg(i));
    }
    // Off to the background and back onto the set entered last: nothing changes.
    mouse::move(&window, QPoint(185, 8));
    EXPECT_EQ(strip(), QString());
    // Changed without a refresh on purpose: if entering set 4 again did any work, the caption
    // would turn to "changed".
    s.state.ButtonText.set(31, QStringLiteral("changed"));
    mouse::move(seting(4));
    EXPECT_EQ(strip(), QString());
    EXPECT_EQ(command(1)->text(), QStringLiteral("snip31"));
}

TEST_F(PaletteTest, ClickingASetButtonSwitchesWithoutTouchingHoverSet)
{
    mouse::move(seting(2));
    // A click changes SetNo but not HoverSet, so from here on the two differ.
    seting(4)->click();
    EXPECT_EQ(s.state.SetNo, 4);
    EXPECT_EQ(s.state.HoverSet, 2);
    EXPECT_EQ(window.Line1()->geometry(), QRect(136, 0, 41, 2));
    EXPECT_EQ(command(10)->text(), QStringLiteral("snip40"));
    // Back to the set last hovered takes a click.
    mouse::move(seting(2));
    // HoverSet is still 2, so entering button 2 again counts as no change and the clicked set 4
    // stays.
    EXPECT_EQ(s.state.SetNo, 4);
    // A click does not look at HoverSet, which makes it the way back to set 2.
    seting(2)->click();
    EXPECT_EQ(s.state.SetNo, 2);
}

TEST_F(PaletteTest, HoverWritesTheControlsTextAndTheBackgroundClears)
{
    s.state.ButtonText.set(3, QStringLiteral("(^_^)"));
    mouse::move(command(3));
    // The strip gives the button number, the length of the whole text, and the text itself.
    EXPECT_EQ(strip(), QStringLiteral("3】 5文字 ：(^_^)"));
    // Text that looks like markup has to arrive in the strip as it is, neither escaped nor
    // stripped.
    s.nowAgo.setNow(QStringLiteral("<i>now</i>"));
    mouse::move(window.l_Now());
    EXPECT_EQ(strip(), QStringLiteral("現在内容)：<i>now</i>"));
    mouse::move(window.b_help());
    EXPECT_EQ(strip(), QStringLiteral("説明を表示します。"));
    // Line1 is drawn, not a control: over it is the background.
    mouse::move(&window, window.Line1()->geometry().center());
    EXPECT_EQ(strip(), QString());
    // A one-digit month and day show the padding, and the year is cut to two digits: 99/01/05.
    fs.fakes.clock.current = QDateTime(QDate(1999, 1, 5), QTime(12, 0));
    mouse::move(window.b_HIDUKE());
    EXPECT_EQ(strip(), QStringLiteral("現在の日付 ( 99/01/05 ) を、いろいろな書式でクリップボードに読み込めます。"));
}

// A control's object name and the strip text expected when the mouse moves over it.
struct HoveredControl
{
    const char* name;
    const char16_t* expected;
};

void PrintTo(const HoveredControl& h, std::ostream* os)
{
    *os << h.name;
}

class HoverOverControl : public PaletteTest, public ::testing::WithParamInterface<HoveredControl>
{
};

// Each control of the window, found by its name, writes its own text.
TEST_P(HoverOverControl, WritesItsOwnText)
{
    const HoveredControl& h = GetParam();
    // Fixes the date that two of the expected texts contain; 1998 is year 10 of Heisei, and the
    // day is a Saturday.
    fs.fakes.clock.current = QDateTime(QDate(1998, 11, 14), QTime(9, 5, 7));
    s.settings.rireki_MAX = QStringLiteral("50");
    s.nowAgo.setNow(QStringLiteral("今"));
    s.nowAgo.setAgo(QStringLiteral("前"));
    s.state.ButtonText.set(3, QStringLiteral("(^_^)"));
    auto* w = window.findChild<QWidget*>(QString::fromLatin1(h.name));
    ASSERT_NE(w, nullptr);
    // Old text is put in first, so a control that writes nothing fails instead of passing on an
    // empty strip.
    window.setStripText(QStringLiteral("old"));
    mouse::move(w);
    EXPECT_EQ(strip(), QString::fromUtf16(h.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Palette, HoverOverControl,
    ::testing::Values(
        HoveredControl{"l_NAIYO", u"ﾏｳｽﾎﾟｲﾝﾀの下のﾎﾞﾀﾝの説明や登録内容を表示します。設定で消す事が出来ます。"},
        HoveredControl{"b_help", u"説明を表示します。"},
        HoveredControl{"b_end", u"終了してタスクトレイに格納されます。"},
        HoveredControl{"b_SETTEI", u"各種設定を行ないます。この表示も、ここで消す事が出来ます。"},
        HoveredControl{"b_itiran", u"過去 50　回分のクリップ履歴を表示します。"},
        HoveredControl{"b_HIDUKE", u"現在の日付 ( 98/11/14 ) を、いろいろな書式でクリップボードに読み込めます。"},
        HoveredControl{"b_Time", u"アラームを鳴らす時刻の設定を行なえます。本日は、1998（平成10）年11月14日（土曜日）"},
        HoveredControl{"b_Now", u"現在内容)：今"}, HoveredControl{"l_Now", u"現在内容)：今"},
        HoveredControl{"b_Aao", u"前内容)：前"}, HoveredControl{"l_Ago", u"前内容)：前"},
        HoveredControl{"Command(3)", u"3】 5文字 ：(^_^)"}, HoveredControl{"Command(10)", u"10】 6文字 ：snip10"},
        HoveredControl{"seting(3)", u"分類ボタンの、3 組目の内容を表示しています。"}),
    [](const ::testing::TestParamInfo<HoveredControl>& info) {
        std::string name = info.param.name;
        // GoogleTest allows only letters, digits and underscores in these names, so "Command(3)"
        // becomes "Command_3_".
        for (char& c : name) {
            if (c == '(' || c == ')') {
                c = '_';
            }
        }
        return name;
    });

TEST_F(PaletteTest, WithOption1NothingWritesTheStripButSetsStillSwitch)
{
    window.setStripText(QStringLiteral("kept"));
    // The option stops clearing as well as writing: "kept" has to survive the background and the
    // tray activity too.
    s.settings.Option1 = true;
    mouse::move(command(3));
    mouse::move(window.b_end());
    mouse::move(&window, QPoint(185, 8));
    Q_EMIT fs.fakes.tray.mouseActivity();
    // Only the text is suppressed; hovering a set button still switches the set.
    mouse::move(seting(3));
    EXPECT_EQ(strip(), QStringLiteral("kept"));
    EXPECT_EQ(s.state.SetNo, 3);
}

TEST_F(PaletteTest, TrayActivityClearsTheStripEvenWhileHidden)
{
    window.setStripText(QStringLiteral("text"));
    // The window is not shown in this test, so the clearing must not depend on its being visible.
    EXPECT_FALSE(window.isVisible());
    Q_EMIT fs.fakes.tray.mouseActivity();
    EXPECT_EQ(strip(), QString());
}

TEST_F(PaletteTest, RightPressOnTheBackgroundOnlyAsksForTheTrayMenu)
{
    QSignalSpy background(&window, &MainWindow::backgroundRightPressed);
    // Right presses on child controls must not be taken for presses on the background behind them.
    mouse::press(window.b_help(), Qt::RightButton);
    mouse::press(window.l_NAIYO(), Qt::RightButton);
    EXPECT_EQ(background.count(), 0);
    // A point the hover tests use as bare background too; only this press raises the signal.
    mouse::press(&window, Qt::RightButton, {}, QPoint(185, 8));
    EXPECT_EQ(background.count(), 1);
}

} // namespace
