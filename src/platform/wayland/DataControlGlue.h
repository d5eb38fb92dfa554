#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct wl_display;
struct wl_interface;
struct wl_proxy;

namespace datacontrol {

class Session;
struct Offer;

// What the session asks of the compositor, and no more. The two data-control
// protocols carry the same messages under different names; a glue hides which
// one the compositor gave us. A test drives the session through a glue of its
// own, with the events in whatever order it wants to try.
class Glue
{
public:
    virtual ~Glue() = default;
    virtual wl_proxy* getDevice(wl_proxy* manager, wl_proxy* seat, Session* session) = 0;
    virtual wl_proxy* createSource(wl_proxy* manager, Session* session) = 0;
    virtual void listen(wl_proxy* offer, Offer* record) = 0;
    virtual void offer(wl_proxy* source, const char* mime) = 0;
    virtual void setSelection(wl_proxy* device, wl_proxy* source) = 0;
    // The request carries a copy of `fd`; the caller closes its own.
    virtual void receive(wl_proxy* offer, const char* mime, int fd) = 0;
    virtual void destroyOffer(wl_proxy* offer) = 0;
    virtual void destroySource(wl_proxy* source) = 0;
    virtual void destroyDevice(wl_proxy* device) = 0;
    virtual void destroyManager(wl_proxy* manager) = 0;
    // A round trip: `answered` runs once the compositor has handled every
    // request sent before it (and we every event it sent before its answer).
    // Never runs once the glue is gone.
    virtual void sync(std::function<void()> answered) = 0;
    // Whether the connection has failed for good.
    virtual bool broken() const = 0;
};

// The manager interfaces to look for in the registry.
const wl_interface* extManagerInterface();
const wl_interface* wlrManagerInterface();
std::unique_ptr<Glue> extGlue(wl_display* display);
std::unique_ptr<Glue> wlrGlue(wl_display* display);

} // namespace datacontrol
