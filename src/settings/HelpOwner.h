#pragma once

#include <QObject>

#include <memory>

class HelpWindow;
class NestingGuard;

// The help window lives in the taskbar, so it has no parent; this owner keeps
// it between uses and takes it down with its own parent.
class HelpOwner : public QObject
{
public:
    HelpOwner(NestingGuard& guard, QObject* parent);
    ~HelpOwner() override;

    /** "?": the file's text (or the reason it cannot be shown), modally. */
    void showHelp();

    HelpWindow* window() const { return m_window.get(); }

private:
    NestingGuard& m_guard;
    std::unique_ptr<HelpWindow> m_window;
};
