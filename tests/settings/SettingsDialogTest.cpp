/*
 * Checks the settings dialog, from its layout to what confirming it does to the program. Each test
 * works on a whole App over fakes. A change to a control goes straight into the session's
 * settings; confirming then judges the history limit, sets RirekiMax, trims the history and asks
 * for the main height. A refused limit raises a message box and leaves the dialog open. Some tests
 * just call showModel and click b_OK without opening the dialog; those that need it open go
 * through whileOpen, which runs their checks inside the modal loop.
 */
#include "app/App.h"

#include "AppFixture.h"
#include "Fakes.h"
#include "palette/MainWindow.h"
#include "widgets/Twips.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsLogic.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace {

// Starts each test from a limit of 50, in the settings text and in the state alike, so a refused
// confirm shows as RirekiMax still being 50.
class SettingsDialogTest : public AppFixture
{
protected:
    int heightCalls = 0;
    // Option1 as it stood at the moment the height was asked for, which shows whether the model
    // was written before that call.
    bool option1AtHeight = false;
    // The dialog as the tray menu shows it, over a recorder of the main height;
    // the "設定" button shows the program's own.
    FakeServices services;
    std::unique_ptr<SettingsDialog> ownDialog;
    // Does not own: points at ownDialog or at the app's f_SETTEI, whichever whileOpen used last.
    SettingsDialog* shown = nullptr;

    void SetUp() override
    {
        // Has to come first: it builds the App, and s() reaches through it.
        AppFixture::SetUp();
        s().settings.rireki_MAX = QStringLiteral("50");
        s().state.RirekiMax = 50;
        services.onMainHeight = [this] {
            ++heightCalls;
            option1AtHeight = s().settings.Option1;
        };
        ownDialog = std::make_unique<SettingsDialog>(s().settings, s().state, s().history, s().guard, s().ask, services,
                                                     app->F_main());
        shown = ownDialog.get();
    }
    void TearDown() override
    {
        // The dialog was built over the app's session and main window, so it must go before the
        // base class destroys the App.
        ownDialog.reset();
        AppFixture::TearDown();
    }
    SettingsDialog* dialog() { return shown; }
    // Opens the dialog from the tray menu, runs `inside` while it is open, and
    // makes sure it is hidden again before returning.
    void whileOpen(const std::function<void(SettingsDialog*)>& inside, bool viaButton = false)
    {
        bool ran = false;
        // Showing the dialog blocks until it is hidden, so the test's code is queued beforehand
        // and runs once the dialog's event loop turns. By then `shown` is set below, and the
        // locals captured by reference are still alive because this call is waiting.
        QTimer::singleShot(0, [&] {
            ran = true;
            inside(dialog());
            if (dialog()->isVisible()) {
                // The test may have left a limit that is refused, such as "100". Confirming that
                // would raise a message box and keep the dialog open, and the modal call would not
                // return. "50" is accepted, so the click hides the dialog.
                s().settings.rireki_MAX = QStringLiteral("50");
                dialog()->showModel();
                dialog()->b_OK->click();
            }
        });
        shown = viaButton ? app->f_SETTEI() : ownDialog.get();
        if (viaButton) {
            app->F_main()->b_SETTEI()->click();
        } else {
            ownDialog->showModal();
        }
        // Had the timer not fired, none of the checks in `inside` would have run, and the test
        // could pass without testing anything.
        EXPECT_TRUE(ran);
        EXPECT_FALSE(dialog()->isVisible());
    }
};

TEST_F(SettingsDialogTest, EveryControlCaptionAndPlace)
{
    SettingsDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Nurevoの設定"));
    EXPECT_EQ(d->size(), QSize(twips::toPx(5790), twips::toPx(6645)));
    EXPECT_EQ(d->pos(), QPoint(twips::toPx(1020), twips::toPx(1530)));
    EXPECT_EQ(d->Label1->text(),
              QStringLiteral("設定可能な項目を表示しています。\r\n「設定の更新」ボタンにより反映されます。\r\n"));
    struct Row
    {
        const char* name;
        const char16_t* caption;
        // Counted from the parent widget's corner, so the places of Option1 and Option2 are
        // relative to Frame1 and not to the dialog.
        QRect place;
    };
    const Row rows[] = {
        {"W_temae_CHK", u"メインウインドウを常に手前に表示", twips::rect(540, 1260, 4395, 375)},
        {"NO_Scr_Save_CHK", u"終了時に、ウインドウの表示位置を記録しない", twips::rect(540, 1800, 4035, 375)},
        {"Right_CHK", u"ボタン上で右ｸﾘｯｸ時→登録内容をクリップボードへ", twips::rect(540, 2340, 4335, 315)},
        {"NoHideRIREKI_CHK", u"ﾒｲﾝﾌｫｰﾑを閉じても履歴一覧は閉じない", twips::rect(540, 2820, 4155, 315)},
        {"icon_MESS_CHK", u"常駐ｱｲｺﾝのﾒｯｾｰｼﾞに現ｸﾘｯﾌﾟ内容表示の反映をしない", twips::rect(540, 3300, 4695, 315)},
        {"Frame1", u"ボタンの内容表示", twips::rect(360, 3900, 4035, 1095)},
        {"Option1", u"使用しない", twips::rect(360, 300, 2655, 180)},
        {"Option2", u"常に表示する", twips::rect(360, 600, 2955, 195)},
        {"Label2", u"クリップボード履歴の保存回数　：", twips::rect(360, 5280, 2595, 255)},
        {"rireki_MAX", u"50", twips::rect(3000, 5220, 375, 285)},
        {"Label3", u"回　（５～９９まで）", twips::rect(3420, 5280, 1635, 195)},
        {"b_OK", u"設定の更新", twips::rect(2040, 6000, 1515, 495)},
    };
    // Fills the controls from the settings; the "50" expected in rireki_MAX comes from there.
    d->showModel();
    for (const Row& row : rows) {
        // The search goes down through nested children, so the options inside Frame1 are found as
        // well.
        auto* w = d->findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(w, nullptr) << row.name;
        QString caption;
        // Check boxes, radio buttons and the push button share this base class. A widget of a kind
        // not handled here leaves the caption empty and fails the comparison below.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            caption = b->text();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            caption = l->text();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            caption = g->title();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            caption = e->text();
        }
        EXPECT_EQ(caption, QString::fromUtf16(row.caption)) << row.name;
        EXPECT_EQ(w->geometry(), row.place) << row.name;
    }
    EXPECT_EQ(d->Option1->parentWidget(), d->Frame1);
    EXPECT_TRUE(d->Option2->isChecked());
}

TEST_F(SettingsDialogTest, ControlsShowTheModelAndWriteItAtOnce)
{
    // Right_CHK starts at 1 so that its click shows the way back to 0, while the other four boxes
    // go from 0 to 1.
    s().settings.Right_CHK = 1;
    s().settings.Option1 = true;
    s().settings.rireki_MAX = QStringLiteral("100");
    whileOpen([this](SettingsDialog* d) {
        EXPECT_TRUE(d->Right_CHK->isChecked());
        EXPECT_FALSE(d->W_temae_CHK->isChecked());
        EXPECT_TRUE(d->Option1->isChecked());
        // A longer text the settings file put there is shown whole.
        EXPECT_EQ(d->rireki_MAX->text(), QStringLiteral("100"));

        d->W_temae_CHK->click();
        EXPECT_EQ(s().settings.W_temae_CHK, 1);
        d->icon_MESS_CHK->click();
        EXPECT_EQ(s().settings.icon_MESS_CHK, 1);
        d->NoHideRIREKI_CHK->click();
        EXPECT_EQ(s().settings.NoHideRIREKI_CHK, 1);
        d->NO_Scr_Save_CHK->click();
        EXPECT_EQ(s().settings.NO_Scr_Save_CHK, 1);
        d->Right_CHK->click();
        EXPECT_EQ(s().settings.Right_CHK, 0);
        d->Option2->click();
        EXPECT_FALSE(s().settings.Option1);
        // Nothing but the model changes before "設定の更新".
        EXPECT_EQ(heightCalls, 0);
        EXPECT_FALSE(app->F_main()->property("nurevoTopMost").toBool());
    });
}

// One text for the limit box and what confirming it should do. `limit` is read for accepted rows
// alone; a refused row is checked against the 50 from SetUp.
struct LimitRow
{
    const char* name;
    const char* text;
    bool accepted;
    int limit;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const LimitRow& row, std::ostream* os)
{
    *os << row.name;
}

class LimitTest : public SettingsDialogTest, public ::testing::WithParamInterface<LimitRow>
{
};

TEST_P(LimitTest, FiveToNinetyNineFromTheLeadingNumber)
{
    const LimitRow& row = GetParam();
    // Written to the model directly, so texts that the key filter or the length limit would stop
    // can be judged too.
    s().settings.rireki_MAX = QString::fromLatin1(row.text);
    if (!row.accepted) {
        // A refusal asks one question. Without a scripted answer the fake would fail the test for
        // that instead.
        fakes.boxes.answers = {MessageBoxes::Ok};
    }
    dialog()->showModel();
    dialog()->b_OK->click();
    if (row.accepted) {
        EXPECT_TRUE(fakes.boxes.shown.empty());
        EXPECT_EQ(s().state.RirekiMax, row.limit);
        EXPECT_EQ(heightCalls, 1);
    } else {
        ASSERT_EQ(fakes.boxes.shown.size(), 1U);
        EXPECT_EQ(fakes.boxes.shown[0].text,
                  QStringLiteral("クリップボードの履歴保存回数は、最小５回～最大９９回までに設定してください。"));
        EXPECT_EQ(fakes.boxes.shown[0].style, 48);
        EXPECT_TRUE(fakes.boxes.shown[0].title.isEmpty());
        // The answer to the box is kept in the session as text.
        EXPECT_EQ(s().state.answer.value(), QStringLiteral("1"));
        EXPECT_EQ(s().state.RirekiMax, 50);
        EXPECT_EQ(heightCalls, 0);
    }
    // The text in the box is left as it was.
    EXPECT_EQ(s().settings.rireki_MAX, QString::fromLatin1(row.text));
}

// 4.6 would round to 5 and 99.4 to 99, yet both are refused because the unrounded number lies
// outside 5 to 99. 5.5 lies inside and becomes 6, its even neighbour. A text with no leading
// number counts as 0 and is refused like "0".
INSTANTIATE_TEST_SUITE_P(Limits, LimitTest,
                         ::testing::Values(LimitRow{"four", "4", false, 0}, LimitRow{"five", "5", true, 5},
                                           LimitRow{"ninetyNine", "99", true, 99},
                                           LimitRow{"hundred", "100", false, 0}, LimitRow{"zero", "0", false, 0},
                                           LimitRow{"empty", "", false, 0},
                                           LimitRow{"pasted", "12abc", true, 12},
                                           LimitRow{"noNumber", "ab", false, 0},
                                           // A fraction from the settings file is judged as written
                                           // and rounded only once it is accepted.
                                           LimitRow{"justBelowFive", "4.6", false, 0},
                                           LimitRow{"justAboveNinetyNine", "99.4", false, 0},
                                           LimitRow{"halfToEven", "5.5", true, 6}),
                         [](const ::testing::TestParamInfo<LimitRow>& info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, ALowerLimitTrimsTheHistoryFromItsEnd)
{
    for (int i = 0; i < 30; ++i) {
        s().history.append(QString::number(i));
    }
    // 40 is above the 30 entries, so the limit changes and nothing is removed.
    s().settings.rireki_MAX = QStringLiteral("40");
    dialog()->showModel();
    dialog()->b_OK->click();
    EXPECT_EQ(s().history.count(), 30);

    // With a limit of 10 the last 20 entries go, and "0" to "9" keep their places.
    s().settings.rireki_MAX = QStringLiteral("10");
    dialog()->showModel();
    dialog()->b_OK->click();
    ASSERT_EQ(s().history.count(), 10);
    EXPECT_EQ(s().history.at(0), QStringLiteral("0"));
    EXPECT_EQ(s().history.at(9), QStringLiteral("9"));
    EXPECT_EQ(s().state.RirekiMax, 10);
}

TEST_F(SettingsDialogTest, TheHeightFollowsTheChosenOptionOnConfirmOnly)
{
    whileOpen([this](SettingsDialog* d) {
        d->Option1->click();
        EXPECT_EQ(heightCalls, 0);
        d->b_OK->click();
        EXPECT_EQ(heightCalls, 1);
        EXPECT_TRUE(option1AtHeight);
    });
    // Option1 is still set from the first opening, so this shows the switch back. heightCalls runs
    // on across both openings, hence 2.
    whileOpen([this](SettingsDialog* d) {
        d->Option2->click();
        d->b_OK->click();
        EXPECT_EQ(heightCalls, 2);
        EXPECT_FALSE(option1AtHeight);
    });
}

TEST_F(SettingsDialogTest, CloseBoxAndEscConfirmAndStayWhenTheLimitIsWrong)
{
    // One answer for each refusal below: the close box, then Esc.
    fakes.boxes.answers = {MessageBoxes::Ok, MessageBoxes::Ok};
    whileOpen([this](SettingsDialog* d) {
        d->rireki_MAX->setText(QStringLiteral("4"));
        d->close();
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(fakes.boxes.shown.size(), 2U);

        // The same close call now hides the dialog, since 20 is within the range.
        d->rireki_MAX->setText(QStringLiteral("20"));
        d->close();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(s().state.RirekiMax, 20);
    });
    // Never closed for good: it holds the options for the whole run.
    ASSERT_NE(dialog(), nullptr);
    whileOpen([this](SettingsDialog* d) {
        d->rireki_MAX->setText(QStringLiteral("30"));
        QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(s().state.RirekiMax, 30);
    });
}

TEST_F(SettingsDialogTest, TypedCharactersDigitsAndBackspaceOnlyAtMostTwo)
{
    whileOpen([this](SettingsDialog* d) {
        QLineEdit* box = d->rireki_MAX;
        box->setFocus();
        // With "50" selected, the first accepted character replaces it; otherwise the box would
        // already be full.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("a7.-+ x"));
        EXPECT_EQ(box->text(), QStringLiteral("7"));
        // Only the 8 fits beside the 7; the 9 would be a third character.
        QTest::keyClicks(box, QStringLiteral("89"));
        EXPECT_EQ(box->text(), QStringLiteral("78"));
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("7"));
        // Alt, and Ctrl+Alt (AltGr), still type characters; a Ctrl shortcut does not.
        for (const auto& [key, mods, text] : {std::tuple{Qt::Key_A, Qt::KeyboardModifiers(Qt::AltModifier), "a"},
                                              std::tuple{Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@"},
                                              std::tuple{Qt::Key_X, Qt::KeyboardModifiers(Qt::ControlModifier), "x"}}) {
            // Built by hand so that the event carries exactly this text with these modifiers.
            // Nothing is selected at this point, so Ctrl+X has nothing to cut and the box keeps
            // its "7".
            QKeyEvent press(QEvent::KeyPress, key, mods, QString::fromLatin1(text));
            QApplication::sendEvent(box, &press);
            EXPECT_EQ(box->text(), QStringLiteral("7")) << text;
        }
        EXPECT_EQ(s().settings.rireki_MAX, QStringLiteral("7"));

        // A paste gets past the key filter; what does not fit is cut off.
        box->clear();
        QApplication::clipboard()->setText(QStringLiteral("12abc"));
        box->paste();
        EXPECT_EQ(box->text(), QStringLiteral("12"));
        EXPECT_EQ(s().settings.rireki_MAX, QStringLiteral("12"));
        box->clear();
        QApplication::clipboard()->setText(QStringLiteral("1abc"));
        box->paste();
        // Two characters are kept whatever they are, so a letter can get into the model. The
        // leading number is then 1, which is below 5, and the confirm that follows is refused.
        EXPECT_EQ(s().settings.rireki_MAX, QStringLiteral("1a"));
        fakes.boxes.answers = {MessageBoxes::Ok};
        d->b_OK->click();
        EXPECT_TRUE(d->isVisible());
    });
}

TEST_F(SettingsDialogTest, TheButtonReleasesTopmostAndAppliesTheOptionAfter)
{
    // The starting state is off. Confirming through the button turns it on, since W_temae_CHK has
    // just gone from 0 to 1.
    whileOpen(
        [this](SettingsDialog* d) {
            EXPECT_FALSE(app->F_main()->property("nurevoTopMost").toBool());
            d->W_temae_CHK->click();
            d->b_OK->click();
        },
        true);
    EXPECT_TRUE(app->F_main()->property("nurevoTopMost").toBool());
    // The tray menu's way leaves the on-top state alone.
    whileOpen([](SettingsDialog* d) {
        d->W_temae_CHK->click();
        d->b_OK->click();
    });
    EXPECT_TRUE(app->F_main()->property("nurevoTopMost").toBool());
    whileOpen([](SettingsDialog* d) { d->b_OK->click(); }, true);
    EXPECT_FALSE(app->F_main()->property("nurevoTopMost").toBool());
}

TEST_F(SettingsDialogTest, ModalInsideTheNestingGuard)
{
    int depth = 0;
    whileOpen([&](SettingsDialog* d) {
        // Read while the dialog is open and compared after it has closed, when the guard must be
        // back at 0.
        depth = fakes.guard.depth();
        EXPECT_TRUE(d->isModal());
    });
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(fakes.guard.depth(), 0);
}

} // namespace
