#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <utility>

// The CLIPBOARD selection's text, as the program's logic sees it.
class Clipboard : public QObject
{
    Q_OBJECT
public:
    /** What a read gives; `ok` is false when the owner did not answer in time
     *  or the text is withheld (a password manager's secret). */
    struct Read
    {
        Read() = default;
        Read(bool ok, QString text)
            : ok(ok)
            , text(std::move(text))
        {
        }

        bool ok = false;
        QString text;
        /** What the caller's Prepare made of `text` where it was read; empty
         *  when it was not asked for or not run (a text of our own). */
        std::any prepared;
    };

    /** What a Prepare makes of a text: the form the caller keeps it in, and
     *  the text again from that form, so that the platform, which keeps the
     *  last text read to put it back, need not keep a decoded copy beside it. */
    struct Prepared
    {
        std::any held;
        std::function<QString()> text;
    };
    /** Work on a text read from another program, done where it was read (off
     *  the UI thread for a read that waits), so that a large text reaches the
     *  UI thread in the form it is kept in. Runs on any thread. */
    using Prepare = std::function<Prepared(const QString& text)>;

    /** Whether a read may return a text a password manager marked as secret.
     *  Only a registration the user asks for on purpose does. */
    enum class Secrets { Withhold, Allow };

    using QObject::QObject;

    /** Whether a format marks the data as a password manager's secret. */
    static bool isSecretMark(const QByteArray& format)
    {
        return format == "x-kde-passwordManagerHint" || format == "application/x-kde-passwordManagerHint"
            || format == "ExcludeClipboardContentFromMonitorProcessing";
    }

    /** The clipboard's text; the empty text when it holds no text. */
    virtual Read readText(Secrets secrets = Secrets::Withhold) = 0;
    /** The text of a read that withholds secrets; a failed or withheld read gives `fallback`. */
    QString textOr(const QString& fallback = QString())
    {
        const Read read = readText();
        return read.ok ? read.text : fallback;
    }
    /** The same read, withholding secrets, with the result handed to `done` on
     *  this object's thread; a read that waits for another program runs off the
     *  UI thread meanwhile, and `prepare` with it. */
    virtual void readTextAsync(std::function<void(const Read&)> done, Prepare prepare = {})
    {
        Read read = readText();
        if (prepare && read.ok) {
            read.prepared = prepare(read.text).held;
        }
        done(read);
    }
    /** Makes `text` the clipboard's text; other formats it holds stay. */
    virtual void setText(const QString& text) = 0;
    /** Whether the desktop tells of every new owner (XFixes on X11, data-control
     *  on Wayland); without that the watch must look now and then itself. */
    virtual bool notifiesChanges() const { return false; }
    /** Whether a read that failed may be tried again: only where a transfer cut
     *  off is told from a whole one (on X11 an INCR transfer ends with an empty
     *  chunk). At the end of a Wayland pipe both look alike, so another try at a
     *  source that stalled would take what it sent before it was ended. */
    virtual bool retriesFailedReads() const { return false; }
    /** Removes every format. */
    virtual void clear() = 0;
    /** Clears and sets the text as one change of owner. */
    virtual void clearAndSetText(const QString& text) = 0;

Q_SIGNALS:
    /** The clipboard may have changed; compare texts, never trust this alone. */
    void changed();
};
