#pragma once

#include "platform/clipboard/ClipboardPolicy.h"
#include "platform/wayland/DataControlGlue.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>

struct wl_display;
struct wl_proxy;
struct wl_registry;
class QSocketNotifier;
class QTimer;

namespace datacontrol {


// One read of the selection's text; `ok` is false when the source did not
// answer in time or the text is withheld as a secret.
struct Read
{
    bool ok = false;
    QString text;
};

// Whether a format marks the data as a password manager's secret.
using SecretMark = bool (*)(const QByteArray& format);

// One selection offer of another client (or of our own source), with the
// formats the compositor announced for it.
struct Offer
{
    quint64 id = 0;
    wl_proxy* proxy = nullptr;
    QByteArrayList mimes;

    void addMime(const char* mime)
    {
        // However many a source lists, a read looks at these.
        if (mimes.size() < 256) {
            mimes.append(QByteArray(mime));
        }
    }
};

// What one source of ours offers, format by format.
struct SourceData
{
    quint64 generation = 0;
    QHash<QByteArray, QByteArray> data;
};

// The compositor connection of the data-control clipboard. Everything in it
// runs on one worker thread, driven by socket notifiers: reads and writes of
// the selection never wait in a blocking call, so a silent peer costs a timer
// and never the program's windows. Requests are queued jobs that run one after
// the other, so that reads land in the order they were asked for.
class Session : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReadTimeoutMs = 1000;
    // However chatty a source is, one read never takes longer than this.
    static constexpr int TotalLimitMs = 10000;
    static constexpr qsizetype TextCap = 512 * 1024 * 1024;
    static constexpr qsizetype CopyCap = 32 * 1024 * 1024;
    // Other formats copied along when only the text is replaced: the time
    // that copy may take in all.
    static constexpr int CopyBudgetMs = 1000;
    // An end of file with nothing written waits this long before asking the
    // compositor whether its source is still there.
    static constexpr int EmptyGraceMs = 100;

    enum class Status { Ok, TimedOut, TooBig, Error };

    /** Connects to the compositor and waits for the first selection; null when
     *  there is no Wayland compositor or it offers no data-control protocol. */
    static std::unique_ptr<Session> connect(SecretMark isSecretMark);
    /** Whether a compositor is reachable and offers a data-control protocol. */
    static bool offered();
    /** A session on a glue of the caller's, with no compositor behind it:
     *  the caller plays the compositor's events. */
    static std::unique_ptr<Session> over(std::unique_ptr<Glue> glue, SecretMark isSecretMark);
    ~Session() override;

    /** The protocol in use: "ext_data_control_v1" or "wlr_data_control_unstable_v1". */
    QByteArray protocol() const { return m_protocol; }

    // Worker-thread side. start() first, in the worker thread.
    void start();
    void readText(bool allowSecret, bool urgent, std::function<void(const Read&)> done);
    void write(quint64 generation, const QString& text, bool keepOtherFormats);
    void clear();

    // Listener entry points, called by the protocol glue.
    void onDataOffer(wl_proxy* offer);
    void onSelection(wl_proxy* offer);
    void onPrimarySelection(wl_proxy* offer);
    void onFinished();
    void onSend(wl_proxy* source, const char* mime, int fd);
    void onCancelled(wl_proxy* source);
    void onGlobal(uint32_t name, const char* interface, uint32_t version);
    void onPutBackChecked();
    void onEmptyConfirmed(quint64 offerId);

    static bool isTextMime(const QByteArray& mime);

Q_SIGNALS:
    /** The selection changed (also to empty). */
    void selectionChanged();
    /** The source written as `generation` is no longer the selection. */
    void lost(quint64 generation);

private:
    using Job = std::function<void(std::function<void()> finished)>;
    struct Transfer;
    struct Writer;

    explicit Session(SecretMark isSecretMark = nullptr);
    bool handshake();
    // An urgent read goes ahead of other reads, never ahead of a write.
    void push(Job job, bool read, bool urgent = false);
    void runNext();
    void fetch(const QByteArray& mime, qsizetype cap, std::function<void(Status, const QByteArray&)> done,
               int limitMs = TotalLimitMs);
    void onTransferReadable();
    void confirmEmpty();
    void endTransfer(Status status);
    void fetchOthers(std::shared_ptr<QHash<QByteArray, QByteArray>> into, QByteArrayList mimes,
                     std::shared_ptr<QElapsedTimer> spent,
                     std::function<void()> done);
    void own(quint64 generation, const QString& text, const QHash<QByteArray, QByteArray>& others);
    void keepAlive();
    void dispatch();
    void flush();
    bool broken() const;
    void dropOffer(Offer*& offer);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_proxy* m_seat = nullptr;
    wl_proxy* m_manager = nullptr;
    wl_proxy* m_device = nullptr;
    std::unique_ptr<Glue> m_glue;
    SecretMark m_isSecretMark = nullptr;
    QByteArray m_protocol;
    uint32_t m_extName = 0, m_extVersion = 0, m_wlrName = 0, m_wlrVersion = 0, m_seatName = 0;
    bool m_finished = false;

    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;

    QHash<wl_proxy*, Offer*> m_offers;
    Offer* m_selection = nullptr;
    Offer* m_primary = nullptr;
    quint64 m_lastOfferId = 0;

    QHash<wl_proxy*, SourceData> m_sources;
    wl_proxy* m_active = nullptr;
    // What reads mean: the text to put back when a source goes away.
    ClipboardPolicy m_policy;
    std::function<void()> m_putBackFinished;

    struct Queued
    {
        Job job;
        bool read = false;
    };
    std::deque<Queued> m_jobs;
    bool m_busy = false;
    std::unique_ptr<Transfer> m_transfer;
    std::list<std::unique_ptr<Writer>> m_writers;
};

} // namespace datacontrol
