#pragma once

#include <QString>

class QWidget;
class NestingGuard;

// Message boxes with the style codes the program uses:
// 16 critical + OK, 33 question + OK/Cancel, 48 exclamation + OK, 64 information + OK.
class MessageBoxes
{
public:
    static constexpr int Ok = 1;
    static constexpr int Cancel = 2;

    virtual ~MessageBoxes() = default;
    /** Shows `text` modally; returns 1 (OK) or 2 (Cancel). An empty title gives "Nurevo". */
    virtual int show(const QString& text, int style, const QString& title = QString()) = 0;
    /** Shows `text` with an OK button and returns at once: nothing waits for the answer. */
    virtual void notify(const QString& text, int style) = 0;
};

class QtMessageBoxes : public MessageBoxes
{
public:
    explicit QtMessageBoxes(NestingGuard& guard);
    int show(const QString& text, int style, const QString& title = QString()) override;
    void notify(const QString& text, int style) override;

private:
    NestingGuard& m_guard;
};

// The application's title, shown by every message box without a title of its own.
QString applicationTitle();
