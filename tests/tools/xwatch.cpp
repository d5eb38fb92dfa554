// An X event watcher for the benchmarks: one process that learns what happens on
// the display from the server's events, never by polling or by starting tools.
//
//   xwatch start --class NAME [--click] [--timeout-ms T] -- PROGRAM [ARGS...]
//       starts PROGRAM as its child and prints, as they happen:
//         "pid P"                     the child's process id
//         "tray MS WINDOW X Y"        ms from the exec to NAME's tray icon embedded and viewable
//         "main MS WINDOW"            with --click: the icon pressed once where it came to rest,
//                                     then ms from the exec to NAME's first large window viewable
//       then stays the child's parent until the child ends (it exits with it).
//   xwatch ping --window W [--every-ms P]
//       sends W _NET_WM_PING every P ms (10 by default, one outstanding at a time)
//       until its standard input closes, then prints "stall MS pings N": the longest
//       wait for an answer, that is how long W's event loop could not react.
//   xwatch click X Y
//       one press and release of the left button at X Y.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_connection_t* c = nullptr;
xcb_window_t root = 0;

xcb_atom_t atom(const char* name)
{
    static std::map<std::string, xcb_atom_t> cache;
    auto it = cache.find(name);
    if (it != cache.end()) {
        return it->second;
    }
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    cache[name] = a;
    return a;
}

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return s;
}

// The instance and class parts of WM_CLASS, lower case.
std::vector<std::string> wmClass(xcb_window_t w)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    std::vector<std::string> parts;
    if (r) {
        const char* v = static_cast<const char*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r);
        int start = 0;
        for (int i = 0; i <= n; ++i) {
            if (i == n || v[i] == '\0') {
                if (i > start) {
                    parts.push_back(lower(std::string(v + start, size_t(i - start))));
                }
                start = i + 1;
            }
        }
        free(r);
    }
    return parts;
}

struct Place
{
    bool viewable = false;
    bool atRoot = true;
    int x = 0, y = 0, width = 0, height = 0;
};

Place place(xcb_window_t w)
{
    Place p;
    auto attrCookie = xcb_get_window_attributes(c, w);
    auto geoCookie = xcb_get_geometry(c, w);
    auto treeCookie = xcb_query_tree(c, w);
    auto transCookie = xcb_translate_coordinates(c, w, root, 0, 0);
    if (auto* a = xcb_get_window_attributes_reply(c, attrCookie, nullptr)) {
        p.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
    }
    if (auto* g = xcb_get_geometry_reply(c, geoCookie, nullptr)) {
        p.width = g->width;
        p.height = g->height;
        free(g);
    }
    if (auto* t = xcb_query_tree_reply(c, treeCookie, nullptr)) {
        p.atRoot = t->parent == root;
        free(t);
    }
    if (auto* t = xcb_translate_coordinates_reply(c, transCookie, nullptr)) {
        p.x = t->dst_x;
        p.y = t->dst_y;
        free(t);
    }
    return p;
}

void click(int x, int y)
{
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

void sync()
{
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void watch(xcb_window_t w, uint32_t mask)
{
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
}

int start(const std::string& name, bool clickIcon, int timeoutMs, char** argv)
{
    // Every top-level window is created at the root, and a tray icon leaves it
    // when the tray takes it: the root's substructure shows both.
    watch(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    sync();
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        std::perror("xwatch: exec");
        _exit(127);
    }
    std::printf("pid %d\n", int(pid));
    std::fflush(stdout);

    // Windows seen at the root, and the windows their parents are now, so that
    // a parent's mapping makes us look again.
    std::set<xcb_window_t> seen;
    std::map<xcb_window_t, bool> ours; // window -> WM_CLASS matched (unknown: absent)
    xcb_window_t icon = 0;
    bool mainFound = !clickIcon;
    const uint32_t childMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

    auto isOurs = [&](xcb_window_t w) {
        auto it = ours.find(w);
        if (it != ours.end() && it->second) {
            return true;
        }
        for (const std::string& part : wmClass(w)) {
            if (part == name) {
                ours[w] = true;
                return true;
            }
        }
        return false;
    };
    auto look = [&]() {
        for (xcb_window_t w : seen) {
            if ((icon && mainFound) || !isOurs(w)) {
                continue;
            }
            const Place p = place(w);
            if (!p.viewable) {
                continue;
            }
            if (!icon && !p.atRoot && p.width > 4 && p.width <= 32 && p.height <= 32) {
                icon = w;
                std::printf("tray %.3f %u %d %d\n", msSince(t0), w, p.x + p.width / 2, p.y + p.height / 2);
                std::fflush(stdout);
            } else if (icon && !mainFound && w != icon && p.width > 100) {
                mainFound = true;
                std::printf("main %.3f %u\n", msSince(t0), w);
                std::fflush(stdout);
            }
        }
    };

    const Clock::time_point deadline = t0 + std::chrono::milliseconds(timeoutMs);
    bool childGone = false;
    Clock::time_point clicked;
    Clock::time_point lastChange = Clock::now();
    const auto Settle = std::chrono::milliseconds(20);
    int clicks = 0;
    while (!(icon && mainFound)) {
        // The tray lays its icons out after taking one: press where the icon has
        // come to rest (nothing moved for Settle), and again if a press was lost.
        const auto now = Clock::now();
        if (icon && !mainFound && clicks < 3 && now - lastChange >= Settle
            && (clicks == 0 || now - clicked > std::chrono::milliseconds(2000))) {
            const Place p = place(icon);
            click(p.x + p.width / 2, p.y + p.height / 2);
            clicked = now;
            if (++clicks > 1) {
                std::printf("pressed again %.3f\n", msSince(t0));
                std::fflush(stdout);
            }
        }
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0) {
            std::printf("timeout %.3f\n", msSince(t0));
            std::fflush(stdout);
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            childGone = true;
            std::printf("exited %.3f\n", msSince(t0));
            std::fflush(stdout);
            break;
        }
        // The child's end arrives as no event: wake now and then to see it. Events
        // that came in with a reply (place(), wmClass()) already wait in xcb's queue,
        // where the socket shows nothing: no wait then.
        xcb_generic_event_t* ev = xcb_poll_for_queued_event(c);
        if (!ev) {
            pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&pfd, 1, std::min(left, icon ? 5 : 200));
            ev = xcb_poll_for_event(c);
        }
        bool changed = false;
        for (; ev; ev = xcb_poll_for_event(c)) {
            switch (ev->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_create_notify_event_t*>(ev);
                if (e->parent == root) {
                    watch(e->window, childMask);
                    seen.insert(e->window);
                    changed = true;
                }
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(ev);
                if (seen.count(e->window) && e->parent != root) {
                    // The new parent's own mapping changes whether the icon can be seen.
                    watch(e->parent, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
                }
                changed = true;
                break;
            }
            case XCB_MAP_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_PROPERTY_NOTIFY:
                changed = true;
                break;
            default:
                break;
            }
            free(ev);
        }
        if (changed) {
            lastChange = Clock::now();
            look();
        }
    }
    if (childGone) {
        return 1;
    }
    xcb_disconnect(c);
    // Stay the child's parent, so that whoever started us can wait for both.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int ping(xcb_window_t target, int everyMs)
{
    // The target answers by sending the message back to the root window, Qt for
    // structure, GTK for substructure listeners.
    watch(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    uint32_t serial = 0;
    bool waiting = false;
    Clock::time_point sent;
    Clock::time_point next = Clock::now();
    double longest = 0;
    int answered = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (!waiting && now >= next) {
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = target;
            ev.type = atom("WM_PROTOCOLS");
            ev.data.data32[0] = atom("_NET_WM_PING");
            ev.data.data32[1] = ++serial;
            ev.data.data32[2] = target;
            xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
            xcb_flush(c);
            waiting = true;
            sent = Clock::now();
        }
        int waitMs = waiting ? 50 : int(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count());
        // An answer read in with a reply waits in xcb's queue, unseen by poll().
        xcb_generic_event_t* ev = xcb_poll_for_queued_event(c);
        pollfd pfds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
        poll(pfds, 2, ev ? 0 : std::max(0, waitMs));
        if (pfds[1].revents) {
            char buf[256];
            if (read(0, buf, sizeof buf) <= 0) {
                free(ev);
                break;
            }
        }
        for (ev = ev ? ev : xcb_poll_for_event(c); ev; ev = xcb_poll_for_event(c)) {
            if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                if (waiting && m->type == atom("WM_PROTOCOLS") && m->data.data32[0] == atom("_NET_WM_PING")
                    && m->data.data32[1] == serial && m->data.data32[2] == target) {
                    waiting = false;
                    ++answered;
                    longest = std::max(longest, msSince(sent));
                    next = sent + std::chrono::milliseconds(everyMs);
                }
            }
            free(ev);
        }
        if (xcb_connection_has_error(c)) {
            break;
        }
    }
    // A ping still unanswered at the end counts for as long as it has waited.
    if (waiting) {
        longest = std::max(longest, msSince(sent));
    }
    std::printf("stall %.3f pings %d\n", longest, answered);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xwatch start|ping|click ...\n");
        return 2;
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "xwatch: no X display\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::string mode = argv[1];
    std::string name;
    bool clickIcon = false;
    int timeoutMs = 30000;
    xcb_window_t target = 0;
    int everyMs = 10;
    int i = 2;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--class") {
            name = lower(next());
        } else if (a == "--click") {
            clickIcon = true;
        } else if (a == "--timeout-ms") {
            timeoutMs = std::atoi(next());
        } else if (a == "--window") {
            target = xcb_window_t(std::strtoul(next(), nullptr, 0));
        } else if (a == "--every-ms") {
            everyMs = std::max(1, std::atoi(next()));
        } else if (mode == "click" && i + 1 < argc) {
            click(std::atoi(argv[i]), std::atoi(argv[i + 1]));
            return 0;
        }
    }
    if (mode == "start" && !name.empty() && i < argc) {
        return start(name, clickIcon, timeoutMs, argv + i);
    }
    if (mode == "ping" && target) {
        return ping(target, everyMs);
    }
    std::fprintf(stderr, "xwatch: bad arguments\n");
    return 2;
}
