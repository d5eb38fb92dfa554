/*
 * Reads the CLIPBOARD selection over an X connection of its own, blocking the caller within time
 * limits. targets and fetch both go through transfer, which checks for an owner and lends the
 * request one property on a window that is never shown. runTransfer then waits for the owner's
 * answer and collects the value through readProperty, whole or chunk by chunk (INCR). A transfer
 * that times out or fails leaves its property tainted, and once all are tainted a new window
 * replaces the old one. Atoms and their names are cached in both directions.
 */
#include "platform/x11/X11Selection.h"

#include <QHash>
#include <QVector>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// 1 MiB per GetProperty reply keeps single replies small for the server.
constexpr uint32_t kPieceLongs = 256 * 1024;
// TARGETS lists are a few hundred bytes; anything near this is garbage.
constexpr qsizetype kTargetsCap = 1024 * 1024;
// One property per request in flight: an owner that answers after we gave up
// writes into a property we no longer read, not into the current one.
constexpr int kPropertyCount = 8;

// xcb hands out replies and events as malloc'ed blocks, so they need free, not delete.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

template<typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

} // namespace

// Holds the connection and everything tied to it: the requestor window, the property slots and the
// atom caches. It takes over the connection given to the constructor and disconnects it at the
// end.
struct X11Selection::Impl
{
    // Missing means there was no property to read. Failed covers a lost reply and a property that
    // vanished between two pieces.
    enum class Read { Ok, Missing, TooBig, Failed };

    explicit Impl(xcb_connection_t* conn);
    ~Impl();

    bool broken() const { return xcb_connection_has_error(m_conn) != 0; }
    xcb_atom_t intern(const QByteArray& name);
    void createWindow();
    int pickProperty();
    xcb_window_t currentOwner();
    bool ownerPresent() { return currentOwner() != XCB_NONE; }
    Read readProperty(xcb_atom_t property, qsizetype cap, QByteArray& out, xcb_atom_t& type, uint8_t& format);
    Status transfer(xcb_atom_t target, int idleTimeoutMs, int totalLimitMs, qsizetype cap, QByteArray& data,
                    xcb_atom_t& type, uint8_t& format, const std::function<bool()>& stop = {});
    Status runTransfer(xcb_atom_t target, xcb_atom_t property, int idleTimeoutMs, int totalLimitMs, qsizetype cap,
                       QByteArray& data, xcb_atom_t& type, uint8_t& format, const std::function<bool()>& stop);
    QByteArrayList atomNames(const QVector<xcb_atom_t>& atoms);

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    bool m_xfixes = false;
    std::array<xcb_atom_t, kPropertyCount> m_properties{};
    // A property is tainted while an owner may still write into it.
    std::array<bool, kPropertyCount> m_tainted{};
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<xcb_atom_t, QByteArray> m_names;
};

X11Selection::Impl::Impl(xcb_connection_t* conn)
    : m_conn(conn)
{
    const xcb_setup_t* setup = xcb_get_setup(m_conn);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    // Without a screen m_root stays XCB_NONE; createWindow then makes no window, and open gives up
    // on the connection.
    if (screen.rem > 0) {
        m_root = screen.data->root;
    }

    // Send all InternAtom requests before waiting for the first reply.
    QByteArrayList names = {"CLIPBOARD", "TARGETS", "INCR"};
    for (int i = 0; i < kPropertyCount; ++i) {
        names.append("NUREVO_SEL" + QByteArray::number(i));
    }
    QVector<xcb_intern_atom_cookie_t> cookies;
    for (const QByteArray& name : names) {
        cookies.append(xcb_intern_atom(m_conn, 0, uint16_t(name.size()), name.constData()));
    }
    static const char xfixes[] = "XFIXES";
    // The size counts the terminating NUL, which is not part of the name: 7 - 1 = 6.
    const xcb_query_extension_cookie_t extension = xcb_query_extension(m_conn, sizeof xfixes - 1, xfixes);
    QVector<xcb_atom_t> atoms;
    // Replies are collected in the order of names. A failed one still appends XCB_NONE, which
    // keeps the fixed indexes below valid: 0 to 2 for the three known names, 3 + i for property
    // slot i.
    for (int i = 0; i < cookies.size(); ++i) {
        XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_conn, cookies[i], nullptr));
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        atoms.append(atom);
        if (atom != XCB_NONE) {
            m_atoms.insert(names[i], atom);
            m_names.insert(atom, names[i]);
        }
    }
    XcbPtr<xcb_query_extension_reply_t> present(xcb_query_extension_reply(m_conn, extension, nullptr));
    m_xfixes = present && present->present;
    m_clipboard = atoms[0];
    m_targets = atoms[1];
    m_incr = atoms[2];
    for (int i = 0; i < kPropertyCount; ++i) {
        m_properties[size_t(i)] = atoms[3 + i];
    }
    createWindow();
}

X11Selection::Impl::~Impl()
{
    xcb_disconnect(m_conn);
}

xcb_atom_t X11Selection::Impl::intern(const QByteArray& name)
{
    // Only successful lookups are cached, so a name whose request failed is asked for again next
    // time.
    const auto it = m_atoms.constFind(name);
    if (it != m_atoms.constEnd()) {
        return it.value();
    }
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_conn, 0, uint16_t(name.size()), name.constData());
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_conn, cookie, nullptr));
    if (!reply || reply->atom == XCB_NONE) {
        return XCB_NONE;
    }
    m_atoms.insert(name, reply->atom);
    m_names.insert(reply->atom, name);
    return reply->atom;
}

void X11Selection::Impl::createWindow()
{
    if (m_window != XCB_NONE) {
        xcb_destroy_window(m_conn, m_window);
    }
    // The taint belongs to the old window's properties, which are destroyed with it. A late owner
    // still names the old window, so its writes cannot reach the new one.
    m_tainted.fill(false);
    if (m_root == XCB_NONE) {
        m_window = XCB_NONE;
        return;
    }
    // Property changes are selected from the start so that no INCR chunk
    // notification can slip in before we listen.
    m_window = xcb_generate_id(m_conn);
    const uint32_t mask = XCB_CW_EVENT_MASK;
    const uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    // The window exists just to receive properties and is never mapped. An input-only window must
    // have depth 0 and border width 0; XCB_COPY_FROM_PARENT is that 0 for the depth.
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, mask, values);
    xcb_flush(m_conn);
}

int X11Selection::Impl::pickProperty()
{
    // The lowest untainted slot is taken, so successful transfers keep reusing the same one. After
    // two timeouts slots 0 and 1 are tainted and the answer is 2; after eight a new window is made
    // and slot 0 is free again.
    for (int i = 0; i < kPropertyCount; ++i) {
        if (!m_tainted[size_t(i)]) {
            return i;
        }
    }
    // Every property may still be written by some late owner: a new window
    // leaves all of them behind at once.
    createWindow();
    return 0;
}

// XCB_NONE stands both for a selection without an owner and for a lost reply; callers that care
// ask broken() to tell them apart.
xcb_window_t X11Selection::Impl::currentOwner()
{
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(m_conn, m_clipboard);
    XcbPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(m_conn, cookie, nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

X11Selection::Impl::Read X11Selection::Impl::readProperty(xcb_atom_t property, qsizetype cap, QByteArray& out,
                                                          xcb_atom_t& type, uint8_t& format)
{
    // Deleting on every piece is safe: the server deletes only once the
    // last piece has been read, and for INCR that deletion asks for more.
    uint32_t offset = 0;
    // Reads one piece per round until nothing is left. A value of 2.5 MiB takes three: 1 MiB at
    // offset 0, 1 MiB at 262144 and 0.5 MiB at 524288, with bytes_after going from 1.5 MiB to 0.5
    // MiB to 0.
    for (;;) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(m_conn, 1, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, kPieceLongs);
        XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_conn, cookie, nullptr));
        if (!reply) {
            return Read::Failed;
        }
        if (reply->type == XCB_NONE) {
            // At offset 0 the property does not exist. Later on it disappeared midway, and the
            // pieces gathered so far are not a whole value.
            return offset == 0 ? Read::Missing : Read::Failed;
        }
        const int length = xcb_get_property_value_length(reply.get());
        if (offset == 0) {
            type = reply->type;
            format = reply->format;
            // The first reply already tells the full size, so an oversized value is turned down
            // before any of it is copied. out may hold earlier INCR chunks, and the cap bounds the
            // sum: with cap 100 and 70 bytes held, a chunk of 30 fits and one of 31 is TooBig.
            if (qsizetype(length) + qsizetype(reply->bytes_after) > cap - out.size()) {
                return Read::TooBig;
            }
        }
        out.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
        if (reply->bytes_after == 0) {
            return Read::Ok;
        }
        // GetProperty counts offsets in 4-byte units. A piece with more to follow is a full 1 MiB,
        // so the division leaves no remainder.
        offset += uint32_t(length) / 4;
    }
}

X11Selection::Status X11Selection::Impl::transfer(xcb_atom_t target, int idleTimeoutMs, int totalLimitMs,
                                                  qsizetype cap, QByteArray& data, xcb_atom_t& type, uint8_t& format,
                                                  const std::function<bool()>& stop)
{
    data.clear();
    type = XCB_NONE;
    format = 0;
    if (broken() || m_window == XCB_NONE || target == XCB_NONE) {
        return Status::Error;
    }
    if (!ownerPresent()) {
        // The owner query also comes back empty when the connection broke during it, which must
        // not pass for an empty clipboard.
        return broken() ? Status::Error : Status::NoOwner;
    }
    // Picked before the request goes out, because this may replace m_window, which the request
    // names as its requestor.
    const int slot = pickProperty();
    const Status status =
        runTransfer(target, m_properties[size_t(slot)], idleTimeoutMs, totalLimitMs, cap, data, type, format, stop);
    // After Ok or Refused the slot can be lent again. After a timeout or an error the owner may
    // still be writing, so the slot stays out of use until the window is replaced, and chunks
    // already gathered are dropped rather than passed off as a value.
    if (status == Status::TimedOut || status == Status::Error) {
        m_tainted[size_t(slot)] = true;
        data.clear();
    }
    return status;
}

X11Selection::Status X11Selection::Impl::runTransfer(xcb_atom_t target, xcb_atom_t property, int idleTimeoutMs,
                                                     int totalLimitMs, qsizetype cap, QByteArray& data,
                                                     xcb_atom_t& type, uint8_t& format,
                                                     const std::function<bool()>& stop)
{
    xcb_convert_selection(m_conn, m_window, m_clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(m_conn);

    // Two deadlines run side by side: hardEnd is fixed for the whole transfer, while idleEnd moves
    // on with each sign of progress. With an idle limit of 1000 ms and a total of 5000, an owner
    // sending a chunk every 900 ms never goes idle but is cut off at about 5000. Negative limits
    // count as 0.
    const SteadyClock::time_point hardEnd = SteadyClock::now() + milliseconds(std::max(totalLimitMs, 0));
    SteadyClock::time_point idleEnd = SteadyClock::now() + milliseconds(std::max(idleTimeoutMs, 0));
    bool incremental = false;
    for (;;) {
        // Drain everything xcb already holds: replies read while waiting for
        // GetProperty may have queued events that poll() would not report.
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(m_conn)}) {
            const uint8_t kind = event->response_type & 0x7f;
            if (kind == XCB_SELECTION_NOTIFY && !incremental) {
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
                // The property is compared as well as the target: a late answer to an abandoned
                // request for the same target names the slot that request was given, not this one.
                if (notify->requestor != m_window || notify->selection != m_clipboard || notify->target != target
                    || (notify->property != XCB_NONE && notify->property != property)) {
                    continue; // an answer to an earlier request
                }
                if (notify->property == XCB_NONE) {
                    return Status::Refused;
                }
                QByteArray value;
                switch (readProperty(property, cap, value, type, format)) {
                case Read::Ok:
                    break;
                // The owner claimed success but left no property behind, which is treated like a
                // refusal.
                case Read::Missing:
                    return Status::Refused;
                case Read::TooBig:
                    // Whole and unread, it would hold server memory until the window goes.
                    xcb_delete_property(m_conn, m_window, property);
                    xcb_flush(m_conn);
                    return Status::Error;
                case Read::Failed:
                    return Status::Error;
                }
                // Any other type means that the property held the complete value.
                if (type != m_incr) {
                    data = value;
                    return Status::Ok;
                }
                // The INCR value is a lower bound of the size; reading it
                // deleted the property, which starts the transfer.
                if (format == 32 && value.size() >= 4) {
                    uint32_t lowerBound = 0;
                    std::memcpy(&lowerBound, value.constData(), sizeof(lowerBound));
                    // The announced size already exceeds the cap, so there is no point in
                    // collecting chunks. The owner may start sending them all the same, which is
                    // why this ends as an error and taints the slot.
                    if (qsizetype(lowerBound) > cap) {
                        return Status::Error;
                    }
                }
                // INCR is the type of the announcement, not of the data. Clearing it lets the
                // first chunk supply the real type and format.
                type = XCB_NONE;
                incremental = true;
                idleEnd = SteadyClock::now() + milliseconds(std::max(idleTimeoutMs, 0));
            } else if (kind == XCB_PROPERTY_NOTIFY && incremental) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                if (notify->window != m_window || notify->atom != property
                    || notify->state != XCB_PROPERTY_NEW_VALUE) {
                    continue; // our own deletions, or another property
                }
                const qsizetype before = data.size();
                xcb_atom_t chunkType = XCB_NONE;
                uint8_t chunkFormat = 0;
                // Appends straight to data, so the cap covers all chunks together. Reading to the
                // end also deletes the property, which is the owner's signal to send the next
                // chunk.
                switch (readProperty(property, cap, data, chunkType, chunkFormat)) {
                case Read::Ok:
                    break;
                // A notice whose property is already gone brings nothing. It is not the end of the
                // transfer, because the closing chunk is a property that exists with length 0.
                case Read::Missing:
                    continue;
                case Read::TooBig:
                case Read::Failed:
                    return Status::Error;
                }
                if (type == XCB_NONE) {
                    type = chunkType;
                    format = chunkFormat;
                }
                // Compares sizes from before and after the read: two chunks of 65536 bytes bring
                // data to 131072, and a third that leaves it there is the end mark.
                if (data.size() == before) {
                    return Status::Ok; // the empty chunk ends the transfer
                }
                idleEnd = SteadyClock::now() + milliseconds(std::max(idleTimeoutMs, 0));
            }
        }
        // The event loop above ends both when the queue is empty and when the connection is lost.
        // Without this test a dead connection would be polled until the deadline.
        if (broken()) {
            return Status::Error;
        }
        const SteadyClock::time_point now = SteadyClock::now();
        const SteadyClock::time_point end = std::min(idleEnd, hardEnd);
        // A stop request shares the timeout's status, since in both cases the owner may still
        // write and the slot has to be tainted.
        if (now >= end || (stop && stop())) {
            return Status::TimedOut;
        }
        pollfd pfd{};
        pfd.fd = xcb_get_file_descriptor(m_conn);
        pfd.events = POLLIN;
        // Rounded up, so that 0.4 ms left becomes a wait of 1; cut down to 0, poll would return at
        // once and the loop would spin until the deadline.
        const auto wait = std::chrono::ceil<milliseconds>(end - now).count();
        // With a stop function the wait is cut into slices, so that it is asked again at least
        // every StopCheckMs while nothing arrives. Waking early does no harm: the next round works
        // out the remaining time afresh.
        const int slice = stop ? StopCheckMs : DefaultTotalLimitMs;
        // An interrupted wait just goes round the loop again, and the deadlines still hold.
        if (poll(&pfd, 1, int(std::min<decltype(wait)>(wait, slice))) < 0 && errno != EINTR) {
            return Status::Error;
        }
    }
}

QByteArrayList X11Selection::Impl::atomNames(const QVector<xcb_atom_t>& atoms)
{
    // Ask for every unknown name before waiting for the first reply.
    QVector<xcb_atom_t> unknown;
    QVector<xcb_get_atom_name_cookie_t> cookies;
    // unknown and cookies grow in step, so that reply i belongs to unknown[i]. The contains test
    // sends one request for an atom that is listed twice.
    for (const xcb_atom_t atom : atoms) {
        if (atom != XCB_NONE && !m_names.contains(atom) && !unknown.contains(atom)) {
            unknown.append(atom);
            cookies.append(xcb_get_atom_name(m_conn, atom));
        }
    }
    for (int i = 0; i < cookies.size(); ++i) {
        XcbPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_conn, cookies[i], nullptr));
        if (reply) {
            const QByteArray name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
            m_names.insert(unknown[i], name);
            m_atoms.insert(name, unknown[i]);
        }
    }
    QByteArrayList names;
    // Keeps the order of atoms but leaves out those without a name, so the result can be shorter
    // and must not be matched to atoms by index.
    for (const xcb_atom_t atom : atoms) {
        const auto it = m_names.constFind(atom);
        if (it != m_names.constEnd()) {
            names.append(it.value());
        }
    }
    return names;
}

X11Selection::X11Selection() = default;

X11Selection::~X11Selection() = default;

std::unique_ptr<X11Selection> X11Selection::open()
{
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        xcb_disconnect(conn); // also frees the error object xcb returns
        return nullptr;
    }
    std::unique_ptr<X11Selection> selection(new X11Selection);
    // From here on Impl owns the connection, so the early return below disconnects it through the
    // destructor.
    selection->d = std::make_unique<Impl>(conn);
    if (selection->d->broken() || selection->d->m_window == XCB_NONE || selection->d->m_clipboard == XCB_NONE) {
        return nullptr;
    }
    return selection;
}

bool X11Selection::isConnected() const
{
    return !d->broken();
}

bool X11Selection::hasXFixes() const
{
    return d->m_xfixes;
}

bool X11Selection::hasOwner()
{
    return !d->broken() && d->ownerPresent();
}

quint32 X11Selection::owner()
{
    // 0 is also the value of XCB_NONE, so a broken connection looks the same as a clipboard
    // without an owner.
    return d->broken() ? 0 : d->currentOwner();
}

QByteArrayList X11Selection::targets(int idleTimeoutMs, Status* status, int totalLimitMs)
{
    QByteArray data;
    xcb_atom_t type = XCB_NONE;
    uint8_t format = 0;
    Status result = d->transfer(d->m_targets, idleTimeoutMs, totalLimitMs, kTargetsCap, data, type, format);
    QVector<xcb_atom_t> atoms;
    if (result == Status::Ok) {
        // A target list is made of 32-bit atoms; in any other format the bytes cannot be read as
        // one, even though the transfer itself went well.
        if (format != 32) {
            result = Status::Error;
        } else {
            // Format 32 arrives as 4-byte values in xcb, unlike Xlib's longs.
            atoms.resize(data.size() / 4);
            // The vector was sized in whole atoms just before, so the copy fits exactly: 24 bytes
            // make 6 atoms.
            std::memcpy(atoms.data(), data.constData(), size_t(atoms.size()) * 4);
        }
    }
    if (status) {
        *status = result;
    }
    // An empty list can also come from an owner that offers nothing; only the status tells that
    // from a failure.
    return result == Status::Ok ? d->atomNames(atoms) : QByteArrayList();
}

X11Selection::Result X11Selection::fetch(const QByteArray& target, int idleTimeoutMs, qsizetype cap, int totalLimitMs,
                                         const std::function<bool()>& stop)
{
    Result result;
    if (d->broken()) {
        return result;
    }
    xcb_atom_t type = XCB_NONE;
    uint8_t format = 0;
    // intern returns XCB_NONE when the name cannot be resolved, and transfer answers that with
    // Error, so it needs no check of its own here.
    result.status =
        d->transfer(d->intern(target), idleTimeoutMs, totalLimitMs, cap, result.data, type, format, stop);
    if (result.status == Status::Ok) {
        // The type is the one the owner gave the data, which need not be the target asked for. If
        // its name cannot be read, type is left empty and the data still counts as Ok.
        const QByteArrayList names = d->atomNames({type});
        result.type = names.isEmpty() ? QByteArray() : names.first();
        result.format = format;
    }
    return result;
}
