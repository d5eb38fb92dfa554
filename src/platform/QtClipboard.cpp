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

bool isMetaTarget(const QByteArray& t)
{
    return t == "TARGETS" || t == "TIMESTAMP" || t == "MULTIPLE" || t == "SAVE_TARGETS" || t == "DELETE"
        || t == "INSERT_SELECTION" || t == "INSERT_PROPERTY" || t.startsWith("application/x-qt-");
}

} // namespace

QtClipboard::QtClipboard(QObject* parent)
    : Clipboard(parent)
    , m_qt(QGuiApplication::clipboard())
{
    m_reader.setMaxThreadCount(1);
    // The reader keeps its thread, and with it its X connection, for the whole run.
    m_reader.setExpiryTimeout(-1);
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
    // A read in flight calls back into this object.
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

void QtClipboard::onQtChanged()
{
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
    if (const std::optional<QString> text = m_policy.putBack(stillEmpty)) {
        auto* data = new QMimeData;
        data->setText(*text);
        data->setData(QString::fromLatin1(ClipboardPolicy::PutBackMark), QByteArrayLiteral("1"));
        own(data);
    }
}

Clipboard::Read QtClipboard::readText(Secrets secrets)
{
    if (X11Selection* x = x11(); x && !m_qt->ownsClipboard()) {
        m_policy.readStarted();
        const Read read = apply(readForeign(*x, secrets), secrets);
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
    if (!x11.hasOwner()) {
        // No owner is the empty text, a broken connection no answer.
        return {x11.isConnected() ? Found::NoText : Found::Failed, QString(), false};
    }
    X11Selection::Status status = X11Selection::Status::Error;
    const QByteArrayList targets = x11.targets(ReadTimeoutMs, &status);
    if (status != X11Selection::Status::Ok) {
        if (status == X11Selection::Status::NoOwner) {
            return {Found::NoText, QString(), false};
        }
        qCWarning(lcClipboard) << "clipboard owner did not list its formats";
        return {Found::Failed, QString(), false};
    }
    const bool secret = std::any_of(targets.cbegin(), targets.cend(), isSecretMark);
    if (secret && secrets == Secrets::Withhold) {
        // Never let a password reach the history, the title or a file: it
        // is not even read.
        return {Found::Failed, QString(), true};
    }
    static const QByteArrayList preferred = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING", "text/plain"};
    for (const QByteArray& t : preferred) {
        if (!targets.contains(t)) {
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
            return {Found::Failed, QString(), secret};
        }
        if (r.format != 8 || !isTextTarget(r.type)) {
            // An answer of another kind (a number, an atom) is not a text: no NUL
            // bytes in the history.
            return {Found::NoText, QString(), secret};
        }
        const QString text = (t == "STRING") ? QString::fromLatin1(r.data) : QString::fromUtf8(r.data);
        return {Found::Text, text, secret};
    }
    // A picture or another format without text reads as the empty text.
    return {Found::NoText, QString(), secret};
}

Clipboard::Read QtClipboard::apply(const Foreign& foreign, Secrets secrets)
{
    const ClipboardPolicy::Read r =
        m_policy.readEnded(foreign.found, foreign.text, foreign.secret, secrets == Secrets::Allow);
    return {r.ok, r.text};
}

void QtClipboard::readTextAsync(std::function<void(const Read&)> done)
{
    if (!x11() || m_qt->ownsClipboard()) {
        done(readOwn(Secrets::Withhold));
        return;
    }
    m_policy.readStarted();
    m_reader.start([this, done = std::move(done)] {
        // Each reader thread has its own connection: xcb connections are not
        // for two threads at once, and the UI thread keeps its own.
        thread_local std::unique_ptr<X11Selection> connection;
        if (!connection || !connection->isConnected()) {
            connection = X11Selection::open();
        }
        const Foreign foreign = connection ? readForeign(*connection, Secrets::Withhold) : Foreign{};
        QMetaObject::invokeMethod(
            this,
            [this, foreign, done] {
                const Read read = apply(foreign, Secrets::Withhold);
                putBackIfDue();
                done(read);
            },
            Qt::QueuedConnection);
    });
}

QMimeData* QtClipboard::otherFormats()
{
    auto* copy = new QMimeData;
    qsizetype total = 0;
    if (x11() && !m_qt->ownsClipboard()) {
        if (!m_x11->hasOwner()) {
            return copy;
        }
        // One budget for the whole copy: an owner that lists formats it never serves
        // costs at most this long, not a second per format, on the UI thread.
        QElapsedTimer spent;
        spent.start();
        auto left = [&spent] { return int(std::max<qint64>(0, CopyBudgetMs - spent.elapsed())); };
        X11Selection::Status status = X11Selection::Status::Error;
        const QByteArrayList targets = m_x11->targets(left(), &status, left());
        for (const QByteArray& t : targets) {
            if (isTextTarget(t) || isMetaTarget(t) || isSecretMark(t) || !t.contains('/')
                || t == ClipboardPolicy::PutBackMark) {
                continue;
            }
            if (left() == 0) {
                qCWarning(lcClipboard) << "clipboard owner too slow: not every format was kept";
                break;
            }
            const X11Selection::Result r = m_x11->fetch(t, left(), CopyCap - total, left());
            if (r.status == X11Selection::Status::Ok) {
                total += r.data.size();
                copy->setData(QString::fromLatin1(t), r.data);
            }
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
            if (total + bytes.size() > CopyCap) {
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
