#pragma once

#include "platform/Clipboard.h"
#include "platform/clipboard/ClipboardPolicy.h"
#include "platform/clipboard/FormatCache.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <atomic>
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
//   last text read is put back, as the user expects from the target desktop;
// - the other formats of another owner are fetched off the UI thread when its
//   text is read, so that a text of ours set over them keeps them at once.
class QtClipboard : public Clipboard
{
    Q_OBJECT
public:
    static constexpr int ReadTimeoutMs = 1000;
    // The time the fetch of another owner's other formats may take in all
    // (they are held up to FormatCache::Cap bytes).
    static constexpr int CopyBudgetMs = 1000;

    explicit QtClipboard(QObject* parent = nullptr);
    ~QtClipboard() override;

    Read readText(Secrets secrets = Secrets::Withhold) override;
    void readTextAsync(std::function<void(const Read&)> done, Prepare prepare = {}) override;
    void setText(const QString& text) override;
    void clear() override;
    void clearAndSetText(const QString& text) override;
    bool notifiesChanges() const override;
    bool retriesFailedReads() const override { return m_x11 != nullptr; }

    // What a read from another owner found, for the policy to judge.
    struct Foreign
    {
        ClipboardPolicy::Found found = ClipboardPolicy::Found::Failed;
        QString text;
        // What the caller's Prepare made of the text, on the reader thread.
        Prepared prepared;
        bool secret = false;
        // The owner and what it listed, for the other formats' fetch.
        quint32 owner = 0;
        QByteArrayList targets;
    };
    static Foreign readForeign(X11Selection& x11, Secrets secrets);

private:
    void onQtChanged();
    void putBackIfDue();
    Read apply(const Foreign& foreign, Secrets secrets);
    void contentChanged();
    void fetchFormats(quint64 generation, const Foreign& foreign);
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
    // The other formats of the current foreign content, and the content the
    // fetch thread may still work for.
    FormatCache m_formats;
    std::atomic<quint64> m_live{0};
    // One reader thread with a connection of its own, so that reads land in
    // order; another for the other formats, so that no text waits for them.
    QThreadPool m_reader;
    QThreadPool m_fetcher;
};
