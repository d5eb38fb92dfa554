/*
 * Checks the palette's keys in two layers. The first is a table test of choiceFor, which turns a
 * key, its modifiers and its text into a Choice without any widget. The second sends synthetic key
 * events to different widgets of a MainWindow watched by PaletteKeyboard and counts the clicked
 * signals of the matching buttons, since the keys must work wherever the focus is.
 */
#include "palette/PaletteKeyboard.h"
#include "palette/PaletteKeys.h"

#include "palette/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>

namespace {

using palettekeys::Choice;

struct KeyCase
{
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char16_t* text;
    // A kind and a number, 0 where the kind needs none; {} is expected for keys that choose
    // nothing.
    Choice choice;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class Keys : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(Keys, ChooseWhatTheirButtonDoes)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(palettekeys::choiceFor(c.key, c.modifiers, QString::fromUtf16(c.text)), c.choice);
}

const Qt::KeyboardModifiers none = Qt::NoModifier;

// Ctrl and Alt rule a key out, but the keypad flag doesn't: keypad 3 chooses snippet 3 like the
// digit row, and Down is accepted with the flag set. The @ key counts with or without Shift.
INSTANTIATE_TEST_SUITE_P(
    Palette, Keys,
    ::testing::Values(KeyCase{"One", Qt::Key_1, none, u"1", {Choice::Snippet, 1}},
                      KeyCase{"Nine", Qt::Key_9, none, u"9", {Choice::Snippet, 9}},
                      KeyCase{"ZeroIsTen", Qt::Key_0, none, u"0", {Choice::Snippet, 10}},
                      KeyCase{"Keypad", Qt::Key_3, Qt::KeypadModifier, u"3", {Choice::Snippet, 3}},
                      KeyCase{"F1", Qt::Key_F1, none, u"", {Choice::Set, 1}},
                      KeyCase{"F4", Qt::Key_F4, none, u"", {Choice::Set, 4}},
                      KeyCase{"F5IsNoSet", Qt::Key_F5, none, u"", {}},
                      KeyCase{"Down", Qt::Key_Down, Qt::KeypadModifier, u"", {Choice::History, 0}},
                      KeyCase{"AtOfAJapaneseLayout", Qt::Key_At, none, u"@", {Choice::Dates, 0}},
                      KeyCase{"AtAsShift2", Qt::Key_At, Qt::ShiftModifier, u"@", {Choice::Dates, 0}},
                      KeyCase{"Escape", Qt::Key_Escape, none, u"\x1b", {Choice::Hide, 0}},
                      KeyCase{"ShiftedDigitIsItsCharacter", Qt::Key_Exclam, Qt::ShiftModifier, u"!", {}},
                      KeyCase{"CtrlDigit", Qt::Key_1, Qt::ControlModifier, u"1", {}},
                      KeyCase{"AltF2", Qt::Key_F2, Qt::AltModifier, u"", {}},
                      KeyCase{"Letter", Qt::Key_A, none, u"a", {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Follows Qt's own order, in which a ShortcutOverride comes before the KeyPress. sendEvent passes
// through the event filters at once, so the window needn't be shown or have the focus.
void press(QWidget* to, int key, const QString& text, bool autoRepeat = false)
{
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(to, &override);
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(to, &event);
}

class PaletteKeyboardTest : public ::testing::Test
{
protected:
    MainWindow window;
    // Declared after the window it refers to, so it is built later and destroyed first.
    PaletteKeyboard keyboard{window};
};

TEST_F(PaletteKeyboardTest, ADigitClicksItsButtonThenHidesWhateverHasTheFocus)
{
    QSignalSpy command3(window.command(3), &QPushButton::clicked);
    QSignalSpy command10(window.command(10), &QPushButton::clicked);
    QSignalSpy hide(window.b_end(), &QPushButton::clicked);
    QSignalSpy chosen(&keyboard, &PaletteKeyboard::snippetChosen);
    // A focused button moves the focus on arrows and clicks on Space; the digits are still ours.
    press(window.seting(2), Qt::Key_3, QStringLiteral("3"));
    press(window.b_Now(), Qt::Key_0, QStringLiteral("0"));
    EXPECT_EQ(command3.count(), 1);
    EXPECT_EQ(command10.count(), 1);
    // One click on b_end for each of the two digits.
    EXPECT_EQ(hide.count(), 2);
    // Stops the test here if a signal is absent, since at(0) below needs an entry.
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 3);
    // A held key repeats; it chooses once.
    press(window.command(1), Qt::Key_3, QStringLiteral("3"), true);
    EXPECT_EQ(command3.count(), 1);
}

TEST_F(PaletteKeyboardTest, OtherKeysPressTheirButtons)
{
    QSignalSpy set2(window.seting(2), &QPushButton::clicked);
    QSignalSpy history(window.b_itiran(), &QPushButton::clicked);
    QSignalSpy dates(window.b_HIDUKE(), &QPushButton::clicked);
    QSignalSpy hide(window.b_end(), &QPushButton::clicked);
    press(window.command(5), Qt::Key_F2, QString());
    press(window.command(5), Qt::Key_Down, QString());
    press(&window, Qt::Key_At, QStringLiteral("@"));
    press(window.b_Time(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(set2.count(), 1);
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(dates.count(), 1);
    // Only Escape accounts for this click: F2, Down and @ must leave b_end alone, unlike a digit.
    EXPECT_EQ(hide.count(), 1);
}

} // namespace
