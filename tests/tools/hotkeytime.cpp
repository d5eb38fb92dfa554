// Times the hotkey for the benchmarks: presses Ctrl+Alt+V through XTEST, waits
// for the given window to be mapped, presses Esc, waits for it to be unmapped,
// and prints the milliseconds from the key press to the map, one line per
// round ("miss" after two seconds without it).
//
//   hotkeytime --window WID [--count N]

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

xcb_keycode_t code(xcb_key_symbols_t* symbols, xcb_keysym_t sym)
{
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
    const xcb_keycode_t c = codes ? codes[0] : 0;
    std::free(codes);
    return c;
}

void keys(xcb_connection_t* c, const std::vector<xcb_keycode_t>& down)
{
    for (xcb_keycode_t k : down) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    for (auto it = down.rbegin(); it != down.rend(); ++it) {
        xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c);
}

// Waits for a map (or unmap) notification of the window; false after `ms`.
bool waitFor(xcb_connection_t* c, xcb_window_t w, uint8_t type, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const uint8_t t = e->response_type & 0x7F;
            const bool hit = t == type &&
                (type == XCB_MAP_NOTIFY ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window
                                        : reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window) == w;
            std::free(e);
            if (hit) {
                return true;
            }
        }
        pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&p, 1, 5);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    xcb_window_t window = 0;
    int count = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--window")) {
            window = xcb_window_t(std::strtoul(argv[i + 1], nullptr, 0));
        } else if (!std::strcmp(argv[i], "--count")) {
            count = std::atoi(argv[i + 1]);
        }
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!window || xcb_connection_has_error(c)) {
        std::fprintf(stderr, "usage: hotkeytime --window WID [--count N] (with DISPLAY set)\n");
        return 2;
    }
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    const xcb_keycode_t ctrl = code(symbols, 0xFFE3), alt = code(symbols, 0xFFE9), v = code(symbols, 0x76),
                        esc = code(symbols, 0xFF1B);
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        keys(c, {ctrl, alt, v});
        if (waitFor(c, window, XCB_MAP_NOTIFY, 2000)) {
            std::printf("%.2f\n", std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        } else {
            std::printf("miss\n");
        }
        std::fflush(stdout);
        // The window takes the focus a moment after it is mapped.
        for (int tries = 0; tries < 40; ++tries) {
            keys(c, {esc});
            if (waitFor(c, window, XCB_UNMAP_NOTIFY, 50)) {
                break;
            }
        }
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(c);
    return 0;
}
