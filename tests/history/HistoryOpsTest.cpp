/*
 * Runs the history operations against a fake session, clipboard, tray and message boxes, and
 * compares the whole state they leave. A table gives the list, the selection and the user's answer
 * before one operation, then everything expected after it. The fixture also runs a clipboard watch
 * on the same session, so an operation's own clipboard write must not come back as a new entry.
 * Single tests below cover what the table leaves out: the editor flag, the question box, failed
 * reads, the toggle and the status text.
 */
#include "history/HistoryOps.h"

#include "core/ClipboardWatch.h"

#include "Fakes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

enum class Op { DoubleClick, Delete, Edit, ClearAll };

// The fields up to the answer set up the run, and those after it are expectations. A selection of
// -1 means that no entry is selected.
struct OpCase
{
    const char* name;
    QStringList before;
    int selected;
    Op op;
    // Edit: the text the editor returns with OK, or none for Cancel.
    // ClearAll: a value means OK, none Cancel.
    std::optional<QString> answer;

    QStringList after;
    int selectedAfter;
    QString now;
    QString ago;
    // Kept apart from the list on purpose: after ClearAll the list is empty while this and the
    // clipboard still hold "a".
    QString lastClip;
    QString clipboard;
    bool clipboardWritten;
    // The text the expected title is made from, not the title itself.
    QString titleOf;
    bool tipChanged;
};

void PrintTo(const OpCase& c, std::ostream* os)
{
    *os << c.name;
}

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Decodes each item as UTF-8, so rows can hold Japanese text in plain literals.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items) {
        out << QString::fromUtf8(i);
    }
    return out;
}

// Members are built in the order declared, and the operations and the watch are handed parts of
// the session, so the session has to stay above them.
class HistoryOpsTable : public ::testing::TestWithParam<OpCase>
{
protected:
    FakeSession f;
    Session& session = f.session;
    FakeClipboard& clip = f.fakes.clipboard;
    FakeServices services;
    HistoryOps ops{session.history, session.nowAgo, session.state, session.state, session.clipboard, session.trayTip, session.ask, services};
    ClipboardWatch watch{session.clipboard, session.guard, session.state, session.history, session.nowAgo, session.trayTip};
    QString editorShown;

    // The usual state: entry 0 on the clipboard and in Now, entry 1 in Ago.
    void prepare(const QStringList& entries, int selected)
    {
        session.state.RirekiMax = 50;
        for (const QString& e : entries) {
            session.history.append(e);
        }
        session.history.setSelected(selected);
        // Returns an empty string when there are no entries, which the row that edits an empty
        // list relies on.
        const QString top = entries.value(0);
        clip.text = top;
        session.state.LastClip = top;
        session.nowAgo.setNow(top);
        session.nowAgo.setAgo(entries.value(1));
        session.nowAgo.retitle();
        // Differs from each text in the table, so a tip that was left alone can't pass for a new
        // one.
        f.fakes.tray.currentTip = QStringLiteral("old tip");
        // Started last, when the clipboard, LastClip and Now already agree on the top entry.
        watch.start();
    }
};

TEST_P(HistoryOpsTable, LeavesListSelectionLabelsClipboardAndTip)
{
    const OpCase& c = GetParam();
    prepare(c.before, c.selected);
    const std::optional<QString> answer = c.answer;
    // Stands in for the editor window: it notes the text offered, writes the answer back through
    // the reference and returns true for OK. On Cancel the text stays as it was.
    services.editor = [this, answer](QString& text) {
        editorShown = text;
        if (answer) {
            text = *answer;
        }
        return answer.has_value();
    };
    // Queued for each row, but it decides only ClearAll: the Delete rows queue Cancel and still
    // delete.
    f.fakes.boxes.answers.push_back(c.answer ? MessageBoxes::Ok : MessageBoxes::Cancel);

    switch (c.op) {
    case Op::DoubleClick:
        // Moves the chosen entry to the top and the Now text to Ago. Entry 3 of a, b, c, d, e
        // gives d, a, b, c, e, with d in Now and a in Ago. Entry 0 or no selection changes nothing
        // and writes nothing.
        ops.HistoryToClipboard();
        break;
    case Op::Delete:
        // Deleting entry 0 of a, b, c puts b on the clipboard and in Now, and c in Ago. Deleting
        // the last entry moves the selection up by one. Deleting the only entry leaves one empty
        // entry, not an empty list, and empties the clipboard.
        ops.HistoryDelete();
        break;
    case Op::Edit:
        // Only entry 0 reaches the clipboard and Now; an edit of entry 1 shows in Ago, and later
        // ones change the list alone. With nothing selected entry 0 is edited, and an empty list
        // gets one.
        ops.HistoryEdit();
        break;
    case Op::ClearAll:
        // Empties the list, Now and Ago on OK, but leaves the clipboard, LastClip and the title as
        // they were.
        ops.HistoryClearAll();
        break;
    }
    // The watch must not record our own write as a new text.
    QCoreApplication::processEvents();

    // Entries are held in a compact form, so they are turned back into strings before comparing.
    EXPECT_EQ(compacttext::toStrings(session.history.items()), c.after);
    EXPECT_EQ(session.history.selected(), c.selectedAfter);
    EXPECT_EQ(session.nowAgo.now(), c.now);
    EXPECT_EQ(session.nowAgo.ago(), c.ago);
    EXPECT_EQ(session.state.LastClip, c.lastClip);
    EXPECT_EQ(clip.text, c.clipboard);
    // Asks only whether a write happened, not how many there were.
    EXPECT_EQ(clip.writes > 0, c.clipboardWritten);
    EXPECT_EQ(session.nowAgo.title(), NowAgo::titleFor(c.titleOf));
    // Among the rows only a double click that moves an entry changes the tip. Deleting or editing
    // entry 0 changes Now and leaves the old tip.
    EXPECT_EQ(f.fakes.tray.tipChanges > 0, c.tipChanged);
    if (c.tipChanged) {
        EXPECT_EQ(f.fakes.tray.currentTip, c.now);
    }
}

// clang-format off
const OpCase cases[] = {
    {"DoubleClickEntry0ChangesNothing", list({"a", "b", "c"}), 0, Op::DoubleClick, std::nullopt,
     list({"a", "b", "c"}), 0, s("a"), s("b"), s("a"), s("a"), false, s("a"), false},
    {"DoubleClickEntry3OfFive", list({"a", "b", "c", "d", "e"}), 3, Op::DoubleClick, std::nullopt,
     list({"d", "a", "b", "c", "e"}), 0, s("d"), s("a"), s("d"), s("d"), true, s("d"), true},
    {"DoubleClickLastEntry", list({"a", "b", "c"}), 2, Op::DoubleClick, std::nullopt,
     list({"c", "a", "b"}), 0, s("c"), s("a"), s("c"), s("c"), true, s("c"), true},
    {"DoubleClickWithNothingSelected", list({"a", "b"}), -1, Op::DoubleClick, std::nullopt,
     list({"a", "b"}), -1, s("a"), s("b"), s("a"), s("a"), false, s("a"), false},
    {"DeleteTheOnlyEntry", list({"a"}), 0, Op::Delete, std::nullopt,
     list({""}), 0, s(""), s(""), s(""), s(""), true, s(""), false},
    {"DeleteTheLastEntry", list({"a", "b", "c"}), 2, Op::Delete, std::nullopt,
     list({"a", "b"}), 1, s("a"), s("b"), s("a"), s("a"), false, s("a"), false},
    {"DeleteEntry1WhenItIsTheLast", list({"a", "b"}), 1, Op::Delete, std::nullopt,
     list({"a"}), 0, s("a"), s(""), s("a"), s("a"), false, s("a"), false},
    {"DeleteEntry0", list({"a", "b", "c"}), 0, Op::Delete, std::nullopt,
     list({"b", "c"}), 0, s("b"), s("c"), s("b"), s("b"), true, s("b"), false},
    {"DeleteEntry1", list({"a", "b", "c"}), 1, Op::Delete, std::nullopt,
     list({"a", "c"}), 1, s("a"), s("c"), s("a"), s("a"), false, s("a"), false},
    {"DeleteWithNothingSelected", list({"a", "b"}), -1, Op::Delete, std::nullopt,
     list({"a", "b"}), -1, s("a"), s("b"), s("a"), s("a"), false, s("a"), false},
    {"EditEntry0", list({"a", "b", "c"}), 0, Op::Edit, s("新しい\r\n二行"),
     list({"新しい\r\n二行", "b", "c"}), 0, s("新しい\r\n二行"), s("b"), s("新しい\r\n二行"), s("新しい\r\n二行"), true,
     s("新しい\r\n二行"), false},
    {"EditEntry1", list({"a", "b", "c"}), 1, Op::Edit, s("B"),
     list({"a", "B", "c"}), 1, s("a"), s("B"), s("a"), s("a"), false, s("a"), false},
    {"EditEntry2", list({"a", "b", "c"}), 2, Op::Edit, s("C"),
     list({"a", "b", "C"}), 2, s("a"), s("b"), s("a"), s("a"), false, s("a"), false},
    {"EditWithNothingSelectedEditsEntry0", list({"a", "b", "c"}), -1, Op::Edit, s("A"),
     list({"A", "b", "c"}), 0, s("A"), s("b"), s("A"), s("A"), true, s("A"), false},
    {"EditCancelledChangesNothing", list({"a", "b", "c"}), 0, Op::Edit, std::nullopt,
     list({"a", "b", "c"}), 0, s("a"), s("b"), s("a"), s("a"), false, s("a"), false},
    {"EditOnAnEmptyListMakesEntry0", list({}), -1, Op::Edit, s("X"),
     list({"X"}), 0, s("X"), s(""), s("X"), s("X"), true, s("X"), false},
    {"ClearAllWithOk", list({"a", "b", "c"}), 1, Op::ClearAll, s("ok"),
     list({}), -1, s(""), s(""), s("a"), s("a"), false, s("a"), false},
    {"ClearAllWithCancel", list({"a", "b", "c"}), 1, Op::ClearAll, std::nullopt,
     list({"a", "b", "c"}), 1, s("a"), s("b"), s("a"), s("a"), false, s("a"), false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Operations, HistoryOpsTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

// A suite name can't mix TEST_P and TEST_F, so the single tests get a class of their own. They
// have no parameter, and calling GetParam() in them would abort.
class HistoryOpsTest : public HistoryOpsTable
{
};

TEST_F(HistoryOpsTest, EditShowsTheSelectedEntryAndSetsEditOK)
{
    prepare(list({"a", "b", "c"}), 2);
    services.editor = [this](QString& text) {
        editorShown = text;
        return false;
    };
    // Set to true first, so that the cancelled edit has to clear it.
    session.state.EditOK = true;
    ops.HistoryEdit();
    EXPECT_EQ(editorShown, QStringLiteral("c"));
    EXPECT_FALSE(session.state.EditOK);

    // OK sets the flag even though this editor leaves the text unchanged.
    services.editor = [](QString&) { return true; };
    ops.HistoryEdit();
    EXPECT_TRUE(session.state.EditOK);
}

TEST_F(HistoryOpsTest, ClearAllAsksItsQuestionAndStoresTheAnswer)
{
    prepare(list({"a"}), 0);
    // Used up in order: the first question gets Cancel, the second OK.
    f.fakes.boxes.answers = {MessageBoxes::Cancel, MessageBoxes::Ok};
    ops.HistoryClearAll();
    ASSERT_EQ(f.fakes.boxes.shown.size(), 1u);
    EXPECT_EQ(f.fakes.boxes.shown[0].text,
              QStringLiteral("この作業により、過去のクリップボード履歴を全てクリアします。\r\nよろしいですか？\r\n\r\n"
                             "やめるなら[キャンセル]を押して下さい。\r\n"));
    EXPECT_EQ(f.fakes.boxes.shown[0].style, 33);
    EXPECT_TRUE(f.fakes.boxes.shown[0].title.isEmpty());
    // The answer is kept as text, "2" for Cancel and "1" for OK.
    EXPECT_EQ(session.state.answer.value(), QStringLiteral("2"));

    ops.HistoryClearAll();
    EXPECT_EQ(session.state.answer.value(), QStringLiteral("1"));
}

TEST_F(HistoryOpsTest, AfterClearAllTheUnchangedClipboardIsNotRecordedAgain)
{
    prepare(list({"a", "b"}), 0);
    f.fakes.boxes.answers = {MessageBoxes::Ok};
    ops.HistoryClearAll();
    // Copies the text that LastClip still holds after the clearing, so the watch takes it as
    // nothing new. The later "new" differs and is recorded.
    clip.copyFromOutside(QStringLiteral("a"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(session.history.isEmpty());

    clip.copyFromOutside(QStringLiteral("new"));
    QCoreApplication::processEvents();
    EXPECT_EQ(compacttext::toStrings(session.history.items()), QStringList{QStringLiteral("new")});
}

TEST_F(HistoryOpsTest, DoubleClickMovesTheNowTextToAgoNotEntry0)
{
    // Now may run ahead of the list (the Now button re-reads the clipboard).
    prepare(list({"a", "b", "c"}), 2);
    // Now differs from entry 0, "a", so the result shows which of the two goes to Ago.
    session.nowAgo.setNow(QStringLiteral("just read"));
    ops.HistoryToClipboard();
    EXPECT_EQ(session.nowAgo.ago(), QStringLiteral("just read"));
    EXPECT_EQ(session.nowAgo.now(), QStringLiteral("c"));
}

TEST_F(HistoryOpsTest, AFailedReadBackLeavesTheWrittenTextAsNow)
{
    // A clipboard that withholds what it is given shows the text we wrote.
    prepare(list({"a", "b"}), 0);
    // Set after the preparation, so it affects only the delete. That writes "b" and can't read it
    // back, yet Now must move on from "a".
    clip.failReads = true;
    ops.HistoryDelete();
    EXPECT_EQ(session.nowAgo.now(), QStringLiteral("b"));
}

TEST_F(HistoryOpsTest, ToggleSelectsEntry0SetsTheStatusAndFlips)
{
    // Entry 1 is selected so that the jump to entry 0 shows. Its text counts ten digits plus CR
    // and LF, which makes the 12 in the status.
    prepare(list({"0123456789\r\n", "b"}), 1);
    std::vector<bool> requested;
    // The list is a local taken by reference while the connection lasts as long as the fixture's
    // object, so nothing may emit once the test body has ended.
    QObject::connect(&ops, &HistoryOps::visibilityRequested, [&](bool shown) { requested.push_back(shown); });

    ops.ToggleHistory();
    EXPECT_EQ(session.history.selected(), 0);
    EXPECT_EQ(ops.status(), QStringLiteral("12文字：0番目選択"));
    EXPECT_TRUE(session.state.ItiranShown);
    ops.ToggleHistory();
    EXPECT_FALSE(session.state.ItiranShown);
    ops.ToggleHistory();
    ops.CloseHistory();
    EXPECT_FALSE(session.state.ItiranShown);
    // Three toggles and one close: closing asks for hidden just as the second toggle does.
    EXPECT_EQ(requested, (std::vector<bool>{true, false, true, false}));
}

TEST_F(HistoryOpsTest, StatusTextCountsCharactersAndShowsNoSelection)
{
    // The first entry is empty, so a count of 0 appears both with no selection and with entry 0;
    // only the index tells them apart.
    prepare(list({"", "a😀\r\nb", "日本\r\nｶ", "café"}), -1);
    EXPECT_EQ(HistoryOps::statusText(session.history), QStringLiteral("0文字：-1番目選択"));
    session.history.setSelected(1);
    // The emoji counts as one character although it takes two UTF-16 units: a, emoji, CR, LF and b
    // make 5, where the string's size is 6.
    EXPECT_EQ(HistoryOps::statusText(session.history), QStringLiteral("5文字：1番目選択"));
    // Texts held as CP932 and as Latin-1 bytes.
    session.history.setSelected(2);
    // Characters are counted, not bytes: in CP932 this text takes 4 + 2 + 1 = 7 bytes but counts
    // as 5.
    EXPECT_EQ(HistoryOps::statusText(session.history), QStringLiteral("5文字：2番目選択"));
    session.history.setSelected(3);
    EXPECT_EQ(HistoryOps::statusText(session.history), QStringLiteral("4文字：3番目選択"));
    session.history.setSelected(0);
    EXPECT_EQ(HistoryOps::statusText(session.history), QStringLiteral("0文字：0番目選択"));
}

TEST(HistoryOpsShift, OnlyShiftWithoutCtrlOrAltCounts)
{
    EXPECT_TRUE(HistoryOps::shiftAlone(Qt::ShiftModifier));
    // The keypad flag only tells where the key sits, so it doesn't spoil a lone Shift.
    EXPECT_TRUE(HistoryOps::shiftAlone(Qt::ShiftModifier | Qt::KeypadModifier));
    EXPECT_FALSE(HistoryOps::shiftAlone(Qt::NoModifier));
    EXPECT_FALSE(HistoryOps::shiftAlone(Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_FALSE(HistoryOps::shiftAlone(Qt::ShiftModifier | Qt::AltModifier));
}

} // namespace

TEST(HistoryListSelection, FollowsTheSelectedEntryWhenANewTextArrivesAbove)
{
    // Inserting each text at the top gives a, b, c, so index 1 is "b". The new text pushes it to
    // index 2, and a selection that stayed at 1 would now point at "a".
    HistoryList list;
    for (const char* t : {"c", "b", "a"}) {
        list.insert(0, QString::fromLatin1(t));
    }
    list.setSelected(1);
    list.insert(0, QStringLiteral("new"));
    EXPECT_EQ(list.selected(), 2);
    EXPECT_EQ(list.at(list.selected()), QStringLiteral("b"));
}
