#pragma once

#include "core/Services.h"

#include <QObject>
#include <QString>

class Ask;
class Clipboard;
class HistoryList;
class NowAgo;
class TrayTip;
struct HistoryState;
struct PaletteState;

// The commands of the history window, as logic on the models: the history
// list and its selection, the Now and Ago texts, LastClip, the clipboard and
// the tray tip. Each works on the selected entry; a caller that wants another
// entry selects it first. The window shows the result and the status text.
class HistoryOps : public QObject, public HistoryWindowService
{
    Q_OBJECT
public:
    HistoryOps(HistoryList& history, NowAgo& nowAgo, HistoryState& state, PaletteState& palette, Clipboard& clipboard,
               TrayTip& tip, Ask& ask, EditorService& editor, QObject* parent = nullptr);

    /** "N文字：i番目選択" for the selected entry; a CR LF counts as two. */
    static QString statusText(const HistoryList& list);
    /** The clear-all question, word for word. */
    static QString clearAllQuestion();
    /** Shift held, and neither Ctrl nor Alt: the presses that edit or clear. */
    static bool shiftAlone(Qt::KeyboardModifiers modifiers);

    /** The snippets and the set shown, for the chooser of 「ボタンに登録…」. */
    const PaletteState& palette() const { return m_palette; }

    /** The status label's text, as last set by `updateStatus`. */
    const QString& status() const { return m_status; }
    void updateStatus();

    /** Selects entry 0, refreshes the status, then shows or hides the window. */
    void ToggleHistory() override;
    /** Moves the selected entry to the top and onto the clipboard. */
    void HistoryToClipboard();
    /** Edits the selected entry (entry 0 when none is) in the entry editor. */
    void HistoryEdit();
    /** Deletes the selected entry; an emptied list keeps one empty entry. */
    void HistoryDelete();
    /** Asks, then removes every entry and empties Now and Ago. */
    void HistoryClearAll();
    /** Hides the window; it keeps its entries, place and size. */
    void CloseHistory() override;
    /** Stores the selected entry on snippet button `button` of set `set`, as
     *  Ctrl+left on the button stores the clipboard text. */
    void HistoryToButton(int set, int button);

Q_SIGNALS:
    void statusChanged(const QString& text);
    /** A snippet of set `set` was replaced. */
    void snippetStored(int set);
    /** The window is to be shown (true) or hidden (false). */
    void visibilityRequested(bool shown);

private:
    // Entry 0 changed: it goes on the clipboard, into Now, and entry 1 into Ago.
    void putTopOnClipboard();

    HistoryList& m_history;
    NowAgo& m_nowAgo;
    HistoryState& m_state;
    // Where the entry editor's outcome is kept.
    PaletteState& m_palette;
    Clipboard& m_clipboard;
    TrayTip& m_tip;
    Ask& m_ask;
    EditorService& m_editor;
    QString m_status;
};
