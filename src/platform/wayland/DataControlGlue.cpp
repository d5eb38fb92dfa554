#include "platform/wayland/DataControlGlue.h"

#include "platform/wayland/DataControlSession.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <set>

namespace datacontrol {

namespace {

// One protocol's names for the data-control messages.
struct Ext
{
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using Source = ext_data_control_source_v1;
    using OfferT = ext_data_control_offer_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using SourceListener = ext_data_control_source_v1_listener;
    using OfferListener = ext_data_control_offer_v1_listener;
    static constexpr const wl_interface* manager = &ext_data_control_manager_v1_interface;
    static constexpr auto getDevice = ext_data_control_manager_v1_get_data_device;
    static constexpr auto createSource = ext_data_control_manager_v1_create_data_source;
    static constexpr auto addDeviceListener = ext_data_control_device_v1_add_listener;
    static constexpr auto addSourceListener = ext_data_control_source_v1_add_listener;
    static constexpr auto addOfferListener = ext_data_control_offer_v1_add_listener;
    static constexpr auto offer = ext_data_control_source_v1_offer;
    static constexpr auto setSelection = ext_data_control_device_v1_set_selection;
    static constexpr auto receive = ext_data_control_offer_v1_receive;
    static constexpr auto destroyOffer = ext_data_control_offer_v1_destroy;
    static constexpr auto destroySource = ext_data_control_source_v1_destroy;
    static constexpr auto destroyDevice = ext_data_control_device_v1_destroy;
    static constexpr auto destroyManager = ext_data_control_manager_v1_destroy;
};

struct Wlr
{
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using Source = zwlr_data_control_source_v1;
    using OfferT = zwlr_data_control_offer_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using SourceListener = zwlr_data_control_source_v1_listener;
    using OfferListener = zwlr_data_control_offer_v1_listener;
    static constexpr const wl_interface* manager = &zwlr_data_control_manager_v1_interface;
    static constexpr auto getDevice = zwlr_data_control_manager_v1_get_data_device;
    static constexpr auto createSource = zwlr_data_control_manager_v1_create_data_source;
    static constexpr auto addDeviceListener = zwlr_data_control_device_v1_add_listener;
    static constexpr auto addSourceListener = zwlr_data_control_source_v1_add_listener;
    static constexpr auto addOfferListener = zwlr_data_control_offer_v1_add_listener;
    static constexpr auto offer = zwlr_data_control_source_v1_offer;
    static constexpr auto setSelection = zwlr_data_control_device_v1_set_selection;
    static constexpr auto receive = zwlr_data_control_offer_v1_receive;
    static constexpr auto destroyOffer = zwlr_data_control_offer_v1_destroy;
    static constexpr auto destroySource = zwlr_data_control_source_v1_destroy;
    static constexpr auto destroyDevice = zwlr_data_control_device_v1_destroy;
    static constexpr auto destroyManager = zwlr_data_control_manager_v1_destroy;
};

template <class P>
class WaylandGlue final : public Glue
{
public:
    explicit WaylandGlue(wl_display* display)
        : m_display(display)
    {
    }

    ~WaylandGlue() override
    {
        for (Pending* pending : m_pending) {
            wl_callback_destroy(pending->callback);
            delete pending;
        }
    }

    wl_proxy* getDevice(wl_proxy* manager, wl_proxy* seat, Session* session) override
    {
        auto* device = P::getDevice(as<typename P::Manager>(manager), reinterpret_cast<wl_seat*>(seat));
        P::addDeviceListener(device, &deviceListener, session);
        return reinterpret_cast<wl_proxy*>(device);
    }
    wl_proxy* createSource(wl_proxy* manager, Session* session) override
    {
        auto* source = P::createSource(as<typename P::Manager>(manager));
        P::addSourceListener(source, &sourceListener, session);
        return reinterpret_cast<wl_proxy*>(source);
    }
    void listen(wl_proxy* offer, Offer* record) override
    {
        P::addOfferListener(as<typename P::OfferT>(offer), &offerListener, record);
    }
    void offer(wl_proxy* source, const char* mime) override { P::offer(as<typename P::Source>(source), mime); }
    void setSelection(wl_proxy* device, wl_proxy* source) override
    {
        P::setSelection(as<typename P::Device>(device), as<typename P::Source>(source));
    }
    void receive(wl_proxy* offer, const char* mime, int fd) override
    {
        P::receive(as<typename P::OfferT>(offer), mime, fd);
    }
    void destroyOffer(wl_proxy* o) override { P::destroyOffer(as<typename P::OfferT>(o)); }
    void destroySource(wl_proxy* s) override { P::destroySource(as<typename P::Source>(s)); }
    void destroyDevice(wl_proxy* d) override { P::destroyDevice(as<typename P::Device>(d)); }
    void destroyManager(wl_proxy* m) override { P::destroyManager(as<typename P::Manager>(m)); }

    void sync(std::function<void()> answered) override
    {
        auto* pending = new Pending{this, wl_display_sync(m_display), std::move(answered)};
        wl_callback_add_listener(pending->callback, &callbackListener, pending);
        m_pending.insert(pending);
    }
    bool broken() const override { return wl_display_get_error(m_display) != 0; }

private:
    struct Pending
    {
        WaylandGlue* glue;
        wl_callback* callback;
        std::function<void()> answered;
    };

    template <class T>
    static T* as(wl_proxy* proxy)
    {
        return reinterpret_cast<T*>(proxy);
    }
    static Session* of(void* data) { return static_cast<Session*>(data); }

    static constexpr typename P::DeviceListener deviceListener = {
        [](void* d, typename P::Device*, typename P::OfferT* o) { of(d)->onDataOffer(reinterpret_cast<wl_proxy*>(o)); },
        [](void* d, typename P::Device*, typename P::OfferT* o) { of(d)->onSelection(reinterpret_cast<wl_proxy*>(o)); },
        [](void* d, typename P::Device*) { of(d)->onFinished(); },
        [](void* d, typename P::Device*, typename P::OfferT* o) {
            of(d)->onPrimarySelection(reinterpret_cast<wl_proxy*>(o));
        },
    };
    static constexpr typename P::SourceListener sourceListener = {
        [](void* d, typename P::Source* s, const char* mime, int32_t fd) {
            of(d)->onSend(reinterpret_cast<wl_proxy*>(s), mime, fd);
        },
        [](void* d, typename P::Source* s) { of(d)->onCancelled(reinterpret_cast<wl_proxy*>(s)); },
    };
    static constexpr typename P::OfferListener offerListener = {
        [](void* d, typename P::OfferT*, const char* mime) { static_cast<Offer*>(d)->addMime(mime); },
    };
    static constexpr wl_callback_listener callbackListener = {
        [](void* data, wl_callback*, uint32_t) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            pending->glue->m_pending.erase(pending.get());
            wl_callback_destroy(pending->callback);
            // Last: it may end the session, and this glue with it.
            std::function<void()> answered = std::move(pending->answered);
            pending.reset();
            answered();
        },
    };

    wl_display* m_display;
    std::set<Pending*> m_pending;
};

} // namespace

const wl_interface* extManagerInterface()
{
    return Ext::manager;
}

const wl_interface* wlrManagerInterface()
{
    return Wlr::manager;
}

std::unique_ptr<Glue> extGlue(wl_display* display)
{
    return std::make_unique<WaylandGlue<Ext>>(display);
}

std::unique_ptr<Glue> wlrGlue(wl_display* display)
{
    return std::make_unique<WaylandGlue<Wlr>>(display);
}

} // namespace datacontrol
