#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

// On X11: the window that was active when the palette came up is activated
// again (_NET_ACTIVE_WINDOW, or the focus set directly without a window
// manager), and once it has the focus the paste key is typed through the
// XTEST extension, as real key presses that every toolkit accepts.
class X11PasteBack : public QObject
{
    Q_OBJECT
public:
    /** Connects to $DISPLAY; nullptr when there is no X server or no XTEST. */
    static std::unique_ptr<X11PasteBack> open(QObject* parent = nullptr);
    ~X11PasteBack() override;

    enum class Key { CtrlV, ShiftInsert };

    /** Notes the window that has the focus now, and follows it: a paste goes
     *  only to that window, never to a later one that got its id. */
    void remember();
    /** Whether the remembered window is a terminal, by its class. */
    bool rememberedIsTerminal();
    /** Activates the remembered window and, once it has the focus, types `key`;
     *  then `done(true)`; `done(false)` when nothing was typed: no window,
     *  a window gone or another in its place, no focus, or no paste key. */
    void pasteBack(Key key);

    /** Whether a window of this class is a terminal, which pastes with Shift+Insert. */
    static bool isTerminalClass(const QByteArray& wmClass);

Q_SIGNALS:
    void done(bool pasted);

private:
    explicit X11PasteBack(QObject* parent);
    void waitForFocus(int attempt);
    bool type(Key key);

    struct Impl;
    std::unique_ptr<Impl> d;
};
