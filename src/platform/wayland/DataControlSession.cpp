#include "platform/wayland/DataControlSession.h"

#include "platform/clipboard/ClipboardPolicy.h"

#include "platform/wayland/DataControlGlue.h"
#include "platform/wayland/PipeIo.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcDataControl, "nurevo.clipboard.wayland")

namespace datacontrol {

namespace {

// Text formats in the order we prefer to read them; all but STRING are UTF-8.
const QByteArrayList TextMimes = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};

QByteArray normalized(const QByteArray& mime)
{
    QByteArray m = mime.toLower();
    m.replace(' ', QByteArray());
    return m;
}

const wl_registry_listener registryListener = {
    [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
        static_cast<Session*>(data)->onGlobal(name, interface, version);
    },
    [](void*, wl_registry*, uint32_t) {},
};

void retire(QSocketNotifier* notifier, QTimer* timer)
{
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace

// One read of the current selection through a pipe.
struct Session::Transfer
{
    quint64 offerId = 0;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;
    QElapsedTimer total;
    qsizetype cap = 0;
    int limitMs = 0;
    QByteArray data;
    std::function<void(Status, const QByteArray&)> done;
    // An end with nothing written, waiting for the compositor's word on
    // whether the source is still there.
    bool confirming = false;

    ~Transfer()
    {
        // Often ended from inside the notifier's own signal.
        retire(notifier, idle);
        pipeio::close(fd);
    }
};

// One answer to another client's paste from a source of ours.
struct Session::Writer
{
    int fd = -1;
    QByteArray data;
    qsizetype written = 0;
    QSocketNotifier* notifier = nullptr;
    QTimer* idle = nullptr;

    ~Writer()
    {
        retire(notifier, idle);
        pipeio::close(fd);
    }
};

bool Session::isTextMime(const QByteArray& mime)
{
    const QByteArray m = normalized(mime);
    return m.startsWith("text/plain") || m == "utf8_string" || m == "string" || m == "text" || m == "compound_text";
}

void Session::onGlobal(uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, extManagerInterface()->name) == 0) {
        m_extName = name;
        m_extVersion = version;
    } else if (std::strcmp(interface, wlrManagerInterface()->name) == 0) {
        m_wlrName = name;
        m_wlrVersion = version;
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && m_seatName == 0) {
        // The first seat is the one the user types on.
        m_seatName = name;
    }
}

bool Session::offered()
{
    Session probe;
    probe.m_display = wl_display_connect(nullptr);
    if (!probe.m_display) {
        return false;
    }
    probe.m_registry = wl_display_get_registry(probe.m_display);
    wl_registry_add_listener(probe.m_registry, &registryListener, &probe);
    if (wl_display_roundtrip(probe.m_display) < 0) {
        return false;
    }
    return (probe.m_extName != 0 || probe.m_wlrName != 0) && probe.m_seatName != 0;
}

Session::Session(SecretMark isSecretMark)
    : m_isSecretMark(isSecretMark)
{
}

std::unique_ptr<Session> Session::connect(SecretMark isSecretMark)
{
    std::unique_ptr<Session> session(new Session(isSecretMark));
    if (!session->handshake()) {
        return nullptr;
    }
    return session;
}

std::unique_ptr<Session> Session::over(std::unique_ptr<Glue> glue, SecretMark isSecretMark)
{
    std::unique_ptr<Session> session(new Session(isSecretMark));
    session->m_glue = std::move(glue);
    session->m_device = session->m_glue->getDevice(nullptr, nullptr, session.get());
    return session;
}

bool Session::handshake()
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    if (wl_display_roundtrip(m_display) < 0 || m_seatName == 0 || (m_extName == 0 && m_wlrName == 0)) {
        return false;
    }
    m_seat = static_cast<wl_proxy*>(wl_registry_bind(m_registry, m_seatName, &wl_seat_interface, 1));
    if (m_extName != 0) {
        m_glue = extGlue(m_display);
        m_manager = static_cast<wl_proxy*>(wl_registry_bind(m_registry, m_extName, extManagerInterface(), 1));
        m_protocol = QByteArrayLiteral("ext_data_control_v1");
    } else {
        m_glue = wlrGlue(m_display);
        m_manager = static_cast<wl_proxy*>(
            wl_registry_bind(m_registry, m_wlrName, wlrManagerInterface(), std::min<uint32_t>(m_wlrVersion, 2)));
        m_protocol = QByteArrayLiteral("wlr_data_control_unstable_v1");
    }
    m_device = m_glue->getDevice(m_manager, m_seat, this);
    // The device reports the selection it starts with in answer to its creation.
    return wl_display_roundtrip(m_display) >= 0 && !m_finished;
}

Session::~Session()
{
    m_transfer.reset();
    m_writers.clear();
    if (m_glue) {
        for (auto it = m_offers.begin(); it != m_offers.end(); ++it) {
            m_glue->destroyOffer(it.key());
            delete it.value();
        }
        for (auto it = m_sources.begin(); it != m_sources.end(); ++it) {
            m_glue->destroySource(it.key());
        }
        if (m_device) {
            m_glue->destroyDevice(m_device);
        }
        if (m_manager) {
            m_glue->destroyManager(m_manager);
        }
    }
    // Pending round trips go with the glue, before the display they live on.
    m_glue.reset();
    if (m_seat) {
        wl_proxy_destroy(m_seat);
    }
    if (m_registry) {
        wl_registry_destroy(m_registry);
    }
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

bool Session::broken() const
{
    return m_finished || !m_glue || m_glue->broken();
}

void Session::start()
{
    // A reader that closes its end early must give us EPIPE, not end the
    // program: keep SIGPIPE pending on this thread instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    if (!m_display) {
        return; // a test's glue: its events come from the test
    }
    const int fd = wl_display_get_fd(m_display);
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(m_readNotifier, &QSocketNotifier::activated, this, &Session::dispatch);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_writeNotifier, &QSocketNotifier::activated, this, &Session::flush);
    wl_display_dispatch_pending(m_display);
    flush();
}

void Session::dispatch()
{
    if (broken()) {
        m_readNotifier->setEnabled(false);
        return;
    }
    while (wl_display_prepare_read(m_display) != 0) {
        wl_display_dispatch_pending(m_display);
    }
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        qCWarning(lcDataControl) << "the compositor connection broke:" << std::strerror(errno);
        m_readNotifier->setEnabled(false);
    }
    flush();
}

void Session::flush()
{
    if (!m_display || broken()) {
        return;
    }
    const int r = wl_display_flush(m_display);
    if (m_writeNotifier) {
        // A full socket takes the rest when it has room again.
        m_writeNotifier->setEnabled(r < 0 && errno == EAGAIN);
    }
}

void Session::dropOffer(Offer*& offer)
{
    if (!offer) {
        return;
    }
    if (offer != m_selection && offer != m_primary) {
        m_offers.remove(offer->proxy);
        m_glue->destroyOffer(offer->proxy);
        delete offer;
    }
    offer = nullptr;
}

void Session::onDataOffer(wl_proxy* proxy)
{
    auto* record = new Offer;
    record->id = ++m_lastOfferId;
    record->proxy = proxy;
    m_offers.insert(proxy, record);
    m_glue->listen(proxy, record);
}

void Session::onSelection(wl_proxy* proxy)
{
    Offer* previous = m_selection;
    const quint64 previousId = previous ? previous->id : 0;
    m_selection = proxy ? m_offers.value(proxy) : nullptr;
    if (previous != m_selection) {
        dropOffer(previous);
    }
    if (!m_selection && !m_active && previousId != 0 && m_policy.emptied()) {
        keepAlive();
    }
    Q_EMIT selectionChanged();
}

void Session::onPrimarySelection(wl_proxy* proxy)
{
    // Never read: the program works with the clipboard only.
    Offer* previous = m_primary;
    m_primary = proxy ? m_offers.value(proxy) : nullptr;
    if (previous != m_primary) {
        dropOffer(previous);
    }
}

void Session::onFinished()
{
    qCWarning(lcDataControl) << "the compositor withdrew the clipboard device";
    m_finished = true;
    if (m_device) {
        m_glue->destroyDevice(m_device);
        m_device = nullptr;
    }
}

void Session::keepAlive()
{
    // The source went away and took its text along: keep it pasteable, as on
    // the desktop the program comes from. A copy that reached the compositor
    // before our put-back would be overwritten by it: look at the selection
    // once more, after a round trip, first. A job of its own: a read asked
    // for meanwhile sees the text put back, not the empty moment.
    push(
        [this](std::function<void()> finished) {
            if (broken() || !m_policy.putBackDue()) {
                finished();
                return;
            }
            m_putBackFinished = std::move(finished);
            m_glue->sync([this] { onPutBackChecked(); });
            flush();
        },
        false);
}

void Session::onPutBackChecked()
{
    const std::optional<QString> text = m_policy.putBack(!m_selection && !m_active);
    if (text && !broken()) {
        own(0, *text, {{ClipboardPolicy::PutBackMark, QByteArrayLiteral("1")}});
    }
    if (auto finished = std::move(m_putBackFinished)) {
        m_putBackFinished = nullptr;
        finished();
    }
}

void Session::own(quint64 generation, const QString& text, const QHash<QByteArray, QByteArray>& others)
{
    if (broken()) {
        return;
    }
    SourceData source;
    source.generation = generation;
    source.data = others;
    const QByteArray utf8 = text.toUtf8();
    for (const QByteArray& mime : TextMimes) {
        source.data.insert(mime, mime == "STRING" ? text.toLatin1() : utf8);
    }
    wl_proxy* proxy = m_glue->createSource(m_manager, this);
    // Text first, in our order of preference: some readers take the first format.
    for (const QByteArray& mime : TextMimes) {
        m_glue->offer(proxy, mime.constData());
    }
    for (auto it = others.cbegin(); it != others.cend(); ++it) {
        if (!TextMimes.contains(it.key())) {
            m_glue->offer(proxy, it.key().constData());
        }
    }
    m_sources.insert(proxy, source);
    m_glue->setSelection(m_device, proxy);
    m_active = proxy;
    m_policy.wrote(text);
    flush();
}

void Session::onSend(wl_proxy* source, const char* mime, int fd)
{
    const auto it = m_sources.constFind(source);
    if (it == m_sources.constEnd() || !it->data.contains(QByteArray(mime))) {
        ::close(fd);
        return;
    }
    auto writer = std::make_unique<Writer>();
    writer->fd = fd;
    writer->data = it->data.value(QByteArray(mime));
    pipeio::setNonBlocking(fd);
    Writer* w = writer.get();
    w->notifier = new QSocketNotifier(fd, QSocketNotifier::Write);
    w->idle = new QTimer;
    w->idle->setSingleShot(true);
    w->idle->setInterval(TotalLimitMs);
    auto finish = [this, w] {
        w->notifier->setEnabled(false);
        w->idle->stop();
        QTimer::singleShot(0, this, [this, w] {
            m_writers.remove_if([w](const std::unique_ptr<Writer>& p) { return p.get() == w; });
        });
    };
    QObject::connect(w->idle, &QTimer::timeout, this, finish);
    QObject::connect(w->notifier, &QSocketNotifier::activated, this, [w, finish] {
        const qsizetype before = w->written;
        const pipeio::Filled filled = pipeio::fill(w->fd, w->data, w->written);
        if (filled == pipeio::Filled::More) {
            if (w->written != before) {
                w->idle->start();
            }
            return;
        }
        finish();
    });
    w->idle->start();
    m_writers.push_back(std::move(writer));
}

void Session::onCancelled(wl_proxy* source)
{
    const auto it = m_sources.find(source);
    if (it == m_sources.end()) {
        return;
    }
    const quint64 generation = it->generation;
    m_sources.erase(it);
    m_glue->destroySource(source);
    if (source == m_active) {
        m_active = nullptr;
        m_policy.lostOwnership();
        Q_EMIT lost(generation);
    }
}

void Session::push(Job job, bool read, bool urgent)
{
    auto at = m_jobs.end();
    if (urgent) {
        at = std::find_if(m_jobs.begin(), m_jobs.end(), [](const Queued& q) { return q.read; });
        // Behind the last write, so that a read sees what was written before it.
        for (auto it = at; it != m_jobs.end(); ++it) {
            if (!it->read) {
                at = std::next(it);
            }
        }
    }
    m_jobs.insert(at, Queued{std::move(job), read});
    runNext();
}

void Session::runNext()
{
    if (m_busy || m_jobs.empty()) {
        return;
    }
    Job job = std::move(m_jobs.front().job);
    m_jobs.pop_front();
    m_busy = true;
    job([this] {
        // The next job starts from the event loop, never inside the one ending.
        QTimer::singleShot(0, this, [this] {
            m_busy = false;
            runNext();
        });
    });
}

void Session::fetch(const QByteArray& mime, qsizetype cap, std::function<void(Status, const QByteArray&)> done,
                    int limitMs)
{
    int fds[2];
    if (broken() || !m_selection || !pipeio::open(fds)) {
        done(Status::Error, QByteArray());
        return;
    }
    m_glue->receive(m_selection->proxy, mime.constData(), fds[1]);
    ::close(fds[1]); // the request carries a copy of it
    flush();
    m_transfer = std::make_unique<Transfer>();
    m_transfer->offerId = m_selection->id;
    m_transfer->fd = fds[0];
    m_transfer->cap = cap;
    m_transfer->done = std::move(done);
    m_transfer->total.start();
    m_transfer->notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read);
    QObject::connect(m_transfer->notifier, &QSocketNotifier::activated, this, &Session::onTransferReadable);
    m_transfer->idle = new QTimer;
    m_transfer->idle->setSingleShot(true);
    m_transfer->limitMs = limitMs;
    m_transfer->idle->setInterval(std::min(ReadTimeoutMs, limitMs));
    QObject::connect(m_transfer->idle, &QTimer::timeout, this, [this] { endTransfer(Status::TimedOut); });
    m_transfer->idle->start();
}

void Session::onTransferReadable()
{
    Transfer* t = m_transfer.get();
    if (!t) {
        return;
    }
    switch (pipeio::drain(t->fd, t->data, t->cap)) {
    case pipeio::Drained::More:
        break;
    case pipeio::Drained::End:
        if (t->data.isEmpty()) {
            confirmEmpty();
        } else {
            endTransfer(Status::Ok);
        }
        return;
    case pipeio::Drained::TooBig:
        endTransfer(Status::TooBig);
        return;
    case pipeio::Drained::Error:
        endTransfer(Status::Error);
        return;
    }
    if (t->total.elapsed() > t->limitMs) {
        endTransfer(Status::TimedOut);
        return;
    }
    t->idle->start();
}

void Session::confirmEmpty()
{
    // A source that dies before it writes closes the pipe as one that copied
    // the empty text does; what tells them apart is whether it is still there
    // after a round trip, which the compositor answers only after it has
    // handled a departure that came first. Its death and our end of file are
    // one moment, so the compositor may not have seen the hang-up yet when
    // our request arrives: the round trip starts a little later.
    Transfer* t = m_transfer.get();
    t->notifier->setEnabled(false);
    t->idle->start();
    t->confirming = true;
    const quint64 offerId = t->offerId;
    QTimer::singleShot(EmptyGraceMs, this, [this, offerId] {
        Transfer* now = m_transfer.get();
        if (!now || !now->confirming || now->offerId != offerId || broken()) {
            return;
        }
        m_glue->sync([this, offerId] { onEmptyConfirmed(offerId); });
        flush();
    });
}

void Session::onEmptyConfirmed(quint64 offerId)
{
    Transfer* t = m_transfer.get();
    // The transfer may have timed out meanwhile, and another begun.
    if (!t || !t->confirming || t->offerId != offerId) {
        return;
    }
    endTransfer(Status::Ok);
}

void Session::endTransfer(Status status)
{
    std::unique_ptr<Transfer> t = std::move(m_transfer);
    if (!t) {
        return;
    }
    if (status == Status::Ok && t->data.isEmpty() && (!m_selection || m_selection->id != t->offerId)) {
        // Nothing written, and the source is gone: it died, it did not copy
        // an empty text.
        status = Status::Error;
    }
    if (status != Status::Ok) {
        t->data.clear();
    }
    auto done = std::move(t->done);
    const QByteArray data = std::move(t->data);
    t.reset();
    done(status, data);
}

void Session::readText(bool allowSecret, bool urgent, std::function<void(const Read&)> done)
{
    push(
        [this, allowSecret, done = std::move(done)](std::function<void()> finished) {
            if (broken()) {
                done({false, QString()});
                finished();
                return;
            }
            if (m_active) {
                // Ours, also before the compositor confirms it: a text we put
                // back is there at once, with no empty moment in between.
                done({true, QString::fromUtf8(m_sources.value(m_active).data.value(TextMimes.first()))});
                finished();
                return;
            }
            if (!m_selection) {
                done({true, QString()});
                finished();
                return;
            }
            const QByteArrayList& mimes = m_selection->mimes;
            const bool secret = std::any_of(mimes.cbegin(), mimes.cend(), m_isSecretMark);
            using Found = ClipboardPolicy::Found;
            m_policy.readStarted();
            auto answer = [this, secret, allowSecret, done, finished](Found found, const QString& text) {
                const ClipboardPolicy::Read r = m_policy.readEnded(found, text, secret, allowSecret);
                done({r.ok, r.text});
                if (m_policy.putBackDue()) {
                    keepAlive();
                }
                finished();
            };
            if (secret && !allowSecret) {
                // Never let a password reach the history, the title or a file:
                // it is not even read.
                answer(Found::Failed, QString());
                return;
            }
            QByteArray chosen;
            for (const QByteArray& want : TextMimes) {
                for (const QByteArray& have : mimes) {
                    if (normalized(have) == normalized(want)) {
                        chosen = have;
                        break;
                    }
                }
                if (!chosen.isEmpty()) {
                    break;
                }
            }
            if (chosen.isEmpty()) {
                // A picture or another format without text reads as the empty text.
                answer(Found::NoText, QString());
                return;
            }
            fetch(chosen, TextCap, [chosen, answer](Status status, const QByteArray& bytes) {
                if (status != Status::Ok) {
                    qCWarning(lcDataControl) << "clipboard read failed for" << chosen << int(status);
                    answer(Found::Failed, QString());
                    return;
                }
                answer(Found::Text,
                       normalized(chosen) == "string" ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes));
            });
        },
        true, urgent);
}

void Session::fetchOthers(std::shared_ptr<QHash<QByteArray, QByteArray>> into, QByteArrayList mimes,
                          std::shared_ptr<QElapsedTimer> spent, std::function<void()> done)
{
    // One budget for the whole copy: a source that lists formats it never
    // serves holds the new text back this long at most, not a second or more
    // per format.
    const int left = int(std::max<qint64>(0, CopyBudgetMs - spent->elapsed()));
    if (mimes.isEmpty() || !m_selection || left == 0) {
        if (!mimes.isEmpty()) {
            qCWarning(lcDataControl) << "clipboard source too slow: not every format was kept";
        }
        done();
        return;
    }
    const QByteArray mime = mimes.takeFirst();
    qsizetype total = 0;
    for (const QByteArray& bytes : *into) {
        total += bytes.size();
    }
    fetch(
        mime, CopyCap - total,
        [this, into, mime, mimes, spent, done](Status status, const QByteArray& bytes) {
            if (status == Status::Ok) {
                into->insert(mime, bytes);
            }
            fetchOthers(into, mimes, spent, done);
        },
        left);
}

void Session::write(quint64 generation, const QString& text, bool keepOtherFormats)
{
    push(
        [this, generation, text, keepOtherFormats](std::function<void()> finished) {
            auto others = std::make_shared<QHash<QByteArray, QByteArray>>();
            if (keepOtherFormats && m_active) {
                for (auto it = m_sources[m_active].data.cbegin(); it != m_sources[m_active].data.cend(); ++it) {
                    if (!isTextMime(it.key()) && it.key() != ClipboardPolicy::PutBackMark) {
                        others->insert(it.key(), it.value());
                    }
                }
            }
            QByteArrayList wanted;
            if (keepOtherFormats && !m_active && m_selection) {
                for (const QByteArray& mime : m_selection->mimes) {
                    // Names without a slash are X11 targets the bridge adds.
                    if (!isTextMime(mime) && !m_isSecretMark(mime) && mime.contains('/')
                        && !mime.startsWith("application/x-qt-") && mime != ClipboardPolicy::PutBackMark) {
                        wanted.append(mime);
                    }
                }
            }
            auto spent = std::make_shared<QElapsedTimer>();
            spent->start();
            fetchOthers(others, wanted, spent, [this, generation, text, others, finished] {
                own(generation, text, *others);
                finished();
            });
        },
        false);
}

void Session::clear()
{
    push(
        [this](std::function<void()> finished) {
            if (!broken()) {
                m_glue->setSelection(m_device, nullptr);
                flush();
            }
            // An empty clipboard is what the user asked for: nothing to put back.
            m_policy.cleared();
            m_active = nullptr;
            Offer* previous = m_selection;
            m_selection = nullptr;
            dropOffer(previous);
            finished();
        },
        false);
}

} // namespace datacontrol
