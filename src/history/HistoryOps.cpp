/*
 * Runs each command on the entry selected in the list, and keeps the copies of the top entries in
 * step with it. Entry 0 is mirrored by LastClip, the clipboard and Now, and entry 1 by Ago, so a
 * change to either position has to be carried over. Edits and deletions of entry 0 do that through
 * putTopOnClipboard, while moving an entry up does it inline. Signals tell the window what to
 * show.
 */
#include "history/HistoryOps.h"

#include "core/AppState.h"
#include "core/Ask.h"
#include "core/HistoryList.h"
#include "core/NowAgo.h"
#include "core/Text.h"
#include "core/TrayTip.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"

HistoryOps::HistoryOps(HistoryList& history, NowAgo& nowAgo, HistoryState& state, PaletteState& palette,
                       Clipboard& clipboard, TrayTip& tip, Ask& ask, EditorService& editor, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_nowAgo(nowAgo)
    , m_state(state)
    , m_palette(palette)
    , m_clipboard(clipboard)
    , m_tip(tip)
    , m_ask(ask)
    , m_editor(editor)
{
}

QString HistoryOps::statusText(const HistoryList& list)
{
    // A negative selection counts as length 0 and is still printed as it is: -1 gives
    // "0文字：-1番目選択".
    const int i = list.selected();
    qsizetype length = 0;
    if (i >= 0) {
        // A text held in bytes holds no surrogate pair: its units are its characters,
        // counted without decoding it.
        const CompactText& t = list.text(i);
        length = t.isUtf16() ? text::charCount(t.toString()) : t.size();
    }
    return QString::number(length) + QStringLiteral("文字：") + QString::number(i) + QStringLiteral("番目選択");
}

QString HistoryOps::clearAllQuestion()
{
    return QStringLiteral("この作業により、過去のクリップボード履歴を全てクリアします。\r\n"
                          "よろしいですか？\r\n"
                          "\r\n"
                          "やめるなら[キャンセル]を押して下さい。\r\n");
}

bool HistoryOps::shiftAlone(Qt::KeyboardModifiers modifiers)
{
    // Only these three modifiers are compared, so Shift with a keypad key still counts as Shift
    // alone.
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
}

void HistoryOps::updateStatus()
{
    m_status = statusText(m_history);
    Q_EMIT statusChanged(m_status);
}

void HistoryOps::HistoryToButton(int set, int button)
{
    const int i = m_history.selected();
    if (i < 0 || i >= m_history.count() || set < 1 || set > 4 || button < 1 || button > 10) {
        return;
    }
    m_palette.ButtonText.set(PaletteState::buttonIndex(button, set), m_history.at(i));
    Q_EMIT snippetStored(set);
}

void HistoryOps::ToggleHistory()
{
    // Selected before updateStatus, which reads the selection.
    m_history.setSelected(0);
    updateStatus();
    m_state.ItiranShown = !m_state.ItiranShown;
    Q_EMIT visibilityRequested(m_state.ItiranShown);
}

void HistoryOps::HistoryToClipboard()
{
    HistoryList& list = m_history;
    const int i = list.selected();
    // Entry 0 is already on top, so selecting it changes nothing, not even the clipboard.
    if (i <= 0 || i >= list.count()) {
        return;
    }
    // A copy of its own, as the entry is removed before it is inserted again.
    const CompactText t = list.text(i);
    list.removeAt(i);
    list.insert(0, t);
    // Ago takes the old Now text, so this must come before setNow replaces it.
    m_nowAgo.setAgo(m_nowAgo.nowText());
    // LastClip first: our own write must never be recorded as a new text.
    m_state.LastClip = t;
    m_clipboard.setText(t.toString());
    m_nowAgo.setNow(t);
    m_nowAgo.retitle();
    m_tip.UpdateTrayTip(t);
    list.setSelected(0);
}

void HistoryOps::HistoryEdit()
{
    HistoryList& list = m_history;
    // The index can lie past the end, as 0 does in an empty list; the bounds are tested after the
    // editor closes.
    const int i = qMax(0, list.selected());
    QString edited = list.value(i);
    const bool ok = m_editor.ShowEditor(edited);
    m_palette.EditOK = ok;
    if (!ok) {
        return;
    }
    if (i < list.count()) {
        list.replace(i, edited);
    } else if (i == 0) {
        // An empty list (after clearing all): the edited text becomes entry 0,
        // as an edit of entry 0 would have made it.
        list.insert(0, edited);
    } else {
        return;
    }
    list.setSelected(i);
    if (i == 0) {
        putTopOnClipboard();
    } else if (i == 1) {
        m_nowAgo.setAgo(list.text(1));
    }
}

void HistoryOps::HistoryDelete()
{
    HistoryList& list = m_history;
    const int i = list.selected();
    if (i < 0 || i >= list.count()) {
        return;
    }
    list.removeAt(i);
    if (list.isEmpty()) {
        list.insert(0, QString());
    }
    // The selection keeps its index, and so lands on the entry that moved up; deleting index 4 of
    // five leaves four and selects 3.
    list.setSelected(i < list.count() ? i : list.count() - 1);
    if (i == 1) {
        // The former entry 2 is now entry 1; with none left there, Ago becomes empty.
        m_nowAgo.setAgo(list.count() > 1 ? list.text(1) : CompactText());
    } else if (i == 0) {
        putTopOnClipboard();
    }
}

void HistoryOps::putTopOnClipboard()
{
    const CompactText t = m_history.isEmpty() ? CompactText() : m_history.text(0);
    const QString whole = t.toString();
    m_state.LastClip = t;
    m_clipboard.setText(whole);
    // Normally the read gives back the text just written: then Now shares the entry's data.
    const QString read = m_clipboard.textOr(whole);
    // If the clipboard gives back another text, Now holds that one, while LastClip and entry 0
    // keep the text written.
    m_nowAgo.setNow(t == read ? t : CompactText(read));
    m_nowAgo.setAgo(m_history.count() > 1 ? m_history.text(1) : CompactText());
    m_nowAgo.retitle();
}

void HistoryOps::HistoryClearAll()
{
    if (m_ask.messageBox(clearAllQuestion(), 33) != MessageBoxes::Ok) {
        return;
    }
    // Unlike HistoryDelete, this puts no empty entry back, and it leaves LastClip and the
    // clipboard as they were.
    m_history.clear();
    m_nowAgo.setNow(QString());
    m_nowAgo.setAgo(QString());
}

void HistoryOps::CloseHistory()
{
    m_state.ItiranShown = false;
    Q_EMIT visibilityRequested(false);
}
