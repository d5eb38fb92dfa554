#pragma once

#include "platform/Clipboard.h"
#include "platform/clipboard/ClipboardPolicy.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <memory>
#include <optional>

class QClipboard;
class QMimeData;
class X11Selection;

Q_DECLARE_LOGGING_CATEGORY(lcClipboard)

// The CLIPBOARD selection through Qt, with what X11 needs besides:
// - reads from other owners go over a private connection with a one-second
//   bound, so a silent owner cannot freeze the program;
// - a text a password manager marks as secret is withheld from reads;
// - when the clipboard is left with no owner (its source program exited), the
//   last text read is put back, as the user expects from the target desktop.
class QtClipboard : public Clipboard
{
    Q_OBJECT
public:
    static constexpr int ReadTimeoutMs = 1000;
    // Other formats copied over when only the text is replaced, and the time that
    // copy may take in all.
    static constexpr qsizetype CopyCap = 32 * 1024 * 1024;
    static constexpr int CopyBudgetMs = 1000;

    explicit QtClipboard(QObject* parent = nullptr);
    ~QtClipboard() override;

    Read readText(Secrets secrets = Secrets::Withhold) override;
    void readTextAsync(std::function<void(const Read&)> done) override;
    void setText(const QString& text) override;
    void clear() override;
    void clearAndSetText(const QString& text) override;
    bool notifiesChanges() const override;

    // What a read from another owner found, for the policy to judge.
    struct Foreign
    {
        ClipboardPolicy::Found found = ClipboardPolicy::Found::Failed;
        QString text;
        bool secret = false;
    };
    static Foreign readForeign(X11Selection& x11, Secrets secrets);

private:
    void onQtChanged();
    void putBackIfDue();
    Read apply(const Foreign& foreign, Secrets secrets);
    // The private connection, opened again if it broke; null when there is none.
    X11Selection* x11();
    Read readOwn(Secrets secrets);
    QMimeData* otherFormats();
    void own(QMimeData* data);

    QClipboard* m_qt = nullptr;
    std::unique_ptr<X11Selection> m_x11;
    // What reads mean: the last text read from another owner, to put back when it leaves.
    ClipboardPolicy m_policy;
    bool m_writing = false;
    // One reader thread with a connection of its own, so that reads land in order.
    QThreadPool m_reader;
};
