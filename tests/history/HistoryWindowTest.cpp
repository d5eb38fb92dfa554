/*
 * Drives a real history window with simulated mouse and key events and checks the outcome on both
 * sides: the entries, selection and clipboard held by the session, and the rows, label and fields
 * shown by the widgets. Each test gets a new session, a HistoryOps on top of it and a window on
 * top of both. Most then fill the list, send input to the list, a button or the search field, and
 * compare. Message boxes and the editor are replaced by fakes whose answers are set before the
 * input is sent. Menus and dialogs that block are handled from a timer, and searches that run
 * beside the window are waited for until none is pending.
 */
#include "history/HistoryModel.h"
#include "history/HistorySearch.h"
#include "history/HistoryWindow.h"

#include "history/HistoryOps.h"

#include "Fakes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each test, and again for each row of a _data() function. No test builds on what an earlier
// one left behind.
class HistoryWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeSession> m_f;
    // A plain member, so it outlives the single tests, unlike the three pointers around it that
    // are rebuilt for each one.
    FakeServices m_services;
    std::unique_ptr<HistoryOps> m_ops;
    std::unique_ptr<HistoryWindow> m_window;

    Session& session() { return m_f->session; }

    // Appends in the given order, so entries[0] is the top of the list. Clipboard, last clip and
    // the now/ago pair are set to agree with the first two entries, as if they had been copied.
    // With fewer than two entries, value() gives an empty string for what is missing. The
    // selection is not set here.
    void fill(const QStringList& entries)
    {
        for (const QString& e : entries) {
            session().history.append(e);
        }
        m_f->fakes.clipboard.text = entries.value(0);
        session().state.LastClip = entries.value(0);
        session().nowAgo.setNow(entries.value(0));
        session().nowAgo.setAgo(entries.value(1));
    }

    // Takes a row as shown, which during a search differs from the entry's place in the history.
    // The point is in viewport coordinates, so the events have to be sent to List1->viewport(),
    // not to List1.
    QPoint rowCenter(int row) const
    {
        return m_window->List1->visualRect(m_window->List1->model()->index(row, 0)).center();
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<FakeSession>();
        m_services.log.clear();
        // An editor set by an earlier test captures that test's local variables by reference; left
        // in place, it would write to variables that no longer exist.
        m_services.editor = nullptr;
        Session& s = session();
        // HistoryOps is built from parts of the session and the window from HistoryOps, so the
        // order of these steps is fixed.
        m_ops = std::make_unique<HistoryOps>(s.history, s.nowAgo, s.state, s.state, s.clipboard, s.trayTip, s.ask,
                                             m_services);
        m_window = std::make_unique<HistoryWindow>(s.history, s.guard, *m_ops);
    }

    void cleanup()
    {
        // The reverse of init(): the window goes before the ops it was given, and the session,
        // whose parts both were built from, goes last.
        m_window.reset();
        m_ops.reset();
        m_f.reset();
    }

    void controlsAndCaptions()
    {
        HistoryWindow& w = *m_window;
        QCOMPARE(w.objectName(), QStringLiteral("f_ITIRAN"));
        QCOMPARE(w.windowTitle(), QStringLiteral("履歴一覧"));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
        // Twips at 15 to the pixel: 1095 / 15 = 73 and 3015 / 15 = 201.
        QCOMPARE(w.pos(), QPoint(1095 / 15, 3015 / 15));

        const struct
        {
            const char* name;
            QString caption;
            bool isDefault;
        } buttons[] = {{"Command2", QStringLiteral("編集"), true},
                       {"Command3", QStringLiteral("削除"), false},
                       {"Command1", QStringLiteral("閉じる"), false}};
        for (const auto& b : buttons) {
            auto* button = w.findChild<QPushButton*>(QString::fromLatin1(b.name));
            QVERIFY2(button, b.name);
            QCOMPARE(button->text(), b.caption);
            QCOMPARE(button->isDefault(), b.isDefault);
            // A button with autoDefault becomes the one Enter presses while it has the focus. Of
            // the three, just Command2 may have it, so Enter cannot turn into a delete or a close.
            QVERIFY(!button->autoDefault() || b.isDefault);
        }
        QCOMPARE(w.Command1->font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(w.Command1->font().pointSizeF(), 8.25);
        QVERIFY(w.findChild<QListView*>(QStringLiteral("List1")));
        auto* status = w.findChild<QLabel*>(QStringLiteral("Label1"));
        QVERIFY(status);
        // By default a QLabel guesses the format from its text; plain text keeps anything that
        // looks like markup as it is.
        QCOMPARE(status->textFormat(), Qt::PlainText);

        QMenu* menu = w.findChild<QMenu*>(QStringLiteral("mnuLIST_BOX"));
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("一覧リストのﾒﾆｭｰ"));
        QStringList seen;
        for (QAction* a : menu->actions()) {
            // Each action becomes "name=caption", a separator "name=-", so one comparison covers
            // names, captions and order together.
            seen << a->objectName() + QLatin1Char('=') + (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("mnuCLOSE=閉じる($Q)"), QStringLiteral("mnuBlank2=-"),
                                    QStringLiteral("mnuDEL=削除($D)"), QStringLiteral("mnuALL_Del=全て削除(&Z)"),
                                    QStringLiteral("mnuBlank1=-"), QStringLiteral("mnuEDIT=編集(&E)"),
                                    QStringLiteral("mnuTOUROKU=ボタンに登録…")}));
    }

    void resizeKeepsTheMinimumAndTheLabelBelowTheList()
    {
        HistoryWindow& w = *m_window;
        // Outer 2040 x 1425 twips less the target's frame.
        QCOMPARE(w.minimumSize(), QSize((2040 - 120) / 15, (1425 - 435) / 15));
        w.show();
        w.resize(10, 10);
        // The window system may apply a size later than resize() returns, hence the waiting form
        // of the checks here and below.
        QTRY_VERIFY(w.width() >= w.minimumWidth() && w.height() >= w.minimumHeight());

        for (const QSize size : {QSize(300, 400), w.minimumSize(), QSize(130, 238)}) {
            w.resize(size);
            QTRY_COMPARE(w.size(), size);
            QCOMPARE(w.List1->width(), size.width());
            // Measured from the height the list really has, not from the one asked for: the label
            // has to follow 2 pixels below it and still end inside the window, down to the minimum
            // of 128 x 66.
            QCOMPARE(w.Label1->y(), w.List1->y() + w.List1->height() + 2);
            QVERIFY(w.Label1->geometry().bottom() < size.height());
        }
    }

    void shiftPressOnDeleteAsksAndItsClickDeletesNothing_data()
    {
        // The test runs once per row. Cancel has to leave both entries; OK empties the list.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("cancel") << int(MessageBoxes::Cancel) << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("ok") << int(MessageBoxes::Ok) << QStringList{};
    }

    void shiftPressOnDeleteAsksAndItsClickDeletesNothing()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, after);
        fill({QStringLiteral("a"), QStringLiteral("b")});
        session().history.setSelected(1);
        m_f->fakes.boxes.answers = {answer};
        // One shifted click is a press and a release. The press asks; the release completes a
        // click that without Shift would delete entry 1. After Cancel, a list of just "a" would
        // show that this click had deleted as well.
        QTest::mouseClick(m_window->Command3, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(m_f->fakes.boxes.shown.size(), size_t(1));
        QCOMPARE(compacttext::toStrings(session().history.items()), after);
        // The answer is kept as text, so the number is compared in its string form.
        QCOMPARE(session().state.answer.value(), QString::number(answer));
    }

    void clickOnDeleteDeletesTheSelectedEntry()
    {
        fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        session().history.setSelected(1);
        QTest::mouseClick(m_window->Command3, Qt::LeftButton);
        QCOMPARE(compacttext::toStrings(session().history.items()), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        // Without Shift the entry goes at once, with no question asked.
        QCOMPARE(m_f->fakes.boxes.shown.size(), size_t(0));
    }

    void closeBoxAndEscOnlyHide()
    {
        fill({QStringLiteral("a"), QStringLiteral("b")});
        // Turns null when the window is destroyed, which lets the check after close() tell a
        // hidden window from a deleted one.
        QPointer<HistoryWindow> w = m_window.get();
        m_ops->ToggleHistory();
        QVERIFY(w->isVisible());
        QVERIFY(session().state.ItiranShown);

        // close() returns false when the close event is ignored; the window hides itself instead,
        // and ItiranShown has to follow so that the next toggle shows it again.
        QVERIFY(!w->close());
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        QVERIFY(!session().state.ItiranShown);
        QCOMPARE(session().history.count(), 2);

        m_ops->ToggleHistory();
        QVERIFY(w->isVisible());
        // Sent to the list, where the focus usually is, so the key has to take effect from there
        // and not just on the window.
        QTest::keyClick(w->List1, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QVERIFY(!session().state.ItiranShown);
    }

    void enterInTheListEditsTheSelectedEntry()
    {
        fill({QStringLiteral("a"), QStringLiteral("b")});
        QStringList shown;
        m_services.editor = [&shown](QString& text) {
            shown << text;
            // Returning false leaves the entry as it was; the test needs no more than the text the
            // editor was handed.
            return false;
        };
        m_ops->ToggleHistory();
        session().history.setSelected(1);
        m_window->List1->setFocus();
        QTest::keyClick(m_window->List1, Qt::Key_Return);
        QCOMPARE(shown, QStringList{QStringLiteral("b")});
        QVERIFY(m_window->isVisible());
    }

    void toggleSelectsTheTopAndShowsTheStatus()
    {
        fill({QStringLiteral("0123456789\r\n"), QStringLiteral("b")});
        // Selects entry 1 first, so the 0 checked below can come from the toggle alone.
        session().history.setSelected(1);
        m_ops->ToggleHistory();
        // Ten digits plus \r and \n make 12: the count is of the entry's own characters, not of
        // the line shown. Entries are counted from 0.
        QCOMPARE(m_window->Label1->text(), QStringLiteral("12文字：0番目選択"));
        QCOMPARE(m_window->List1->selectionModel()->selectedRows().value(0).row(), 0);
    }

    void listShowsOneLinePerEntryAndMirrorsTheSelection()
    {
        fill({QStringLiteral("一行目\r\n二行目"), QStringLiteral("b"), QStringLiteral("c")});
        // The two characters \r\n show as the single sign ⏎, which keeps every entry on one row.
        QCOMPARE(m_window->List1->model()->data(m_window->List1->model()->index(0, 0)).toString(),
                 QStringLiteral("一行目⏎二行目"));
        m_window->show();
        QTest::mouseClick(m_window->List1->viewport(), Qt::LeftButton, Qt::NoModifier, rowCenter(2));
        QCOMPARE(session().history.selected(), 2);
        QCOMPARE(m_window->Label1->text(), QStringLiteral("1文字：2番目選択"));
        // The other direction: a selection set in the history has to move the one in the view,
        // with no input to the window.
        session().history.setSelected(1);
        QCOMPARE(m_window->List1->selectionModel()->selectedRows().value(0).row(), 1);
    }

    void doubleClickPutsTheEntryOnTop()
    {
        fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        m_window->show();
        // What a double-click delivers: a click, then a double-click press and its release.
        QWidget* viewport = m_window->List1->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(2));
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(2));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(2));
        // The entry is moved, not copied: a, b, c becomes c, a, b, still three entries, and the
        // selection follows it from 2 to 0.
        QCOMPARE(compacttext::toStrings(session().history.items()), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(m_f->fakes.clipboard.text, QStringLiteral("c"));
        QCOMPARE(session().history.selected(), 0);
    }

    void otherButtonsDoubleClickedArePressesNotToClipboard_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("menus");
        QTest::newRow("middle") << Qt::MiddleButton << 0;
        // The right button goes down twice, once in the click and once in the double-click, and
        // each press opens a menu.
        QTest::newRow("right") << Qt::RightButton << 2;
    }

    void otherButtonsDoubleClickedArePressesNotToClipboard()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, menus);
        fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        m_window->show();
        int opened = 0;
        // An open menu runs its own event loop inside the press, so the call that sent the press
        // does not return until the menu closes. The timer fires within that loop and closes it;
        // without it the test would hang.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++opened;
                popup->close();
            }
        });
        poll.start();
        QWidget* viewport = m_window->List1->viewport();
        // A left click first selects entry 2, which the label at the end still has to show.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(2));
        QTest::mouseClick(viewport, button, Qt::NoModifier, rowCenter(2));
        QTest::mouseDClick(viewport, button, Qt::NoModifier, rowCenter(2));
        QTest::mouseRelease(viewport, button, Qt::NoModifier, rowCenter(2));
        QCOMPARE(compacttext::toStrings(session().history.items()), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        // No write at all, which is stricter than comparing the clipboard's text: writing the same
        // text again would fail too.
        QCOMPARE(m_f->fakes.clipboard.writes, 0);
        QCOMPARE(opened, menus);
        QCOMPARE(m_window->Label1->text(), QStringLiteral("1文字：2番目選択"));
    }

    void shiftPressOnTheListEditsThePressedEntry()
    {
        fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QStringList shown;
        m_services.editor = [&shown](QString& text) {
            shown << text;
            text = QStringLiteral("C");
            return true;
        };
        m_window->show();
        // Nothing was selected beforehand, so the press itself has to select row 2 before the
        // editor gets its text. As the editor returns true, "C" replaces "c" in its place.
        QTest::mouseClick(m_window->List1->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCenter(2));
        QCOMPARE(shown, QStringList{QStringLiteral("c")});
        QCOMPARE(compacttext::toStrings(session().history.items()), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("C")}));
        QCOMPARE(m_window->Label1->text(), QStringLiteral("1文字：2番目選択"));
    }

    void rightPressOpensTheMenuOverTheList()
    {
        fill({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        m_window->show();
        QString opened;
        int depth = -1;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened = popup->objectName();
                // Read while the menu is open: the guard has to be held for as long as it is up.
                depth = session().guard.depth();
                auto* menu = qobject_cast<QMenu*>(popup);
                QAction* del = menu ? menu->findChild<QAction*>(QStringLiteral("mnuDEL")) : nullptr;
                popup->close();
                if (del) {
                    // Triggered before the press returns, as when the user picks the item. It
                    // deletes "b", which shows that the right press selected the row under the
                    // pointer.
                    del->trigger();
                }
            }
        });
        poll.start();
        // A press with no release; the checks can follow directly because the press returns after
        // the menu has closed.
        QTest::mousePress(m_window->List1->viewport(), Qt::RightButton, Qt::NoModifier, rowCenter(1));
        QCOMPARE(opened, QStringLiteral("mnuLIST_BOX"));
        QCOMPARE(depth, 1);
        QCOMPARE(compacttext::toStrings(session().history.items()), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    }

    void typingSearchesAndEveryCommandActsOnTheShownEntry()
    {
        fill({QStringLiteral("Apple pie"), QStringLiteral("banana"), QStringLiteral("ＡＰＰＬＥ juice"),
              QStringLiteral("cherry")});
        m_window->show();
        QLineEdit* field = m_window->txt_KENSAKU();
        QVERIFY(field->isHidden());
        // A character typed on the list opens the field with it; the rest goes on there.
        QTest::keyClick(m_window->List1, 'a');
        QVERIFY(field->isVisible());
        QTest::keyClicks(field, QStringLiteral("pp"));
        QCOMPARE(field->text(), QStringLiteral("app"));
        QAbstractItemModel* rows = m_window->List1->model();
        // "app" is found in entries 0 and 2, the full-width letters matching as well, so row 0 is
        // entry 0 and row 1 is entry 2.
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->index(1, 0).data().toString(), QStringLiteral("ＡＰＰＬＥ juice"));
        // The list sits below the field, and the status label still below the list.
        QVERIFY(m_window->List1->y() >= field->geometry().bottom());
        QVERIFY(m_window->Label1->y() > m_window->List1->geometry().bottom());

        // The second row shown is entry 2: a double-click moves entry 2 to the top.
        QWidget* viewport = m_window->List1->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(1));
        // Five full-width letters, a space and five more letters make 11 characters, and the
        // number is the entry's place, 2, not the row, 1.
        QCOMPARE(m_window->Label1->text(), QStringLiteral("11文字：2番目選択"));
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(1));
        QCOMPARE(compacttext::toStrings(session().history.items()), (QStringList{QStringLiteral("ＡＰＰＬＥ juice"), QStringLiteral("Apple pie"),
                                                         QStringLiteral("banana"), QStringLiteral("cherry")}));
        QCOMPARE(m_f->fakes.clipboard.text, QStringLiteral("ＡＰＰＬＥ juice"));
        // The search stays on after the move; its hits are now entries 0 and 1.
        QCOMPARE(rows->rowCount(), 2);

        // Deleting the second row shown deletes entry 1; the selection stays on an entry shown.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, rowCenter(1));
        QCOMPARE(session().history.selected(), 1);
        m_window->Command3->click();
        QCOMPARE(compacttext::toStrings(session().history.items()), (QStringList{QStringLiteral("ＡＰＰＬＥ juice"), QStringLiteral("banana"),
                                                         QStringLiteral("cherry")}));
        // "banana" has moved up to place 1 but is hidden by the search. Keeping the selection at 1
        // would aim the next command at an entry the user cannot see, so it goes to the one still
        // shown.
        QCOMPARE(session().history.selected(), 0);

        // Nothing found: no command acts on a hidden entry.
        QTest::keyClicks(field, QStringLiteral("zzz"));
        // The field now holds "appzzz".
        QCOMPARE(rows->rowCount(), 0);
        QVERIFY(!m_window->Command2->isEnabled());
        QVERIFY(!m_window->Command3->isEnabled());

        // Esc clears the search and leaves the window open on the whole list.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(field->isHidden());
        QVERIFY(m_window->isVisible());
        QCOMPARE(rows->rowCount(), 3);
        QVERIFY(m_window->Command2->isEnabled());
        // The list is back at 420 / 15 = 28, the place it has without the field above it.
        QCOMPARE(m_window->List1->y(), 420 / 15);
    }

    void fastTypingShowsWhatTheLastQueryFinds()
    {
        // Large enough that the search spreads over the cores; ASCII and UTF-16 entries.
        const QString big(3 << 20, QLatin1Char('x'));
        // Three entries of over three million characters each. Of all six, just the third holds
        // "needles": "Needle one" and the full-width entry lack the s.
        fill({big + QStringLiteral("Needle one"), QStringLiteral("ニードル"), big + QStringLiteral("needles"),
              QStringLiteral("ｎｅｅｄｌｅ"), big, QStringLiteral("no")});
        m_window->show();
        auto* model = qobject_cast<HistoryModel*>(m_window->List1->model());
        QVERIFY(model);
        // Every time the rows change, they are the hits of what the field holds then.
        QStringList behind;
        connect(model, &QAbstractItemModel::modelReset, this, [&] {
            // A result that comes in late for an older query must not reach the rows. Any that
            // does is recorded with its query, and the list has to be empty at the end.
            if (model->searching() && model->shownQuery() != m_window->txt_KENSAKU()->text()) {
                behind << model->shownQuery();
            }
        });
        QTest::keyClick(m_window->List1, 'n');
        QLineEdit* field = m_window->txt_KENSAKU();
        // Typed without a pause, with a typo taken back.
        QTest::keyClicks(field, QStringLiteral("eex"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("dles"));
        QCOMPARE(field->text(), QStringLiteral("needles"));
        // Waits for the search to end before the rows are read; until then they may belong to an
        // earlier query.
        QTRY_VERIFY(!model->searchPending());
        QCOMPARE(behind, QStringList());
        QCOMPARE(model->shownQuery(), QStringLiteral("needles"));
        QStringList shown;
        QAbstractItemModel* rows = m_window->List1->model();
        for (int r = 0; r < rows->rowCount(); ++r) {
            shown << rows->index(r, 0).data().toString();
        }
        QStringList expected;
        // A separate search run directly on the entries gives the expected hits, turned into
        // display lines the way the rows are.
        for (int i : HistorySearch().find(session().history.items(), field->text())) {
            expected << HistoryModel::displayLine(session().history.text(i));
        }
        QCOMPARE(shown, expected);
        // Guards against the comparison above passing on two empty lists.
        QCOMPARE(shown.size(), 1);
    }

    void aCopyArrivingMidSearchEndsInTheRightListAndSelection()
    {
        // Large enough that the search runs beside the window.
        const QString big(HistoryModel::InlineUpTo, QLatin1Char('x'));
        fill({big + QStringLiteral("メモ一"), big + QStringLiteral("別のもの"), big + QStringLiteral("メモ二"),
              big + QStringLiteral("それ以外")});
        m_window->show();
        auto* model = qobject_cast<HistoryModel*>(m_window->List1->model());
        QVERIFY(model);
        m_window->openSearch(QStringLiteral("メモ"));
        QTRY_VERIFY(!model->searchPending());
        // The hits are entries 0 and 2, as rows 0 and 1.
        QCOMPARE(model->rowCount(), 2);
        // The second hit selected, by the keyboard.
        QTest::keyClick(m_window->List1, Qt::Key_Down);
        QCOMPARE(session().history.selected(), 2);

        // A character typed (as an input method commits it), and a copy arriving
        // before the search ends.
        m_window->txt_KENSAKU()->insert(QStringLiteral("二"));
        // The field now asks for "メモ二". The search has to be still pending here, or the insert
        // below would not arrive in the middle of it.
        QVERIFY(model->searchPending());
        session().history.insert(0, big + QStringLiteral("新しいメモ二"));
        // Meanwhile the selection stays on the entry it was on, where it is now.
        QCOMPARE(session().history.selected(), 3);
        // realRow() turns a row shown into a place in the history. Inserting on top moved the
        // selected entry from 2 to 3, and the rows of the old result have to be mapped to the new
        // places before the new result is there.
        QCOMPARE(model->realRow(m_window->List1->currentIndex().row()), 3);
        QTRY_VERIFY(!model->searchPending());
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r) {
            // Cuts off the common padding, so that a failure prints the short endings instead of
            // the huge texts.
            shown << session().history.at(model->realRow(r)).mid(big.size());
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("新しいメモ二"), QStringLiteral("メモ二")}));
        QCOMPARE(session().history.selected(), 3);
        // The new hits are entries 0 and 3, so the selected entry 3 is still on row 1.
        QCOMPARE(m_window->List1->currentIndex().row(), 1);
        // The keys go on over the new rows.
        QTest::keyClick(m_window->List1, Qt::Key_Up);
        QCOMPARE(session().history.selected(), 0);
    }

    void aTypoThenBackSpaceSelectsTheHitThatShowsAgain()
    {
        fill({QStringLiteral("クリップボードの文"), QStringLiteral("ひらがな"), QStringLiteral("かたかな")});
        QStringList edited;
        m_services.editor = [&edited](QString& text) {
            edited << text;
            // The overwriting text makes a wrong target visible: had Enter reached entry 0, its
            // text would have changed.
            text = QStringLiteral("上書き");
            return true;
        };
        m_ops->ToggleHistory();
        QLineEdit* field = m_window->txt_KENSAKU();
        m_window->openSearch(QStringLiteral("かたかx"));
        // These texts are short, so the result is there at once and no waiting is needed.
        QCOMPARE(m_window->List1->model()->rowCount(), 0);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("かたか"));
        QCOMPARE(m_window->List1->model()->rowCount(), 1);
        // The toggle had selected entry 0, which this search hides. When the hit comes back, the
        // selection has to move to it, entry 2.
        QCOMPARE(session().history.selected(), 2);
        QCOMPARE(m_window->Label1->text(), QStringLiteral("4文字：2番目選択"));
        // Enter in the field edits the hit shown, never the hidden clipboard text.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(edited, QStringList{QStringLiteral("かたかな")});
        QCOMPARE(session().history.value(0), QStringLiteral("クリップボードの文"));

        // Nothing shown and selected: the commands do nothing.
        session().history.setSelected(-1);
        m_window->List1->selectionModel()->clearSelection();
        QTest::keyClicks(field, QStringLiteral("zz"));
        QTest::keyClick(field, Qt::Key_Return);
        m_window->Command2->click();
        QCOMPARE(edited.size(), 1);
        QCOMPARE(session().history.value(0), QStringLiteral("クリップボードの文"));
    }

    void ctrlFOpensTheSearchAndHidingEndsIt()
    {
        fill({QStringLiteral("かたかな"), QStringLiteral("ひらがな")});
        m_window->show();
        QTest::keyClick(m_window->List1, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(m_window->txt_KENSAKU()->isVisible());
        // What an input method commits.
        m_window->txt_KENSAKU()->insert(QStringLiteral("ｶﾀｶﾅ"));
        QCOMPARE(m_window->List1->model()->rowCount(), 1);
        m_window->Command1->click();
        // isHidden() asks about the field itself. isVisible() would be false merely because the
        // window around it is hidden, and would prove nothing.
        QVERIFY(m_window->txt_KENSAKU()->isHidden());
        QCOMPARE(m_window->List1->model()->rowCount(), 2);
    }

    void toButtonStoresTheSelectedEntryOnTheChosenButton()
    {
        fill({QStringLiteral("登録する文"), QStringLiteral("b")});
        session().state.ButtonText.set(AppState::buttonIndex(3, 2), QStringLiteral("前の定型文"));
        // The chooser has to open on this set; its box counts from 0, so set 2 is index 1.
        session().state.SetNo = 2;
        QSignalSpy stored(m_ops.get(), &HistoryOps::snippetStored);
        session().history.setSelected(0);
        QString shownForButton3;
        QTimer poll;
        poll.setInterval(10);
        // trigger() stays inside the modal chooser until it is closed, so the choice is made from
        // the timer. Ticks that find no chooser, or another dialog, do nothing.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!chooser || chooser->objectName() != QLatin1String("f_TOUROKU")) {
                return;
            }
            auto* set = chooser->findChild<QComboBox*>(QStringLiteral("cmb_SET"));
            auto* button = chooser->findChild<QComboBox*>(QStringLiteral("cmb_BUTTON"));
            QCOMPARE(set->currentIndex(), 1); // the set shown now
            // Index 2 is button 3, whose line shows the text it holds so far.
            button->setCurrentIndex(2);
            shownForButton3 = button->currentText();
            chooser->findChild<QPushButton*>(QStringLiteral("b_OK"))->click();
        });
        poll.start();
        m_window->mnuLIST_BOX->findChild<QAction*>(QStringLiteral("mnuTOUROKU"))->trigger();
        QCOMPARE(shownForButton3, QStringLiteral("3：前の定型文"));
        // Set 2, button 3 now holds the entry's text in place of the earlier one.
        QCOMPARE(session().state.ButtonText[AppState::buttonIndex(3, 2)], QStringLiteral("登録する文"));
        QCOMPARE(stored.count(), 1);
        QCOMPARE(stored.at(0).at(0).toInt(), 2);
    }
};

// Supplies a main() with a QApplication, which widgets need. The .moc file is included because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
