#pragma once

#include <QKeySequence>
#include <QObject>

// A key that reaches the program whichever window has the focus.
class GlobalHotkey : public QObject
{
    Q_OBJECT
public:
    enum class Result {
        Ok,          // the key is ours (or, for an empty sequence, none is)
        Taken,       // another program holds it
        Invalid,     // a sequence this desktop cannot grab (no key, or several)
        Unavailable, // no way to grab keys here; the desktop binds `nurevo --popup`
    };

    using QObject::QObject;

    /** Replaces the key; an empty sequence releases it. On failure no key is held. */
    virtual Result setKey(const QKeySequence& key) = 0;

Q_SIGNALS:
    /** The key was pressed. */
    void activated();
    /** A key `setKey` took in hand (a desktop that answers later) was not
     *  bound after all: the program has no hotkey. */
    void failed();
};

// A desktop with no way to grab keys.
class NoGlobalHotkey : public GlobalHotkey
{
    Q_OBJECT
public:
    using GlobalHotkey::GlobalHotkey;
    Result setKey(const QKeySequence& key) override { return key.isEmpty() ? Result::Ok : Result::Unavailable; }
};
