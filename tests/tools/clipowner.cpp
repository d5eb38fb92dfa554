// A clipboard owner for the end-to-end tests and benchmarks: it offers what a
// test asks for (a text, a password manager's secret mark, a picture) and can
// time how long the program under test takes to show a new text in its title.
//
//   clipowner serve [--text T | --text-file FILE] [--secret] [--png FILE] [--silent]
//       [--unserved N] [--reply-type ATOM] [--ignore-first N]
//       owns CLIPBOARD until killed or replaced; prints "ready" once it owns it.
//       --text-file offers the UTF-8 text of FILE (a text too long for a command line).
//       --unserved lists N more formats that it never answers; --reply-type
//       answers every data request with a 32-bit value of that type instead.
//       --ignore-first leaves its first N requests for data unanswered, as an
//       owner too busy to serve a large text in time does.
//   clipowner latency (--window WID | --file PATH) --count N [--interval-ms M]
//       [--size BYTES] [--fill x|mixed] [--spacing-ms S] [--gap-ms MIN-MAX --seed K]
//       [--tag PREFIX]
//       copies N texts in turn and prints one line per copy: the milliseconds
//       from taking the selection to the text's tag showing in the window's
//       title (or in the file at PATH, for a program that shows no title), or
//       "miss". With a spacing, copies start S ms apart whether seen or not.
//       The fill makes up the size: "x" repeats one letter; "mixed" gives lines
//       ending in CR LF, Japanese and ASCII in the even copies, ASCII log lines
//       in the odd ones, as a history of real copies holds. A gap range waits
//       a random time, uniform over MIN..MAX ms (seeded by K), after each copy
//       is seen instead of the fixed interval, so that no copy keeps step with
//       a program's own timer. Each text starts with PREFIX, the copy's number
//       and "-" (PREFIX is "bench-PID-" unless given), so that what a program
//       kept can be counted in its history afterwards. Without --window and
//       --file, nothing is watched: each copy is served for its spacing or gap.

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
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
    std::vector<xcb_atom_t> unserved;
    xcb_atom_t replyType = XCB_NONE;
    int ignoreFirst = 0;
};
int dataRequests = 0;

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
        list.insert(list.end(), offer.unserved.begin(), offer.unserved.end());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(list.size()), list.data());
        notify(req, property);
        return;
    }
    if (std::find(offer.unserved.begin(), offer.unserved.end(), req->target) != offer.unserved.end()) {
        return; // listed, never served
    }
    auto it = offer.data.find(req->target);
    if (it == offer.data.end()) {
        notify(req, XCB_NONE);
        return;
    }
    if (++dataRequests <= offer.ignoreFirst) {
        return;
    }
    if (offer.replyType != XCB_NONE) {
        const uint32_t value = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, property, offer.replyType, 32, 1, &value);
        notify(req, property);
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

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// Where a program shows what it recorded: its window's title, or a file it writes.
struct Recorded
{
    xcb_window_t window = 0;
    std::string path;
    int inotify = -1;

    bool shows(const std::string& tag) const
    {
        if (window) {
            return windowTitle(window).find(tag) != std::string::npos;
        }
        return readFile(path.c_str()).find(tag) != std::string::npos;
    }
};

// Serves the offer until `until`, or until `tag` shows where the program records.
bool pump(const Recorded& where, const Offer& offer, Clock::time_point until, const std::string& tag)
{
    bool seen = false;
    while (Clock::now() < until && !(seen && !tag.empty())) {
        pollfd pfds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {where.inotify, POLLIN, 0}};
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        poll(pfds, where.inotify >= 0 ? 2 : 1, std::max(1, std::min(left, 5)));
        if (where.inotify >= 0 && (pfds[1].revents & POLLIN)) {
            char buf[4096];
            if (read(where.inotify, buf, sizeof buf) > 0 && !tag.empty() && where.shows(tag)) {
                seen = true;
            }
        }
        while (xcb_generic_event_t* ev = pollEvent()) {
            if (!tag.empty() && where.window && (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                if (p->window == where.window && where.shows(tag)) {
                    seen = true;
                }
            }
            handle(ev, offer);
            free(ev);
        }
        xcb_flush(c);
    }
    return seen;
}

// `size` bytes of text after `tag`, as the fill asks.
std::string makeText(const std::string& tag, size_t size, const std::string& fill, int index)
{
    std::string text = tag;
    if (fill != "mixed") {
        if (text.size() < size) {
            text.append(size - text.size(), 'x');
        }
        return text;
    }
    char line[256];
    for (int n = 0; text.size() < size; ++n) {
        if (index % 2 == 0) {
            std::snprintf(line, sizeof line,
                          "\xe5\xb1\xa5\xe6\xad\xb4 %03d \xe8\xa1\x8c%05d "
                          "\xe3\x82\xaf\xe3\x83\xaa\xe3\x83\x83\xe3\x83\x97\xe3\x83\x9c\xe3\x83\xbc\xe3\x83\x89"
                          "\xe3\x81\xae\xe5\x86\x85\xe5\xae\xb9 abcdefghijklmnopqrstuvwxyz 0123456789\r\n",
                          index, n);
        } else {
            std::snprintf(line, sizeof line,
                          "2026-12-20 09:%02d:%02d.%03d INFO  worker-%d GET /api/items/%d took %d ms\r\n", n / 60 % 60,
                          n % 60, n % 1000, n % 8, n * 7 + index, n % 97);
        }
        text += line;
    }
    text.resize(size);
    return text;
}

struct Gap
{
    int minMs = 0;
    int maxMs = -1; // none: the fixed interval
    std::mt19937 random;

    bool random_() const { return maxMs >= minMs; }
    int next() { return std::uniform_int_distribution<int>(minMs, maxMs)(random); }
};

int latency(Recorded where, int count, int intervalMs, size_t size, const std::string& fill, int spacingMs,
            int timeoutMs, Gap gap, std::string prefix)
{
    if (prefix.empty()) {
        prefix = "bench-" + std::to_string(getpid()) + "-";
    }
    const bool watched = where.window || !where.path.empty();
    if (!watched && !spacingMs && !gap.random_()) {
        spacingMs = intervalMs;
    }
    if (where.window) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, where.window, XCB_CW_EVENT_MASK, &mask);
    } else {
        // The file may not exist yet, and programs replace it by renaming: watch its folder.
        const std::string folder = where.path.substr(0, where.path.rfind('/') + 1);
        where.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(where.inotify, folder.empty() ? "." : folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    for (int i = 0; i < count; ++i) {
        std::ostringstream os;
        os << prefix << i << '-';
        const std::string tag = os.str();
        const std::string text = makeText(tag, size, fill, i);
        Offer offer;
        offer.data[atom("UTF8_STRING")] = text;
        offer.data[atom("STRING")] = text;
        const auto t0 = Clock::now();
        own();
        xcb_flush(c);
        // With a spacing, copies start that far apart and each one is watched until the next.
        const int wait = gap.random_() ? gap.next() : intervalMs;
        const auto watchEnd = t0 + std::chrono::milliseconds(spacingMs ? spacingMs : watched ? timeoutMs : wait);
        const bool seen = pump(where, offer, watchEnd, tag);
        if (seen) {
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            std::printf("%.3f\n", ms);
        } else {
            std::printf("miss\n");
        }
        std::fflush(stdout);
        // Keep answering while the program reads the rest of a large text.
        const auto pause = spacingMs || !watched ? watchEnd : Clock::now() + std::chrono::milliseconds(wait);
        pump(where, offer, pause, std::string());
    }
    return 0;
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
    int count = 50;
    int interval = 50;
    int spacing = 0;
    int timeout = 5000;
    std::string fill = "x";
    Recorded where;
    size_t size = 0;
    Gap gap;
    std::string prefix;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--text" || a == "--text-file") {
            const std::string t = a == "--text" ? std::string(next()) : readFile(next());
            offer.data[atom("UTF8_STRING")] = t;
            offer.data[atom("STRING")] = t;
            offer.data[atom("text/plain;charset=utf-8")] = t;
        } else if (a == "--secret") {
            offer.data[atom("x-kde-passwordManagerHint")] = "secret";
        } else if (a == "--png") {
            offer.data[atom("image/png")] = readFile(next());
        } else if (a == "--silent") {
            offer.silent = true;
        } else if (a == "--unserved") {
            const int n = std::atoi(next());
            for (int k = 0; k < n; ++k) {
                offer.unserved.push_back(atom("application/x-unserved-" + std::to_string(k)));
            }
        } else if (a == "--ignore-first") {
            offer.ignoreFirst = std::atoi(next());
        } else if (a == "--reply-type") {
            offer.replyType = atom(next());
        } else if (a == "--window") {
            where.window = xcb_window_t(std::strtoul(next(), nullptr, 0));
        } else if (a == "--file") {
            where.path = next();
        } else if (a == "--fill") {
            fill = next();
        } else if (a == "--timeout-ms") {
            timeout = std::atoi(next());
        } else if (a == "--count") {
            count = std::atoi(next());
        } else if (a == "--interval-ms") {
            interval = std::atoi(next());
        } else if (a == "--spacing-ms") {
            spacing = std::atoi(next());
        } else if (a == "--gap-ms") {
            const std::string range = next();
            const size_t dash = range.find('-');
            gap.minMs = std::atoi(range.c_str());
            gap.maxMs = dash == std::string::npos ? gap.minMs : std::atoi(range.c_str() + dash + 1);
        } else if (a == "--seed") {
            gap.random.seed(std::uint32_t(std::strtoul(next(), nullptr, 10)));
        } else if (a == "--tag") {
            prefix = next();
        } else if (a == "--size") {
            size = size_t(std::strtoull(next(), nullptr, 10));
        }
    }
    if (mode == "serve") {
        return serve(offer);
    }
    if (mode == "latency") {
        return latency(where, count, interval, size, fill, spacing, timeout, gap, prefix);
    }
    std::fprintf(stderr, "clipowner: bad arguments\n");
    return 2;
}
