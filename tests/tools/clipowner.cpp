// A clipboard owner for the end-to-end tests and benchmarks: it offers what a
// test asks for (a text, a password manager's secret mark, a picture) and can
// time how long the program under test takes to show a new text in its title.
//
//   clipowner serve [--text T] [--secret] [--png FILE] [--silent]
//       owns CLIPBOARD until killed or replaced; prints "ready" once it owns it.
//   clipowner latency --window WID --count N [--interval-ms M] [--size BYTES]
//       [--spacing-ms S] [--ping-ms P]
//       copies N texts in turn and prints one line per copy: the milliseconds
//       from taking the selection to the window's title changing, or "miss".
//       With a spacing, copies start S ms apart whether seen or not. With a ping,
//       the window is sent _NET_WM_PING every P ms throughout, and a last line
//       "stall MS pings K" gives the longest wait for an answer.

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_connection_t* c = nullptr;
xcb_window_t win = 0;
std::map<std::string, xcb_atom_t> atoms;

xcb_atom_t atom(const std::string& name)
{
    auto it = atoms.find(name);
    if (it != atoms.end()) {
        return it->second;
    }
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    atoms[name] = a;
    return a;
}

struct Offer
{
    std::map<xcb_atom_t, std::string> data; // target -> bytes
    bool silent = false;
};

struct Incr
{
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    std::string bytes;
    size_t sent = 0;
};
std::vector<Incr> incrs;
const size_t Chunk = 64 * 1024;

void notify(const xcb_selection_request_event_t* req, xcb_atom_t property)
{
    xcb_selection_notify_event_t ev{};
    ev.response_type = XCB_SELECTION_NOTIFY;
    ev.time = req->time;
    ev.requestor = req->requestor;
    ev.selection = req->selection;
    ev.target = req->target;
    ev.property = property;
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
}

void answer(const Offer& offer, const xcb_selection_request_event_t* req)
{
    if (offer.silent) {
        return;
    }
    const xcb_atom_t property = req->property == XCB_NONE ? req->target : req->property;
    if (req->target == atom("TARGETS")) {
        std::vector<xcb_atom_t> list{atom("TARGETS")};
        for (const auto& kv : offer.data) {
            list.push_back(kv.first);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.data());
        notify(req, property);
        return;
    }
    auto it = offer.data.find(req->target);
    if (it == offer.data.end()) {
        notify(req, XCB_NONE);
        return;
    }
    const std::string& bytes = it->second;
    if (bytes.size() > Chunk) {
        const uint32_t size = uint32_t(bytes.size());
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, req->requestor, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, atom("INCR"), 32, 1, &size);
        incrs.push_back({req->requestor, property, req->target, bytes, 0});
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, req->target, 8,
                            uint32_t(bytes.size()), bytes.data());
    }
    notify(req, property);
}

void continueIncr(const xcb_property_notify_event_t* ev)
{
    if (ev->state != XCB_PROPERTY_DELETE) {
        return;
    }
    for (size_t i = 0; i < incrs.size(); ++i) {
        Incr& t = incrs[i];
        if (t.requestor != ev->window || t.property != ev->atom) {
            continue;
        }
        const size_t n = std::min(Chunk, t.bytes.size() - t.sent);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8, uint32_t(n),
                            t.bytes.data() + t.sent);
        t.sent += n;
        if (n == 0) {
            incrs.erase(incrs.begin() + long(i));
        }
        return;
    }
}

// Events that arrived while waiting for something else; handled before new ones,
// so that a transfer in progress is never dropped.
std::deque<xcb_generic_event_t*> deferred;

xcb_generic_event_t* pollEvent()
{
    if (!deferred.empty()) {
        xcb_generic_event_t* ev = deferred.front();
        deferred.pop_front();
        return ev;
    }
    return xcb_poll_for_event(c);
}

xcb_generic_event_t* waitEvent()
{
    if (!deferred.empty()) {
        return pollEvent();
    }
    return xcb_wait_for_event(c);
}

xcb_timestamp_t serverTime()
{
    // A zero-length append yields a PropertyNotify carrying the server time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, win, atom("CLIPOWNER_TIME"), XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (p->window == win && p->atom == atom("CLIPOWNER_TIME")) {
                const xcb_timestamp_t t = p->time;
                free(ev);
                return t;
            }
        }
        deferred.push_back(ev);
    }
    return XCB_CURRENT_TIME;
}

bool own()
{
    xcb_set_selection_owner(c, win, atom("CLIPBOARD"), serverTime());
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("CLIPBOARD")), nullptr);
    const bool ok = r && r->owner == win;
    free(r);
    return ok;
}

std::string windowTitle(xcb_window_t w)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1 << 16), nullptr);
    std::string s;
    if (r) {
        s.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
        free(r);
    }
    return s;
}

// Handles one event; returns false when the selection was taken from us.
bool handle(xcb_generic_event_t* ev, const Offer& offer)
{
    switch (ev->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        answer(offer, reinterpret_cast<xcb_selection_request_event_t*>(ev));
        break;
    case XCB_PROPERTY_NOTIFY:
        continueIncr(reinterpret_cast<xcb_property_notify_event_t*>(ev));
        break;
    case XCB_SELECTION_CLEAR:
        return false;
    default:
        break;
    }
    return true;
}

int serve(const Offer& offer)
{
    if (!own()) {
        std::fprintf(stderr, "clipowner: could not own CLIPBOARD\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* ev = waitEvent()) {
        const bool keep = handle(ev, offer);
        free(ev);
        xcb_flush(c);
        if (!keep && incrs.empty()) {
            return 0;
        }
    }
    return 0;
}

struct Ping
{
    xcb_window_t target = 0;
    int everyMs = 0;
    uint32_t serial = 0;
    bool waiting = false;
    Clock::time_point sent;
    Clock::time_point next;
    double longestMs = 0;
    int answered = 0;
};

// _NET_WM_PING is answered by the target's event loop, so the time to an answer
// is how long its user interface would take to react.
void sendPing(Ping& ping)
{
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = ping.target;
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("_NET_WM_PING");
    ev.data.data32[1] = ++ping.serial;
    ev.data.data32[2] = ping.target;
    xcb_send_event(c, 0, ping.target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    ping.waiting = true;
    ping.sent = Clock::now();
}

void stepPing(Ping& ping, const xcb_generic_event_t* ev)
{
    if (!ping.everyMs) {
        return;
    }
    const auto now = Clock::now();
    if (ev && (ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev);
        if (m->type == atom("WM_PROTOCOLS") && m->data.data32[0] == atom("_NET_WM_PING") &&
            m->data.data32[1] == ping.serial && m->data.data32[2] == ping.target && ping.waiting) {
            ping.waiting = false;
            ping.answered++;
            ping.longestMs =
                std::max(ping.longestMs, std::chrono::duration<double, std::milli>(now - ping.sent).count());
            ping.next = now + std::chrono::milliseconds(ping.everyMs);
        }
    }
    if (ping.waiting) {
        ping.longestMs = std::max(ping.longestMs, std::chrono::duration<double, std::milli>(now - ping.sent).count());
    } else if (now >= ping.next) {
        sendPing(ping);
    }
}

// Serves the offer and pings until `until`, or until `tag` shows in the target's title.
bool pump(xcb_window_t target, const Offer& offer, Clock::time_point until, const std::string& tag, Ping& ping)
{
    bool seen = false;
    while (Clock::now() < until && !(seen && !tag.empty())) {
        pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        poll(&pfd, 1, std::max(1, std::min(left, ping.everyMs ? 1 : 5)));
        while (xcb_generic_event_t* ev = pollEvent()) {
            if (!tag.empty() && (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                if (p->window == target && windowTitle(target).find(tag) != std::string::npos) {
                    seen = true;
                }
            }
            stepPing(ping, ev);
            handle(ev, offer);
            free(ev);
        }
        stepPing(ping, nullptr);
        xcb_flush(c);
    }
    return seen;
}

int latency(xcb_window_t target, int count, int intervalMs, size_t size, int spacingMs, int pingMs)
{
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, target, XCB_CW_EVENT_MASK, &mask);
    Ping ping;
    ping.target = target;
    ping.everyMs = pingMs;
    if (pingMs) {
        // The answer goes to the root window.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &rootMask);
        ping.next = Clock::now();
    }
    for (int i = 0; i < count; ++i) {
        std::ostringstream os;
        os << "bench-" << getpid() << '-' << i << '-';
        std::string text = os.str();
        const std::string tag = text;
        if (text.size() < size) {
            text.append(size - text.size(), 'x');
        }
        Offer offer;
        offer.data[atom("UTF8_STRING")] = text;
        offer.data[atom("STRING")] = text;
        const auto t0 = Clock::now();
        own();
        xcb_flush(c);
        // With a spacing, copies start that far apart and each one is watched until the next.
        const auto watchEnd = t0 + std::chrono::milliseconds(spacingMs ? spacingMs : 5000);
        const bool seen = pump(target, offer, watchEnd, tag, ping);
        if (seen) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::printf("%.3f\n", ms);
        } else {
            std::printf("miss\n");
        }
        std::fflush(stdout);
        // Keep answering while the program reads the rest of a large text.
        const auto pause = spacingMs ? watchEnd : Clock::now() + std::chrono::milliseconds(intervalMs);
        pump(target, offer, pause, std::string(), ping);
    }
    if (pingMs) {
        std::printf("stall %.3f pings %d\n", ping.longestMs, ping.answered);
    }
    return 0;
}

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: clipowner serve|latency ...\n");
        return 2;
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "clipowner: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    win = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &mask);

    const std::string mode = argv[1];
    Offer offer;
    xcb_window_t target = 0;
    int count = 50;
    int interval = 50;
    int spacing = 0;
    int ping = 0;
    size_t size = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--text") {
            const std::string t = next();
            offer.data[atom("UTF8_STRING")] = t;
            offer.data[atom("STRING")] = t;
            offer.data[atom("text/plain;charset=utf-8")] = t;
        } else if (a == "--secret") {
            offer.data[atom("x-kde-passwordManagerHint")] = "secret";
        } else if (a == "--png") {
            offer.data[atom("image/png")] = readFile(next());
        } else if (a == "--silent") {
            offer.silent = true;
        } else if (a == "--window") {
            target = xcb_window_t(std::strtoul(next(), nullptr, 0));
        } else if (a == "--count") {
            count = std::atoi(next());
        } else if (a == "--interval-ms") {
            interval = std::atoi(next());
        } else if (a == "--spacing-ms") {
            spacing = std::atoi(next());
        } else if (a == "--ping-ms") {
            ping = std::atoi(next());
        } else if (a == "--size") {
            size = size_t(std::strtoull(next(), nullptr, 10));
        }
    }
    if (mode == "serve") {
        return serve(offer);
    }
    if (mode == "latency" && target) {
        return latency(target, count, interval, size, spacing, ping);
    }
    std::fprintf(stderr, "clipowner: bad arguments\n");
    return 2;
}
