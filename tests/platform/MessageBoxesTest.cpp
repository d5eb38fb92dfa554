/*
 * Checks message boxes and tray tool tips, both as tables of cases. A box blocks its caller in a
 * nested loop, so a timer set beforehand looks at it and closes it from inside, and the results
 * are compared once show() has returned. Tool tips need no window: the markup is read back through
 * a text document.
 */
#include "platform/MessageBoxes.h"

#include "platform/NestingGuard.h"
#include "platform/Tray.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

enum class Close { Enter, Escape, CloseBox };

// An empty title stands for the default one, Nurevo. The buttons may be listed in either order,
// and answer is what show() must return after the given way of closing.
struct BoxCase
{
    const char* name;
    int style;
    QString title;
    QMessageBox::Icon icon;
    QStringList buttons;
    Close close;
    int answer;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoxCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageBoxStyles : public ::testing::TestWithParam<BoxCase>
{
};

// Shows a box and, from inside its loop, records what it shows and closes it.
TEST_P(MessageBoxStyles, IconButtonsTitleAndAnswer)
{
    const BoxCase& c = GetParam();
    NestingGuard guard;
    QtMessageBoxes boxes(guard);
    QString title;
    // No case expects NoIcon, nor a depth of 0 inside the box, so the checks fail if the timer
    // never gets to run.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    int depth = 0;
    // Must be set before show(), which does not return until the box is closed. The captured
    // locals outlive the call for the same reason.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        title = box->windowTitle();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            buttons << b->text();
        }
        if (box->defaultButton()) {
            defaultButton = box->defaultButton()->text();
        }
        depth = guard.depth();
        switch (c.close) {
        case Close::Enter:
            box->defaultButton()->click();
            break;
        case Close::Escape: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &esc);
            break;
        }
        case Close::CloseBox:
            box->close();
            break;
        }
    });
    const int answer = boxes.show(QStringLiteral("本文\r\n二行目"), c.style, c.title);
    EXPECT_EQ(title, c.title.isEmpty() ? QStringLiteral("Nurevo") : c.title);
    EXPECT_EQ(icon, c.icon);
    // Button order follows the platform's style, so both lists are sorted before comparing.
    buttons.sort();
    QStringList expected = c.buttons;
    expected.sort();
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(defaultButton, QStringLiteral("OK"));
    // The guard counts the box's loop while it runs and must be back at 0 afterwards.
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(guard.depth(), 0);
    EXPECT_EQ(answer, c.answer);
}

const QStringList OkOnly{QStringLiteral("OK")};
const QStringList OkCancel{QStringLiteral("OK"), QStringLiteral("キャンセル")};

// With a Cancel button, Escape and the close box both answer 2. With OK alone they answer 1, the
// same as pressing it. The names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxStyles,
    ::testing::Values(BoxCase{"critical", 16, QString(), QMessageBox::Critical, OkOnly, Close::Enter, 1},
                      BoxCase{"questionOk", 33, QString(), QMessageBox::Question, OkCancel, Close::Enter, 1},
                      BoxCase{"questionEscape", 33, QString(), QMessageBox::Question, OkCancel, Close::Escape, 2},
                      BoxCase{"questionCloseBox", 33, QString(), QMessageBox::Question, OkCancel, Close::CloseBox, 2},
                      BoxCase{"exclamationEscape", 48, QString(), QMessageBox::Warning, OkOnly, Close::Escape, 1},
                      BoxCase{"informationTitled", 64, QStringLiteral("本ﾌﾟﾛｸﾞﾗﾑについて"),
                              QMessageBox::Information, OkOnly, Close::CloseBox, 1}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// shown equals tip except for line breaks, where \r\n comes back as a single \n.
struct TipCase
{
    const char* name;
    QString tip;
    QString shown;
};

void PrintTo(const TipCase& c, std::ostream* os)
{
    *os << c.name;
}

class TrayToolTip : public ::testing::TestWithParam<TipCase>
{
};

// The tip is read as rich text by the tool tip; it must show the text as typed.
TEST_P(TrayToolTip, ShowsTheTextAsTyped)
{
    const TipCase& c = GetParam();
    const QString html = QtTray::toolTipFor(c.tip);
    // Even a plain tip must be recognised as rich text, or Qt would show its escapes literally,
    // such as &amp; for an ampersand.
    EXPECT_TRUE(Qt::mightBeRichText(html));
    QTextDocument doc;
    // HTML folds runs of spaces into one, so the spaces case passes only if the markup preserves
    // them.
    doc.setHtml(html);
    EXPECT_EQ(doc.toPlainText(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Tips, TrayToolTip,
    ::testing::Values(TipCase{"ampersand", QStringLiteral("Tom & Jerry"), QStringLiteral("Tom & Jerry")},
                      TipCase{"quotes", QStringLiteral("\"引用\" 'x'"), QStringLiteral("\"引用\" 'x'")},
                      TipCase{"markup", QStringLiteral("<b>太字</b>"), QStringLiteral("<b>太字</b>")},
                      TipCase{"spaces", QStringLiteral("a   b\u3000c"), QStringLiteral("a   b\u3000c")},
                      TipCase{"lineBreaks", QStringLiteral("一\r\n二\n三"), QStringLiteral("一\n二\n三")}),
    [](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.name); });

TEST(TrayToolTipEmpty, AnEmptyTipIsNoTip)
{
    // Qt shows no tool tip for an empty string, so no markup may be wrapped around nothing.
    EXPECT_TRUE(QtTray::toolTipFor(QString()).isEmpty());
}

} // namespace
