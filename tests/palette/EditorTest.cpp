/*
 * Works the entry editor as a user would and checks the text handed back, EditOK, the focus and
 * the guard depth. ShowEditor blocks while its window is up, so the fixture queues a callback
 * beforehand that acts on the window from inside that showing. Other tests cover the resize rule
 * and the export: its default name, its encodings, and what happens on cancel or a failed write.
 * Each fixture test works in its own temporary folder, which lets the export tests prove that the
 * current directory is put back. The last test goes through a snippet button of the main window.
 */
#include "palette/EditorForm.h"

#include "Fakes.h"
#include "FileSizeCap.h"
#include "MouseEvents.h"
#include "palette/EditorLogic.h"
#include "palette/EntryEditor.h"
#include "palette/MainWindow.h"
#include "palette/PaletteControls.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStringEncoder>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A save dialog that may wander off to another folder, as a real one does.
class WanderingDialogs : public FileDialogs
{
public:
    // The path the dialog gives back. Empty stands for a cancelled dialog.
    QString answer;
    // Folder made current during the call. Empty leaves the current directory alone.
    QString wanderTo;
    QString askedDir, askedName, askedFilter;
    int calls = 0;

    QString saveFileName(QWidget*, const QString& dir, const QString& name, const QString& filter) override
    {
        ++calls;
        askedDir = dir;
        askedName = name;
        askedFilter = filter;
        if (!wanderTo.isEmpty()) {
            // Happens even when the answer is empty, so a caller has to restore the directory
            // after a cancel as well.
            QDir::setCurrent(wanderTo);
        }
        return answer;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
};

class EditorTest : public ::testing::Test
{
protected:
    // The fakes and the dialogs are built before the session that is given them, and so they also
    // outlive it.
    FakePlatform fakes;
    WanderingDialogs dialogs;
    Session s{Platform{fakes.clipboard, fakes.clock, fakes.boxes, fakes.tray, fakes.guard, fakes.sound, dialogs, fakes.instance}};
    // Declared before the editor that gets it as parent, so the editor is destroyed first.
    QWidget owner;
    EntryEditor editor{s.state, s.guard, s.clock, s.dialogs, s.ask, &owner};
    QTemporaryDir dir;
    // Read while the fixture is being constructed, before SetUp changes the current directory.
    QString oldDir = QDir::currentPath();

    void SetUp() override { QDir::setCurrent(dir.path()); }
    // Leaves the temporary folder before its destructor removes it. Some systems refuse to delete
    // a directory that is still current.
    void TearDown() override { QDir::setCurrent(oldDir); }

    // Shows the editor on `text`, runs `whileShown` inside the showing, and
    // gives what ShowEditor returned; `text` then holds what the caller gets.
    int depthWhileShown = -1;
    // Taken before whileShown acts, so it tells where the showing began and not where the test
    // moved the focus.
    QWidget* focusAtShow = nullptr;
    bool show(QString& text, const std::function<void(EditorForm&)>& whileShown)
    {
        // Queued before ShowEditor is called, because that call returns only when the showing has
        // ended. The timer fires in the event loop that runs meanwhile.
        QTimer::singleShot(0, [this, whileShown] {
            EditorForm* form = editor.form();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(form->isVisible());
            // As a user would, act once the window is active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            depthWhileShown = fakes.guard.depth();
            focusAtShow = form->focusWidget();
            whileShown(*form);
            // A callback that leaves the window open would make ShowEditor wait forever. The
            // failure is recorded and OK is clicked to let the test run finish.
            if (form && form->isVisible()) {
                ADD_FAILURE() << "the showing did not end";
                form->b_OK->click();
            }
        });
        return editor.ShowEditor(text);
    }
};

TEST_F(EditorTest, DesignedControlsAndCaptions)
{
    // Creates the form without showing it, so the designed values are read before any showing can
    // change them.
    EditorForm* f = editor.ensureForm();
    EXPECT_EQ(f->objectName(), QStringLiteral("EDIT_form"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("内容変更"));
    EXPECT_EQ(f->size(), QSize(480, 105));
    EXPECT_EQ(f->pos(), QPoint(32, 224));
    EXPECT_EQ(f->Label1->text(), QStringLiteral("登録内容を変更します。　変更が終わったらOＫを押してね。"));
    EXPECT_EQ(f->b_OK->text(), QStringLiteral("O　K"));
    EXPECT_EQ(f->b_ESC->text(), QStringLiteral("やめた！"));
    EXPECT_EQ(f->b_Chg_NameSAVE->text(), QStringLiteral("別名で保存 >>"));
    // No button may be a default one, or Enter could press it instead of being left to the text
    // box.
    for (QPushButton* b : {f->b_OK, f->b_ESC, f->b_Chg_NameSAVE}) {
        EXPECT_FALSE(b->autoDefault());
        EXPECT_FALSE(b->isDefault());
    }
    EXPECT_EQ(f->Text1->font().families().value(0), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(f->Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(f->Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(f->Label1->geometry(), QRect(16, 8, 305, 17));
    // Laid out by the resize rule at the designed size, which is also the minimum.
    EXPECT_EQ(f->Text1->geometry(), QRect(8, 28, 357, 72));
    EXPECT_EQ(f->b_OK->geometry(), QRect(381, 8, 89, 25));
    EXPECT_EQ(f->b_ESC->geometry(), QRect(381, 36, 89, 25));
    EXPECT_EQ(f->b_Chg_NameSAVE->geometry(), QRect(381, 76, 89, 21));
}

// OK returns true, sets EditOK and replaces the caller's text. The guard is entered once for the
// showing and left again afterwards. The form is only hidden, which is how the next showing can
// find the focus still on OK.
TEST_F(EditorTest, OkHandsBackTheEditedTextAndKeepsTheFocusOnOk)
{
    // This text has no line end of its own to follow, so the typed Enter comes back as CR LF.
    QString text = QStringLiteral("古い");
    const bool ok = show(text, [](EditorForm& f) {
        f.Text1->selectAll();
        QTest::keyClicks(f.Text1, QStringLiteral("new"));
        QTest::keyClick(f.Text1, Qt::Key_Return);
        QTest::keyClicks(f.Text1, QStringLiteral("line"));
        f.b_OK->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(s.state.EditOK);
    // Enter is a new line; a typed line break is CR LF.
    EXPECT_EQ(text, QStringLiteral("new\r\nline"));
    EXPECT_EQ(depthWhileShown, 1);
    EXPECT_EQ(fakes.guard.depth(), 0);
    EXPECT_EQ(focusAtShow, editor.form()->Text1);
    EXPECT_FALSE(editor.form()->isVisible());

    // The next showing starts where the last one ended: on OK.
    QString again = QStringLiteral("x");
    show(again, [](EditorForm& f) { f.b_ESC->click(); });
    EXPECT_EQ(focusAtShow, editor.form()->b_OK);
}

// A plain text box turns every line end into LF, and gives a no-break space back as an ordinary
// one. Returning the box's content would therefore alter this text even though nobody touched it,
// so an unedited text has to come back as the original.
TEST_F(EditorTest, UntouchedTextComesBackExactly)
{
    const QString original = QStringLiteral("lone\nlf\rcr\r\ncrlf\u00a0nbsp\u2028ls");
    QString text = original;
    EXPECT_TRUE(show(text, [](EditorForm& f) { f.b_OK->click(); }));
    EXPECT_EQ(text, original);

    // An edited text keeps the line end it came with.
    QString lf = QStringLiteral("a\nb");
    // The text came with LF, so the Enter typed at its end is LF too: "a\nb" becomes "a\nb\nc".
    show(lf, [](EditorForm& f) {
        f.Text1->moveCursor(QTextCursor::End);
        QTest::keyClick(f.Text1, Qt::Key_Return);
        QTest::keyClicks(f.Text1, QStringLiteral("c"));
        f.b_OK->click();
    });
    EXPECT_EQ(lf, QStringLiteral("a\nb\nc"));
}

// An empty text is a valid result. Only the return value tells it apart from a cancel.
TEST_F(EditorTest, OkWithAnEmptyTextGivesTheEmptyText)
{
    QString text = QStringLiteral("something");
    EXPECT_TRUE(show(text, [](EditorForm& f) {
        f.Text1->clear();
        f.b_OK->click();
    }));
    EXPECT_EQ(text, QString());
}

TEST_F(EditorTest, YametaCancelsAndPutsTheFocusInTheTextBox)
{
    QString text = QStringLiteral("stored");
    const bool ok = show(text, [](EditorForm& f) {
        QTest::keyClicks(f.Text1, QStringLiteral("changed"));
        // click() does not move the focus by itself. Without this line the focus would still be in
        // Text1 from the typing, and the check below would prove nothing.
        f.b_ESC->setFocus();
        f.b_ESC->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(s.state.EditOK);
    EXPECT_EQ(text, QStringLiteral("stored"));
    EXPECT_EQ(editor.form()->focusWidget(), editor.form()->Text1)
        << editor.form()->focusWidget()->metaObject()->className() << " "
        << editor.form()->focusWidget()->objectName().toStdString();
}

TEST_F(EditorTest, RightPressOnTheBackgroundCancelsButNotOnLabelOrText)
{
    QString text = QStringLiteral("stored");
    bool stillShownAfterLabelAndText = false;
    const bool ok = show(text, [&](EditorForm& f) {
        QTest::keyClicks(f.Text1, QStringLiteral("changed"));
        mouse::press(f.Label1, Qt::RightButton);
        mouse::press(f.Text1->viewport(), Qt::RightButton);
        stillShownAfterLabelAndText = f.isVisible();
        // The point lies left of the text box, which starts at x 8, and just below it, as it ends
        // at y 99. The press therefore lands on the form itself.
        mouse::press(&f, Qt::RightButton, {}, QPoint(5, 100));
    });
    EXPECT_TRUE(stillShownAfterLabelAndText);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, QStringLiteral("stored"));
}

TEST_F(EditorTest, EscDoesNothing)
{
    QString text = QStringLiteral("stored");
    bool shownAfterEsc = false;
    show(text, [&](EditorForm& f) {
        // Sent to the window and to the text box, since either could act on the key. The showing
        // has to be ended by the button afterwards.
        QTest::keyClick(&f, Qt::Key_Escape);
        QTest::keyClick(f.Text1, Qt::Key_Escape);
        shownAfterEsc = f.isVisible();
        f.b_ESC->click();
    });
    EXPECT_TRUE(shownAfterEsc);
}

// OK hides the form, which keeps its size, place and focus for the next showing. The close box
// cancels and also drops the form, so the showing after it gets a new one with the designed
// geometry and the focus in the text box.
TEST_F(EditorTest, CloseBoxCancelsAndTheNextUseStartsFromTheDesign)
{
    QString first = QStringLiteral("first");
    EXPECT_TRUE(show(first, [](EditorForm& f) {
        QTest::keyClicks(f.Text1, QStringLiteral("+"));
        f.b_OK->click();
    }));
    // Done while the form is hidden, to show that the next showing does not put the designed
    // geometry back.
    editor.form()->resize(700, 300);
    editor.form()->move(100, 100);

    QString second = QStringLiteral("second");
    QRect kept;
    EXPECT_FALSE(show(second, [&](EditorForm& f) {
        kept = QRect(f.pos(), f.size());
        QTest::keyClicks(f.Text1, QStringLiteral("changed"));
        f.close();
    }));
    // Hidden between showings, it kept the size and place it was given.
    EXPECT_EQ(kept, QRect(100, 100, 700, 300));
    EXPECT_FALSE(s.state.EditOK);
    EXPECT_EQ(second, QStringLiteral("second"));
    // The form is gone after the close, so a pointer to it must not be kept across showings.
    EXPECT_EQ(editor.form(), nullptr);

    QString third = QStringLiteral("third");
    QRect geometry;
    show(third, [&](EditorForm& f) {
        geometry = QRect(f.pos(), f.size());
        f.b_OK->click();
    });
    EXPECT_EQ(geometry, QRect(QPoint(32, 224), QSize(480, 105)));
    EXPECT_EQ(focusAtShow, editor.form()->Text1);
}

struct EditorSize
{
    const char* name;
    // The size requested from the form, and below it the size the form must end up with once the
    // minimum is applied.
    QSize asked;
    QSize settled;
    QRect text1;
    int buttonsLeft;
};

void PrintTo(const EditorSize& e, std::ostream* os)
{
    *os << e.name;
}

class EditorResize : public EditorTest, public ::testing::WithParamInterface<EditorSize>
{
};

// The text box keeps fixed margins and the buttons keep their distance from the right edge. At 800
// by 300 the box is 800 - 123 = 677 wide and 300 - 33 = 267 high, and the buttons start at 800 -
// 99 = 701. At 480 by 105 the same sums give 357, 72 and 381.
TEST_P(EditorResize, SnapsToTheMinimumAndStretchesTheTextBox)
{
    const EditorSize& e = GetParam();
    EditorForm* f = editor.ensureForm();
    // Qt holds back resize events for a hidden widget, so the form must be visible for the layout
    // to follow at once.
    f->show();
    f->resize(e.asked);
    EXPECT_EQ(f->size(), e.settled);
    EXPECT_EQ(f->Text1->geometry(), e.text1);
    EXPECT_EQ(f->b_OK->x(), e.buttonsLeft);
    EXPECT_EQ(f->b_ESC->x(), e.buttonsLeft);
    EXPECT_EQ(f->b_Chg_NameSAVE->x(), e.buttonsLeft);
    EXPECT_EQ(f->Label1->pos(), QPoint(16, 8));
    f->hide();
}

INSTANTIATE_TEST_SUITE_P(Editor, EditorResize,
                         ::testing::Values(EditorSize{"belowMinimum", {200, 50}, {480, 105}, {8, 28, 357, 72}, 381},
                                           EditorSize{"larger", {800, 300}, {800, 300}, {8, 28, 677, 267}, 701}),
                         [](const ::testing::TestParamInfo<EditorSize>& info) { return std::string(info.param.name); });

// Each part of the name is padded with zeros and the hours run to 24: five past nine gives 0905,
// five past three in the afternoon gives 1505.
TEST(EditorExport, DefaultNameFromTheLocalDateAndTime)
{
    EXPECT_EQ(editor::exportName(QDateTime(QDate(1998, 11, 14), QTime(9, 5, 7))),
              QStringLiteral("(19981114_090507).txt"));
    EXPECT_EQ(editor::exportName(QDateTime(QDate(1998, 11, 14), QTime(15, 5, 7))),
              QStringLiteral("(19981114_150507).txt"));
}

// The export writes what is in the box now, not the stored text, and adds a closing CR LF. The
// name is used as answered, with no extension appended. Exporting neither ends the showing nor
// accepts the edit, so the cancel afterwards still leaves "stored".
TEST_F(EditorTest, ExportWritesThePresentTextWithCrLfUnderANameWithoutExtension)
{
    QTemporaryDir elsewhere;
    dialogs.answer = elsewhere.filePath(QStringLiteral("memo"));
    dialogs.wanderTo = elsewhere.path();
    fakes.clock.current = QDateTime(QDate(1998, 11, 14), QTime(15, 5, 7));
    QString text = QStringLiteral("stored");
    bool shownAfterExport = false;
    const bool ok = show(text, [&](EditorForm& f) {
        f.Text1->setPlainText(QStringLiteral("日本語"));
        f.b_Chg_NameSAVE->click();
        shownAfterExport = f.isVisible();
        f.b_ESC->click();
    });
    EXPECT_TRUE(shownAfterExport);
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, QStringLiteral("stored"));
    EXPECT_EQ(dialogs.askedName, QStringLiteral("(19981114_150507).txt"));
    EXPECT_EQ(dialogs.askedFilter, QStringLiteral("Text (*.txt)"));
    EXPECT_EQ(dialogs.askedDir, dir.path());
    // The dialog moved to the other folder, so this holds only if the export put the directory
    // back.
    EXPECT_EQ(QDir::currentPath(), dir.path());
    QFile written(dialogs.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray(QStringEncoder("windows-31j").encode(QStringLiteral("日本語\r\n"))));
    EXPECT_FALSE(QFile::exists(dialogs.answer + QStringLiteral(".txt")));
    EXPECT_TRUE(fakes.boxes.shown.empty());
}

TEST_F(EditorTest, ExportOfATextCp932CannotHoldIsUtf8WithBom)
{
    dialogs.answer = dir.filePath(QStringLiteral("emoji.txt"));
    editor::exportText(s.clock, s.dialogs, s.ask, nullptr, QStringLiteral("😀"));
    QFile written(dialogs.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The BOM comes first, then the four UTF-8 bytes of the emoji, then the same closing CR LF as
    // in the other encoding.
    EXPECT_EQ(written.readAll(), QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\r\n"));
}

// An empty answer ends the export quietly: no file and no message box, but the directory the
// dialog changed is still restored.
TEST_F(EditorTest, CancelWritesNothingAndShowsNothing)
{
    QTemporaryDir elsewhere;
    dialogs.answer = QString();
    dialogs.wanderTo = elsewhere.path();
    editor::exportText(s.clock, s.dialogs, s.ask, nullptr, QStringLiteral("text"));
    EXPECT_EQ(dialogs.calls, 1);
    EXPECT_TRUE(fakes.boxes.shown.empty());
    EXPECT_EQ(QDir::currentPath(), dir.path());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(EditorTest, WriteFailureShowsTheMessageOnceAndRestoresTheDirectory)
{
    QTemporaryDir elsewhere;
    // The folders in this path do not exist, so the file cannot be created.
    dialogs.answer = elsewhere.filePath(QStringLiteral("no/such/folder/x.txt"));
    dialogs.wanderTo = elsewhere.path();
    fakes.boxes.answers = {MessageBoxes::Ok};
    editor::exportText(s.clock, s.dialogs, s.ask, nullptr, QStringLiteral("text"));
    ASSERT_EQ(fakes.boxes.shown.size(), 1u);
    EXPECT_EQ(fakes.boxes.shown[0].text, QStringLiteral("何らかのエラーで保存に失敗しました（泣）ごめんね．．．"));
    EXPECT_EQ(fakes.boxes.shown[0].style, 16);
    EXPECT_EQ(fakes.boxes.shown[0].title, QString());
    // The answer to the box ends up in the session state as text.
    EXPECT_EQ(s.state.answer.value(), QStringLiteral("1"));
    EXPECT_EQ(QDir::currentPath(), dir.path());
}

// A device that takes a few bytes and then fails.
class FailDevice : public QIODevice
{
public:
    // Opens itself, so it can be handed to writeExport as it is. room is the number of bytes
    // accepted before writes begin to fail.
    explicit FailDevice(qint64 room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        if (m_room <= 0) {
            return -1;
        }
        // Takes what still fits and reports that smaller count. With room for 3, a longer write
        // returns 3, and the next one returns -1.
        const qint64 n = qMin(len, m_room);
        m_room -= n;
        return n;
    }

private:
    qint64 m_room;
};

TEST(EditorExport, AShortWriteIsAFailure)
{
    // The first write returns a positive count although most of the text is missing. The export
    // must compare the count with the length and not merely look for -1.
    FailDevice device(3);
    EXPECT_FALSE(editor::writeExport(device, QStringLiteral("long enough")));
}

// The 5000 characters go over the 4096-byte limit, so the write fails partway. The old memo must
// survive unchanged, so the target may not be emptied before the new content is complete.
TEST_F(EditorTest, AnExportCutByAFileSizeLimitIsReportedAndKeepsTheOldFile)
{
    dialogs.answer = dir.filePath(QStringLiteral("memo.txt"));
    {
        // The inner block closes the file, so the old content is on disk before the export starts.
        QFile old(dialogs.answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old memo\r\n");
    }
    fakes.boxes.answers = {MessageBoxes::Ok};
    {
        // Scoped to the export alone, so the limit does not cover the checks that follow.
        FileSizeCap cap(4096);
        editor::exportText(s.clock, s.dialogs, s.ask, nullptr, QString(5000, QLatin1Char('x')));
    }
    ASSERT_EQ(fakes.boxes.shown.size(), 1u);
    EXPECT_EQ(fakes.boxes.shown.front().text, QString::fromUtf16(editor::SaveFailedMessage));
    QFile written(dialogs.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("old memo\r\n"));
}

// Follows a Shift click on a palette button through the real editor and back into the stored
// snippet. A cancel keeps "old", while OK stores the new text and updates the button, whose
// caption shows its first 8 characters, "old and ". The clipboard is not written either way.
TEST_F(EditorTest, ShiftLeftOnASnippetThroughTheRealEditor)
{
    MainWindow window;
    FakeServices services;
    auto* controls = new PaletteControls(paletteModels(s), s.guard, s.tray, window, *newEntryEditor(s, &window), services);
    s.state.SetNo = 1;
    s.state.ButtonText.set(4, QStringLiteral("old"));
    controls->RefreshButtons();

    auto edit = [&](const std::function<void(EditorForm&)>& action) {
        // Must be queued before the click below, which does not return until the editor has
        // closed. The form is found as the active modal widget, because this test keeps no handle
        // to the editor.
        QTimer::singleShot(0, [&s = s, action] {
            auto* f = qobject_cast<EditorForm*>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->Text1->toPlainText(), s.state.ButtonText[4]);
            action(*f);
        });
        mouse::click(window.command(4), Qt::LeftButton, Qt::ShiftModifier);
    };
    edit([](EditorForm& f) {
        QTest::keyClicks(f.Text1, QStringLiteral("-x"));
        f.b_ESC->click();
    });
    EXPECT_EQ(s.state.ButtonText[4], QStringLiteral("old"));
    edit([](EditorForm& f) {
        // Moves to the end first, so the typing extends "old" instead of landing in front of it.
        f.Text1->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.Text1, QStringLiteral(" and new text"));
        f.b_OK->click();
    });
    EXPECT_EQ(s.state.ButtonText[4], QStringLiteral("old and new text"));
    EXPECT_EQ(window.command(4)->text(), QStringLiteral("old and "));
    EXPECT_EQ(fakes.clipboard.writes, 0);
}

} // namespace
