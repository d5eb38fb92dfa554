#pragma once

#include "core/Services.h"
#include "palette/HoverTexts.h"
#include "palette/SnippetPalette.h"

#include <QHash>
#include <QObject>

class MainWindow;
class NestingGuard;
class QMenu;
class Tray;

// Binds the main window's controls to the snippet palette and the hover
// texts, owns the snippet-button menu, and sets the window's height for the
// button-content display.
class PaletteControls : public QObject, public MainHeightService, private PaletteView
{
    Q_OBJECT
public:
    PaletteControls(const PaletteModels& models, NestingGuard& guard, Tray& tray, MainWindow& window,
                    EditorService& editor, DateWindowService& dateWindow);

    SnippetPalette& palette() { return m_palette; }
    void RefreshButtons() { m_palette.RefreshButtons(); }
    void applyMainHeight() override;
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
    // Each control's hover text as its accessible description, for a reader that walks the window.
    void describeAll();

    struct Hovered
    {
        hover::Target target;
        int index;
    };

    const Settings& m_settings;
    NestingGuard& m_guard;
    MainWindow& m_window;
    DateWindowService& m_dateWindow;
    SnippetPalette m_palette;
    QMenu* m_menu = nullptr;
    QHash<QObject*, Hovered> m_targets;
};
