#pragma once

#include <QObject>
#include <QString>

// Puts the focus back on the window the user came from and pastes there.
class PasteBack : public QObject
{
    Q_OBJECT
public:
    enum class Key {
        Auto,        // Shift+Insert for terminals (by window class), Ctrl+V elsewhere
        CtrlV,
        ShiftInsert,
    };

    using QObject::QObject;

    /** Notes the window that has the focus now, before the palette takes it. */
    virtual void remember() = 0;
    /** Whether this desktop lets one program type into another. */
    virtual bool canType() const = 0;
    /** Focuses the remembered window and sends the paste key there, once the
     *  focus has arrived; `text` is already on the clipboard. `done(true)`
     *  when the key was sent. */
    virtual void pasteBack(Key key, const QString& text) = 0;

Q_SIGNALS:
    void done(bool pasted);
};

// Where no program may type into another: the text stays on the clipboard.
class ClipboardOnlyPasteBack : public PasteBack
{
    Q_OBJECT
public:
    using PasteBack::PasteBack;
    void remember() override {}
    bool canType() const override { return false; }
    void pasteBack(Key, const QString&) override { Q_EMIT done(false); }
};
