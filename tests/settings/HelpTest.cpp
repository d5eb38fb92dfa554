/*
 * Tests the help window, the about box and the reading of the help file. The window tests click
 * the real help button, which does not return until the window closes, so pressHelp queues its
 * checks to run while the window is open. Those tests put a help file into the fixture's folder or
 * leave it out and then compare the text shown. The HelpFile tests call the reader directly, with
 * a temporary folder each, to cover files that must be refused.
 */
#include "app/App.h"

#include "AppFixture.h"
#include "Fakes.h"
#include "core/Maker.h"
#include "palette/MainWindow.h"
#include "widgets/Twips.h"
#include "settings/About.h"
#include "settings/HelpTexts.h"
#include "settings/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class HelpTest : public AppFixture
{
protected:
    // Opening for writing truncates, so a second call replaces the first content. The file is
    // closed on return, before the window reads it.
    void writeHelp(const QByteArray& bytes)
    {
        QFile f(dir.filePath(QStringLiteral("Read_Me.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Searches by object name among the visible top-level windows; a window that exists but is
    // hidden counts as closed, giving null.
    static HelpWindow* openHelp()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("f_HELP") && w->isVisible()) {
                return qobject_cast<HelpWindow*>(w);
            }
        }
        return nullptr;
    }
    // Presses "?", runs `inside` on the open window, and leaves it with "Ｏ　Ｋ".
    void pressHelp(const std::function<void(HelpWindow*)>& inside)
    {
        bool ran = false;
        // Queued before the click because the click blocks in the window's own event loop, and the
        // timer fires there.
        QTimer::singleShot(0, [&] {
            HelpWindow* w = openHelp();
            // A failed assertion leaves only this lambda; ran then stays false and is reported
            // after the click.
            ASSERT_NE(w, nullptr);
            ran = true;
            inside(w);
            // The callback may have closed the window itself, as the close box test does.
            if (w->isVisible()) {
                w->Command1->click();
            }
        });
        app->F_main()->b_help()->click();
        EXPECT_TRUE(ran);
        EXPECT_EQ(openHelp(), nullptr);
    }
};

TEST_F(HelpTest, NoFileGivesTheTwelveLineFailureText)
{
    pressHelp([this](HelpWindow* w) {
        const QStringList lines = w->helpText().split(QStringLiteral("\r\n"));
        // Must hold before the lines are indexed.
        ASSERT_EQ(lines.size(), 12);
        EXPECT_EQ(lines[0], QStringLiteral("ヘルプ用のファイルが開けません。"));
        EXPECT_EQ(lines[1], QStringLiteral("ヘルプが表示出来ません。"));
        EXPECT_EQ(lines[2], QString());
        EXPECT_EQ(lines[4], QStringLiteral("・実行したフォルダにヘルプ用ファイル「Read_Me.Txt」が存在しない。"));
        EXPECT_EQ(lines[7], QStringLiteral("・自身で削除した。"));
        EXPECT_EQ(lines[8], QString());
        EXPECT_EQ(lines[9], QStringLiteral("最新版は作者のＨＰで入手出来ます。"));
        EXPECT_EQ(lines[10], maker::supportPage());
        EXPECT_EQ(lines[11], maker::mailAddress());
        // The stored text has CR LF ends, while the text widget gives back plain line feeds.
        EXPECT_EQ(w->Text1->toPlainText(), lines.join(QLatin1Char('\n')));
        EXPECT_EQ(fakes.guard.depth(), 1);
        EXPECT_TRUE(w->isModal());
    });
    EXPECT_TRUE(fakes.boxes.shown.empty());
}

TEST_F(HelpTest, AnEmptyFileGivesAnEmptyWindow)
{
    // An existing but empty file is not a failure: the window stays blank and the failure text is
    // not used.
    writeHelp(QByteArray());
    pressHelp([](HelpWindow* w) {
        EXPECT_EQ(w->helpText(), QString());
        EXPECT_EQ(w->Text1->toPlainText(), QString());
    });
}

TEST_F(HelpTest, ThreeLinesEachEndedByCrLfInEitherEncoding)
{
    // Both inputs must give this same text: the missing end after "third" is added in one, the
    // lone CR becomes CR LF in the other.
    const QString expected = QStringLiteral("一行目\r\n二行目\r\nthird\r\n");
    // CP932 with a last line without an end, and UTF-8 with a BOM and a lone CR.
    const QByteArray cp932 = QByteArray("\x88\xea\x8d\x73\x96\xda\r\n\x93\xf1\x8d\x73\x96\xda\r\nthird");
    const QByteArray utf8 = QByteArray("\xef\xbb\xbf") + QStringLiteral("一行目\r\n二行目\rthird\r\n").toUtf8();
    for (const QByteArray& bytes : {cp932, utf8}) {
        writeHelp(bytes);
        pressHelp([&](HelpWindow* w) {
            EXPECT_EQ(w->helpText(), expected);
            EXPECT_EQ(w->Text1->toPlainText(), QStringLiteral("一行目\n二行目\nthird\n"));
            EXPECT_TRUE(w->Text1->document()->toPlainText().startsWith(QStringLiteral("一行目")));
        });
    }
}

TEST_F(HelpTest, CaptionButtonAndTheSmallestSize)
{
    pressHelp([](HelpWindow* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("\u3000【Nurevo】\u3000ヘルプ"));
        EXPECT_EQ(w->Command1->text(), QStringLiteral("Ｏ　Ｋ"));
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        // 2000 × 2000 twips outer, the target's frame included, in whole pixels.
        w->resize(10, 10);
        QCoreApplication::processEvents();
        // The frame is added back to the client size. At 15 twips to the pixel, the 1880 twips
        // left inside a 2000 wide window need 126 pixels, giving 1890 + 120 = 2010, less than one
        // pixel above the minimum.
        const int outerW = twips::fromPx(w->width()) + 120;
        const int outerH = twips::fromPx(w->height()) + 435;
        EXPECT_GE(outerW, 2000);
        EXPECT_LT(outerW, 2000 + 15);
        EXPECT_GE(outerH, 2000);
        EXPECT_LT(outerH, 2000 + 15);
        EXPECT_EQ(w->Text1->geometry(), twips::rect(60, 60, outerW - 265, outerH - 1185));
        EXPECT_EQ(w->Command1->y(), twips::toPx(outerH - 960));

        // Chosen to divide evenly at 15 twips to the pixel: 8880 gives 592 and 6570 gives 438, so
        // no rounding blurs the comparisons.
        w->resize(twips::toPx(9000 - 120), twips::toPx(7005 - 435));
        QCoreApplication::processEvents();
        EXPECT_EQ(w->Text1->geometry(), twips::rect(60, 60, 9000 - 265, 7005 - 1185));
        EXPECT_EQ(w->Command1->y(), twips::toPx(7005 - 960));
        // The button is centred on the outer width, frame included.
        EXPECT_EQ(w->Command1->x() + w->Command1->width() / 2, twips::toPx(9000 / 2));
    });
}

TEST_F(HelpTest, TheCloseBoxEndsTheShowingToo)
{
    writeHelp(QByteArray("a\r\n"));
    pressHelp([](HelpWindow* w) { w->close(); });
    // A second showing proves that closing by the box left the button usable.
    pressHelp([](HelpWindow* w) { EXPECT_EQ(w->helpText(), QStringLiteral("a\r\n")); });
}

TEST_F(HelpTest, AboutBoxShowsTheVersionAndTheCurrentFolder)
{
    app->StartUp();
    // The reply is set before the menu entry is triggered, ready for when the box asks for it.
    fakes.boxes.answers = {MessageBoxes::Ok};
    app->mnuTray()->findChild<QAction*>(QStringLiteral("mnuVER"))->trigger();
    ASSERT_EQ(fakes.boxes.shown.size(), 1U);
    EXPECT_EQ(fakes.boxes.shown[0].style, 64);
    EXPECT_EQ(fakes.boxes.shown[0].title, QStringLiteral("Nurevoについて"));
    const QStringList lines = fakes.boxes.shown[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], QStringLiteral("【 Nurevo 】"));
    EXPECT_EQ(lines[3], QStringLiteral("アラーム時計付きクリップボード拡張ソフト"));
    EXPECT_EQ(lines[4], QStringLiteral("「短文＆顔文字」を貼付けて楽々入力"));
    EXPECT_EQ(lines[6], QStringLiteral("This program Version ：　0.04"));
    EXPECT_EQ(lines[9], QStringLiteral("設定読み込みフォルダ：") + QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(lines[12], QStringLiteral("最新版は作者のＨＰで入手出来ます。"));
    EXPECT_EQ(lines[13], QStringLiteral("　　　") + maker::supportPage());
    EXPECT_EQ(lines[14], QStringLiteral("　　　") + maker::mailAddress());
    // Together with the lines compared above, this accounts for all 15.
    for (int empty : {1, 2, 5, 7, 8, 10, 11}) {
        EXPECT_TRUE(lines[empty].isEmpty()) << empty;
    }
    EXPECT_EQ(app->session().state.answer.value(), QStringLiteral("1"));
}

TEST(HelpFile, AFolderOrAnUnreadableFileCannotBeRead)
{
    QTemporaryDir dir;
    EXPECT_FALSE(helptexts::readHelpFile(dir.path()).has_value());
    EXPECT_FALSE(helptexts::readHelpFile(dir.filePath(QStringLiteral("missing.txt"))).has_value());
    // A FIFO by the help file's name used to wait for a writer for ever.
    const QString fifo = dir.filePath(QStringLiteral("Read_Me.txt"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // check the file type would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(helptexts::readHelpFile(fifo).has_value());
}

// Another user's file, or their link, shows the failure text; the user's own link is read.
TEST(HelpFile, AnotherUsersFileOrLinkIsNotRead)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("help.txt"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("planted help\r\n");
    }
    const QString path = dir.filePath(QStringLiteral("Read_Me.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EQ(helptexts::readHelpFile(path), std::optional<QString>(QStringLiteral("planted help\r\n")));
    // Giving files away takes root; for other users the check of their own link above still
    // counts.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "planting another user's file needs root";
    }
    // lchown changes the link itself and leaves its target with the current user.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    EXPECT_FALSE(helptexts::readHelpFile(path).has_value()) << "another user's link";
    // The link is handed back first, so the next refusal can be due only to the target's owner.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 0, 0), 0);
    ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
    EXPECT_FALSE(helptexts::readHelpFile(path).has_value()) << "a link to another user's file";
    EXPECT_FALSE(helptexts::readHelpFile(target).has_value()) << "another user's file";
}

TEST(HelpFile, Utf8WithoutAByteOrderMarkIsRead)
{
    // What Linux editors write by default.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Read_Me.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("ヘルプ\r\n二行目").toUtf8());
    // Closed so that the buffered bytes are on disk before the reader opens the file.
    file.close();
    // The last line was written without an end, and the reader adds CR LF to it.
    EXPECT_EQ(helptexts::readHelpFile(file.fileName()), QStringLiteral("ヘルプ\r\n二行目\r\n"));
}

} // namespace
