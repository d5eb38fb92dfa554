#include "platform/QtClipboard.h"

#include "platform/x11/X11Selection.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

Q_LOGGING_CATEGORY(lcClipboard, "nurevo.clipboard")

namespace {

bool isTextTarget(const QByteArray& t)
{
    return t == "UTF8_STRING" || t == "STRING" || t == "TEXT" || t == "COMPOUND_TEXT" || t.startsWith("text/plain");
}

// A put-back text served from the form the program keeps it in, decoded for
// each paste: a large text is not held a second time, decoded, while it waits.
class KeptText : public QMimeData
{
public:
    explicit KeptText(ClipboardPolicy::Keeper keeper)
        : m_keeper(std::move(keeper))
    {
    }

    QStringList formats() const override
    {
        return {QStringLiteral("text/plain"), QString::fromLatin1(ClipboardPolicy::PutBackMark)};
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (format == QLatin1String("text/plain")) {
            const QString text = m_keeper();
            return type.id() == QMetaType::QByteArray ? QVariant(text.toUtf8()) : QVariant(text);
        }
        if (format == QLatin1String(ClipboardPolicy::PutBackMark)) {
            return QByteArrayLiteral("1");
        }
        return QVariant();
    }

private:
    ClipboardPolicy::Keeper m_keeper;
};

} // namespace

QtClipboard::QtClipboard(QObject* parent)
    : Clipboard(parent)
    , m_qt(QGuiApplication::clipboard())
{
    m_reader.setMaxThreadCount(1);
    // The reader keeps its thread, and with it its X connection, for the whole run.
    m_reader.setExpiryTimeout(-1);
    m_fetcher.setMaxThreadCount(1);
    m_fetcher.setExpiryTimeout(-1);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_x11 = X11Selection::open();
    }
    connect(m_qt, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) {
            onQtChanged();
        }
    });
}

QtClipboard::~QtClipboard()
{
    // A read in flight calls back into this object; a fetch stops at its
    // next format.
    m_live = ~quint64(0);
    m_fetcher.waitForDone();
    m_reader.waitForDone();
}

bool QtClipboard::notifiesChanges() const
{
    // Qt's xcb clipboard hears of new owners through XFixes; elsewhere (a
    // Wayland compositor without data-control) it hears only while focused.
    return m_x11 && m_x11->hasXFixes();
}

X11Selection* QtClipboard::x11()
{
    if (m_x11 && !m_x11->isConnected()) {
        // A broken connection sees no owner: it must neither put an old text
        // over another program's nor read every clipboard as empty. Without a
        // new one, Qt's own reads take over.
        qCWarning(lcClipboard) << "private clipboard connection broke";
        m_x11 = X11Selection::open();
    }
    return m_x11.get();
}

void QtClipboard::contentChanged()
{
    m_formats.changed();
    m_live = m_formats.generation();
}

void QtClipboard::onQtChanged()
{
    if (!m_writing && !m_qt->ownsClipboard()) {
        contentChanged();
    }
    X11Selection* const x = m_writing ? nullptr : x11();
    if (x && !m_qt->ownsClipboard()) {
        m_policy.lostOwnership();
        if (!x->hasOwner() && x->isConnected()) {
            m_policy.emptied();
        }
    }
    putBackIfDue();
    Q_EMIT changed();
}

void QtClipboard::putBackIfDue()
{
    if (!m_policy.putBackDue()) {
        return;
    }
    // The source program exited and took its text along: keep it pasteable,
    // unless another program copied something meanwhile.
    X11Selection* const x = x11();
    const bool stillEmpty = x && !m_qt->ownsClipboard() && !x->hasOwner() && x->isConnected();
    if (ClipboardPolicy::Keeper kept = m_policy.putBackKept(stillEmpty)) {
        contentChanged();
        m_policy.wroteKept(kept);
        m_writing = true;
        m_qt->setMimeData(new KeptText(std::move(kept)), QClipboard::Clipboard);
        m_writing = false;
    }
}

Clipboard::Read QtClipboard::readText(Secrets secrets)
{
    if (X11Selection* x = x11(); x && !m_qt->ownsClipboard()) {
        const quint64 generation = m_formats.generation();
        m_policy.readStarted();
        const Foreign foreign = readForeign(*x, secrets);
        const Read read = apply(foreign, secrets);
        fetchFormats(generation, foreign);
        putBackIfDue();
        return read;
    }
    return readOwn(secrets);
}

Clipboard::Read QtClipboard::readOwn(Secrets secrets)
{
    const QMimeData* data = m_qt->mimeData(QClipboard::Clipboard);
    if (!data) {
        return {true, QString()};
    }
    const QStringList formats = data->formats();
    for (const QString& f : formats) {
        if (isSecretMark(f.toLatin1())) {
            m_policy.readStarted();
            const ClipboardPolicy::Read r = m_policy.readEnded(
                data->hasText() ? ClipboardPolicy::Found::Text : ClipboardPolicy::Found::NoText, data->text(), true,
                secrets == Secrets::Allow);
            return {r.ok, r.text};
        }
    }
    return {true, data->hasText() ? data->text() : QString()};
}

QtClipboard::Foreign QtClipboard::readForeign(X11Selection& x11, Secrets secrets)
{
    using Found = ClipboardPolicy::Found;
    Foreign result;
    result.owner = x11.owner();
    if (result.owner == 0) {
        // No owner is the empty text, a broken connection no answer.
        result.found = x11.isConnected() ? Found::NoText : Found::Failed;
        return result;
    }
    X11Selection::Status status = X11Selection::Status::Error;
    result.targets = x11.targets(ReadTimeoutMs, &status);
    if (status != X11Selection::Status::Ok) {
        if (status == X11Selection::Status::NoOwner) {
            result.found = Found::NoText;
            return result;
        }
        qCWarning(lcClipboard) << "clipboard owner did not list its formats";
        return result;
    }
    result.secret = std::any_of(result.targets.cbegin(), result.targets.cend(), isSecretMark);
    if (result.secret && secrets == Secrets::Withhold) {
        // Never let a password reach the history, the title or a file: it
        // is not even read.
        return result;
    }
    static const QByteArrayList preferred = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/plain"};
    for (const QByteArray& t : preferred) {
        if (!result.targets.contains(t)) {
            continue;
        }
        const X11Selection::Result r = x11.fetch(t, ReadTimeoutMs, 512 * 1024 * 1024);
        if (r.status == X11Selection::Status::Refused) {
            continue;
        }
        if (r.status != X11Selection::Status::Ok) {
            // Also an INCR transfer that stopped half-way: no part of a text
            // is taken for the text.
            qCWarning(lcClipboard) << "clipboard read failed for" << t;
            return result;
        }
        if (r.format != 8 || !isTextTarget(r.type)) {
            // An answer of another kind (a number, an atom) is not a text: no NUL
            // bytes in the history.
            result.found = Found::NoText;
            return result;
        }
        result.found = Found::Text;
        result.text = (t == "STRING") ? QString::fromLatin1(r.data) : QString::fromUtf8(r.data);
        return result;
    }
    // A picture or another format without text reads as the empty text.
    result.found = Found::NoText;
    return result;
}

Clipboard::Read QtClipboard::apply(const Foreign& foreign, Secrets secrets)
{
    const ClipboardPolicy::Read r =
        m_policy.readEnded(foreign.found, foreign.text, foreign.secret, secrets == Secrets::Allow, foreign.prepared.text);
    return {r.ok, r.text};
}

void QtClipboard::readTextAsync(std::function<void(const Read&)> done, Prepare prepare)
{
    if (!x11() || m_qt->ownsClipboard()) {
        done(readOwn(Secrets::Withhold));
        return;
    }
    const quint64 generation = m_formats.generation();
    m_policy.readStarted();
    m_reader.start([this, generation, done = std::move(done), prepare = std::move(prepare)] {
        // Each reader thread has its own connection: xcb connections are not
        // for two threads at once, and the UI thread keeps its own.
        thread_local std::unique_ptr<X11Selection> connection;
        if (!connection || !connection->isConnected()) {
            connection = X11Selection::open();
        }
        Foreign foreign = connection ? readForeign(*connection, Secrets::Withhold) : Foreign{};
        if (prepare && foreign.found == ClipboardPolicy::Found::Text && !foreign.secret) {
            foreign.prepared = prepare(foreign.text);
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, foreign = std::move(foreign), done] {
                Read read = apply(foreign, Secrets::Withhold);
                // The policy gives the text it was handed, or none.
                if (read.ok && foreign.found == ClipboardPolicy::Found::Text) {
                    read.prepared = foreign.prepared.held;
                }
                fetchFormats(generation, foreign);
                putBackIfDue();
                done(read);
            },
            Qt::QueuedConnection);
    });
}

void QtClipboard::fetchFormats(quint64 generation, const Foreign& foreign)
{
    if (foreign.found == ClipboardPolicy::Found::Failed && !foreign.secret) {
        return; // an owner that gave no text is not asked for more now
    }
    const QByteArrayList wanted = m_formats.begin(generation, foreign.owner, foreign.targets, foreign.secret);
    if (wanted.isEmpty()) {
        return;
    }
    const quint32 owner = foreign.owner;
    m_fetcher.start([this, generation, owner, wanted] {
        thread_local std::unique_ptr<X11Selection> connection;
        if (!connection || !connection->isConnected()) {
            connection = X11Selection::open();
        }
        if (!connection) {
            return;
        }
        // One budget for the whole fetch: an owner that lists formats it never
        // serves costs this thread a second, and no one waits for it.
        QElapsedTimer spent;
        spent.start();
        qsizetype total = 0;
        for (const QByteArray& format : wanted) {
            const int left = int(std::max<qint64>(0, CopyBudgetMs - spent.elapsed()));
            if (left == 0) {
                qCInfo(lcClipboard) << "clipboard owner too slow: not every format was kept";
                break;
            }
            // A newer copy makes the rest worthless, also the format waited
            // for, and once we own the selection ourselves our own UI thread
            // would be asked.
            if (m_live != generation || connection->owner() != owner) {
                break;
            }
            const X11Selection::Result r = connection->fetch(format, left, FormatCache::Cap - total, left,
                                                             [this, generation] { return m_live != generation; });
            if (r.status != X11Selection::Status::Ok) {
                continue;
            }
            total += r.data.size();
            QMetaObject::invokeMethod(
                this, [this, generation, format, data = r.data] { m_formats.add(generation, format, data); },
                Qt::QueuedConnection);
        }
    });
}

QMimeData* QtClipboard::otherFormats()
{
    auto* copy = new QMimeData;
    qsizetype total = 0;
    if (X11Selection* x = x11(); x && !m_qt->ownsClipboard()) {
        // Only what was fetched when the owner's text was read: asking the
        // owner now would hold the text up as long as it takes to answer.
        const FormatCache::Formats kept = m_formats.formatsOf(x->owner());
        for (const auto& format : kept) {
            copy->setData(QString::fromLatin1(format.first), format.second);
        }
        return copy;
    }
    if (const QMimeData* data = m_qt->mimeData(QClipboard::Clipboard)) {
        for (const QString& f : data->formats()) {
            const QByteArray name = f.toLatin1();
            if (f.startsWith(QLatin1String("text/plain")) || isSecretMark(name) || name == ClipboardPolicy::PutBackMark) {
                continue;
            }
            const QByteArray bytes = data->data(f);
            if (total + bytes.size() > FormatCache::Cap) {
                continue;
            }
            total += bytes.size();
            copy->setData(f, bytes);
        }
    }
    return copy;
}

void QtClipboard::own(QMimeData* data)
{
    contentChanged();
    m_policy.wrote(data->text());
    m_writing = true;
    m_qt->setMimeData(data, QClipboard::Clipboard);
    m_writing = false;
}

void QtClipboard::setText(const QString& text)
{
    QMimeData* data = otherFormats();
    data->setText(text);
    own(data);
}

void QtClipboard::clear()
{
    contentChanged();
    m_policy.cleared();
    m_writing = true;
    m_qt->clear(QClipboard::Clipboard);
    m_writing = false;
}

void QtClipboard::clearAndSetText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    own(data);
}
