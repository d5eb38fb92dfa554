#pragma once

#include "palette/HoverTexts.h"
#include "palette/SnippetPalette.h"

#include <QHash>
#include <QObject>

class EntryEditor;
class MainWindow;
class QMenu;
class Session;

// Binds the main window's controls to the snippet palette and the hover
// texts, owns the snippet-button menu and the entry editor, and fills the
// session's hooks for them.
class PaletteControls : public QObject, private PaletteView
{
    Q_OBJECT
public:
    PaletteControls(Session& session, MainWindow& window);
    ~PaletteControls() override;

    SnippetPalette& palette() { return m_palette; }
    EntryEditor& editor() { return *m_editor; }
    /** mnuRIGHT_Button, the snippet buttons' pop-up menu. */
    QMenu* buttonMenu() const { return m_menu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCommandCaption(int button, const QString& caption) override;
    void focusCommand(int button) override;
    void focusSet(int set) override;
    void placeLine1(int x1, int x2) override;
    void setStripText(const QString& text) override;
    void popupButtonMenu(const QPoint& globalPos) override;

    void buildMenu();

    struct Hovered
    {
        hover::Target target;
        int index;
    };

    Session& m_session;
    MainWindow& m_window;
    SnippetPalette m_palette;
    EntryEditor* m_editor = nullptr;
    QMenu* m_menu = nullptr;
    QHash<QObject*, Hovered> m_targets;
};
