#pragma once

#include <QKeyCombination>
#include <QObject>

#include <memory>

// A hotkey grabbed from the X server on the root window, over a connection
// of its own, so that it sees the key whichever client has the focus. A key
// another client holds is refused by the server (BadAccess): setKey says so.
class X11Hotkey : public QObject
{
    Q_OBJECT
public:
    /** Connects to $DISPLAY; nullptr when there is no X server. */
    static std::unique_ptr<X11Hotkey> open(QObject* parent = nullptr);
    ~X11Hotkey() override;

    enum class Grab { Ok, Taken, Invalid };

    /** Replaces the key; none when `hasKey` is false. On failure no key is held. */
    Grab setKey(bool hasKey, QKeyCombination key = {});

Q_SIGNALS:
    void pressed();

private:
    X11Hotkey(QObject* parent);
    void readEvents();
    void ungrab();

    struct Impl;
    std::unique_ptr<Impl> d;
};
