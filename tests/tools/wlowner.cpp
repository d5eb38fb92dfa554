// A clipboard source on a wlroots compositor for the end-to-end tests: it
// offers what a test asks for through the data-control protocol, which needs
// no window and no focus.
//
//   wlowner [--text T] [--size N] [--secret] [--silent] [--once]
//           [--stall-after N] [--die-after N] [--endless] [--mimes K]
//       prints "ready" once its source is the selection, serves pastes until
//       another source replaces it (then exits), or after the first paste
//       with --once. Each paste is written in a plain loop of write() calls,
//       as most programs do, trusting the descriptor to block when the pipe
//       is full. --size N repeats T to N bytes; --secret adds a password
//       manager's secret mark; --silent takes every paste and never writes
//       or closes it; --stall-after N writes N bytes of a paste and then
//       hangs with the pipe open; --die-after N is killed after N bytes of a
//       paste, as a crash would end it; --endless writes T over and over until the reader
//       leaves; --mimes K offers K formats more (application/x-wlowner-K),
//       which it lists and never serves.
//   wlowner --lines
//       copies each line read from stdin in turn (\n in it for a line break)
//       and prints "t NS", the CLOCK_MONOTONIC nanoseconds just before it
//       took the selection; serves pastes meanwhile; ends at end of input.

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

zwlr_data_control_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;
std::string text;
bool secret = false, silent = false, once = false, done = false, lines = false, endless = false;
long long dieAfter = -1, stallAfter = -1;
int extraMimes = 0;

// "ready" once: after the selection is ours, or at the first paste, which can
// come before the round trip that confirms it ends (and a --die-after 0 source
// must have said it first).
void announce()
{
    static bool said = false;
    if (!said) {
        said = true;
        std::printf("ready\n");
        std::fflush(stdout);
    }
}

// write() until all of it is out; false when the reader went away.
bool writeAll(int fd, const char* data, size_t size)
{
    size_t off = 0;
    while (off < size) {
        const ssize_t n = write(fd, data + off, size - off);
        if (n <= 0) {
            return false;
        }
        off += size_t(n);
    }
    return true;
}
std::vector<int> held;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
        manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, version < 2 ? version : 2));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

void send(void*, zwlr_data_control_source_v1*, const char* mime, int32_t fd)
{
    announce();
    if (silent || std::strncmp(mime, "application/x-wlowner-", 22) == 0) {
        held.push_back(fd);
        return;
    }
    const std::string data = std::strcmp(mime, "x-kde-passwordManagerHint") == 0 ? std::string("secret") : text;
    if (endless) {
        while (writeAll(fd, data.data(), data.size())) {
        }
    } else if (stallAfter >= 0) {
        writeAll(fd, data.data(), std::min(data.size(), size_t(stallAfter)));
        held.push_back(fd);
        return;
    } else if (dieAfter >= 0) {
        writeAll(fd, data.data(), std::min(data.size(), size_t(dieAfter)));
        kill(getpid(), SIGKILL);
    } else {
        writeAll(fd, data.data(), data.size());
    }
    close(fd);
    if (once) {
        done = true;
    }
}

void cancelled(void*, zwlr_data_control_source_v1* source)
{
    if (lines) {
        zwlr_data_control_source_v1_destroy(source);
        return;
    }
    done = true;
}

const zwlr_data_control_source_v1_listener sourceListener = {send, cancelled};

// One source per line; each serves the text that was current when it was made.
void sendLine(void* data, zwlr_data_control_source_v1*, const char*, int32_t fd)
{
    const std::string* line = static_cast<const std::string*>(data);
    size_t off = 0;
    while (off < line->size()) {
        const ssize_t n = write(fd, line->data() + off, line->size() - off);
        if (n <= 0) {
            break;
        }
        off += size_t(n);
    }
    close(fd);
}

const zwlr_data_control_source_v1_listener lineListener = {sendLine, cancelled};

int copyLines(wl_display* display, zwlr_data_control_device_v1* device)
{
    std::vector<std::string*> texts; // kept for the whole run: a late paste may still ask
    std::string pending;
    for (;;) {
        wl_display_flush(display);
        pollfd fds[2] = {{0, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            return 1;
        }
        if (fds[1].revents & POLLIN) {
            if (wl_display_dispatch(display) < 0) {
                return 1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buf[65536];
            const ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0) {
                return 0;
            }
            pending.append(buf, size_t(n));
            size_t nl;
            while ((nl = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                for (size_t at; (at = line.find("\\n")) != std::string::npos;) {
                    line.replace(at, 2, "\n");
                }
                auto* text = new std::string(line);
                texts.push_back(text);
                zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
                zwlr_data_control_source_v1_add_listener(source, &lineListener, text);
                for (const char* mime : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}) {
                    zwlr_data_control_source_v1_offer(source, mime);
                }
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                zwlr_data_control_device_v1_set_selection(device, source);
                wl_display_flush(display);
                std::printf("t %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    long long size = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--text" && i + 1 < argc) {
            text = argv[++i];
        } else if (a == "--secret") {
            secret = true;
        } else if (a == "--silent") {
            silent = true;
        } else if (a == "--once") {
            once = true;
        } else if (a == "--lines") {
            lines = true;
        } else if (a == "--size" && i + 1 < argc) {
            size = std::stoll(argv[++i]);
        } else if (a == "--die-after" && i + 1 < argc) {
            dieAfter = std::stoll(argv[++i]);
        } else if (a == "--stall-after" && i + 1 < argc) {
            stallAfter = std::stoll(argv[++i]);
        } else if (a == "--endless") {
            endless = true;
        } else if (a == "--mimes" && i + 1 < argc) {
            extraMimes = std::stoi(argv[++i]);
        }
    }
    if (size >= 0) {
        std::string repeated;
        repeated.reserve(size_t(size));
        while (!text.empty() && repeated.size() < size_t(size)) {
            repeated += text;
        }
        repeated.resize(size_t(size));
        text = std::move(repeated);
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wlowner: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager || !seat) {
        std::fprintf(stderr, "wlowner: no data-control\n");
        return 1;
    }
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(manager, seat);
    if (lines) {
        const int r = copyLines(display, device);
        wl_display_disconnect(display);
        return r;
    }
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    if (secret) {
        zwlr_data_control_source_v1_offer(source, "x-kde-passwordManagerHint");
    }
    for (const char* mime : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"}) {
        zwlr_data_control_source_v1_offer(source, mime);
    }
    for (int k = 1; k <= extraMimes; ++k) {
        zwlr_data_control_source_v1_offer(source, ("application/x-wlowner-" + std::to_string(k)).c_str());
    }
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    announce();
    while (!done && wl_display_dispatch(display) >= 0) {
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
