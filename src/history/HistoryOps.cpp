#include "history/HistoryOps.h"

#include "core/Session.h"
#include "core/Text.h"
#include "platform/Clipboard.h"
#include "platform/MessageBoxes.h"

HistoryOps::HistoryOps(Session& session, EditorService& editor, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_editor(editor)
{
}

QString HistoryOps::statusText(const HistoryList& list)
{
    const int i = list.selected();
    const qsizetype length = i >= 0 ? text::charCount(list.at(i)) : 0;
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
    return (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
}

void HistoryOps::updateStatus()
{
    m_status = statusText(m_session.history);
    Q_EMIT statusChanged(m_status);
}

void HistoryOps::ToggleHistory()
{
    m_session.history.setSelected(0);
    updateStatus();
    AppState& st = m_session.state;
    st.ItiranShown = !st.ItiranShown;
    Q_EMIT visibilityRequested(st.ItiranShown);
}

void HistoryOps::HistoryToClipboard()
{
    Session& s = m_session;
    HistoryList& list = s.history;
    const int i = list.selected();
    if (i <= 0 || i >= list.count()) {
        return;
    }
    const QString t = list.at(i);
    list.removeAt(i);
    list.insert(0, t);
    s.nowAgo.setAgo(s.nowAgo.now());
    // LastClip first: our own write must never be recorded as a new text.
    s.state.LastClip = t;
    s.clipboard.setText(t);
    s.nowAgo.setNow(t);
    s.nowAgo.retitle();
    s.UpdateTrayTip(t);
    list.setSelected(0);
}

void HistoryOps::HistoryEdit()
{
    Session& s = m_session;
    HistoryList& list = s.history;
    const int i = qMax(0, list.selected());
    QString edited = list.value(i);
    const bool ok = m_editor.ShowEditor(edited);
    s.state.EditOK = ok;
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
        s.nowAgo.setAgo(list.at(1));
    }
}

void HistoryOps::HistoryDelete()
{
    Session& s = m_session;
    HistoryList& list = s.history;
    const int i = list.selected();
    if (i < 0 || i >= list.count()) {
        return;
    }
    list.removeAt(i);
    if (list.isEmpty()) {
        list.insert(0, QString());
    }
    list.setSelected(i < list.count() ? i : list.count() - 1);
    if (i == 1) {
        s.nowAgo.setAgo(list.value(1));
    } else if (i == 0) {
        putTopOnClipboard();
    }
}

void HistoryOps::putTopOnClipboard()
{
    Session& s = m_session;
    const QString t = s.history.value(0);
    s.state.LastClip = t;
    s.clipboard.setText(t);
    s.nowAgo.setNow(s.clipboardText(t));
    s.nowAgo.setAgo(s.history.value(1));
    s.nowAgo.retitle();
}

void HistoryOps::HistoryClearAll()
{
    Session& s = m_session;
    if (s.messageBox(clearAllQuestion(), 33) != MessageBoxes::Ok) {
        return;
    }
    s.history.clear();
    s.nowAgo.setNow(QString());
    s.nowAgo.setAgo(QString());
}

void HistoryOps::CloseHistory()
{
    m_session.state.ItiranShown = false;
    Q_EMIT visibilityRequested(false);
}
