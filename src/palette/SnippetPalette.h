#pragma once

#include "palette/HoverTexts.h"

#include <QPoint>
#include <QString>

class Clipboard;
class Clock;
class EditorService;
class NowAgo;
class Settings;
struct PaletteState;

// The models and services the palette works on.
struct PaletteModels
{
    PaletteState& state;
    const Settings& settings;
    const NowAgo& nowAgo;
    Clipboard& clipboard;
    Clock& clock;
};

// What the snippet palette shows on the main window; the window implements it.
class PaletteView
{
public:
    virtual ~PaletteView() = default;
    virtual void setCommandCaption(int button, const QString& caption) = 0;
    virtual void focusCommand(int button) = 0;
    virtual void focusSet(int set) = 0;
    /** Puts the red line from x1 to x2 (twips) along the top edge. */
    virtual void placeLine1(int x1, int x2) = 0;
    virtual void setStripText(const QString& text) = 0;
    /** The button menu at `globalPos`, modal; its commands call back in. */
    virtual void popupButtonMenu(const QPoint& globalPos) = 0;
};

// The snippet buttons, the set buttons, the button menu's commands and the
// hover strip: the behaviour of the palette, over its models.
class SnippetPalette
{
public:
    SnippetPalette(const PaletteModels& models, PaletteView& view, EditorService& editor);

    /** Captions the ten buttons from the current set. */
    void RefreshButtons();

    /** Click (mouse or keyboard) on snippet button `button`. */
    void click(int button);
    /** A mouse press on snippet button `button`. True when the press is
     *  used up and must not go on to become a click. */
    bool press(int button, Qt::MouseButton mouseButton, Qt::KeyboardModifiers modifiers, const QPoint& globalPos);

    // The button menu's commands, on MenuButton in the set current now.
    void mnuCLIP_in();
    void mnuButton_TOUROKU();
    void mnuBUTTON_clear();
    void mnuButton_EDIT();

    void setClicked(int set);
    /** The mouse moved over set button `set`. */
    void setHovered(int set);

    /** The mouse moved over `target` (not a set button). */
    void hover(hover::Target target, int index = 0);
    /** The Menu key on a snippet button: its menu, whatever a right press is set to do. */
    void menuKey(int button, const QPoint& globalPos);
    /** What the strip would say over that control, whether or not the strip shows. */
    QString description(hover::Target target, int index = 0) const;
    /** Mouse activity over the tray icon. */
    void trayActivity();

private:
    int snippetIndex(int button) const;
    QString snippet(int button) const;
    void store(int button, const QString& text);
    void registerClipboard(int button);
    void edit(int button);
    void selectSet(int set);
    void writeStrip(const QString& text);

    PaletteModels m_models;
    PaletteView& m_view;
    EditorService& m_editor;
};
