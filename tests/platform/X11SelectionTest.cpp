/*
 * Tests reading the X clipboard from owners that behave well, decline, stay silent or leave in the
 * middle of a transfer. Two kinds of owner are used: xclip run as a child process for ordinary
 * data, and ManualOwner for answers that need exact timing. The tests share one private X server
 * but open a new X11Selection each, and each starts only once the clipboard has no owner. Since a
 * fetch blocks its caller, a ManualOwner that has to answer during it runs in a second thread.
 * Ownership changes come from other connections, so they are polled for with waitForOwner.
 */
#include "platform/x11/X11Selection.h"

#include "XvfbServer.h"

#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Handed on to the child, which finds the X server through DISPLAY in it.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Far above the 10 MiB sample, so tests that pass it do not run into the size limit.
constexpr qsizetype kBigCap = 64 * 1024 * 1024;

// A quiet child process, ended and reaped when it goes out of scope.
class Child
{
public:
    // Takes the arguments by value because argv points into their buffers, which must stay alive
    // and writable until the spawn has returned.
    explicit Child(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        // The argument array has to end in a null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Searches PATH and returns an error number on failure. The pid is then unspecified, so it
        // is set to -1, which keeps the destructor from signalling some other process.
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (m_pid > 0) {
            // Ending the child also drops its clipboard ownership, though the server may notice a
            // little later. waitpid blocks until the process is gone, so no zombie stays behind.
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would signal and reap the same pid twice.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// Takes CLIPBOARD and reads its requests only when told: until then it is
// as silent as a hung program.
class ManualOwner
{
public:
    ManualOwner()
        : m_conn(xcb_connect(nullptr, nullptr))
    {
        // xcb_connect returns an object even on failure, so the error is asked for separately. The
        // destructor disconnects in that case too.
        if (xcb_connection_has_error(m_conn)) {
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
        m_window = xcb_generate_id(m_conn);
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = atom("CLIPBOARD");
        xcb_set_selection_owner(m_conn, m_window, m_clipboard, XCB_CURRENT_TIME);
        // Once the constructor returns, the server has processed the claim to the selection.
        sync();
    }
    ~ManualOwner() { xcb_disconnect(m_conn); }
    ManualOwner(const ManualOwner&) = delete;
    ManualOwner& operator=(const ManualOwner&) = delete;

    /** Answers the oldest request, waiting up to 2 s for one; null `data` declines it. */
    bool answer(const QByteArray* data)
    {
        const auto end = SteadyClock::now() + 2s;
        while (SteadyClock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_conn);
            if (!event) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
                free(event);
                continue;
            }
            const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            if (data) {
                // The data must be in the requestor's property before the notification goes out,
                // because that event tells it to read.
                xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    request->target, 8, uint32_t(data->size()), data->constData());
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            // A notification without a property is how the X selection protocol says no.
            notify.property = data ? request->property : xcb_atom_t(XCB_NONE);
            // With an empty event mask the event goes to the client that created the requestor's
            // window.
            xcb_send_event(m_conn, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char*>(&notify));
            free(event);
            sync();
            return true;
        }
        return false;
    }

    /** Answers the oldest request incrementally (INCR) with one chunk of
     *  `chunk`, then goes away before the empty chunk that would end it. */
    bool answerIncrAndLeave(const QByteArray& chunk)
    {
        xcb_selection_request_event_t request{};
        if (!nextRequest(request)) {
            return false;
        }
        // Told of the requestor's deletions, which ask for the next chunk.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Event masks are kept per client, so the requestor's own choice is untouched. This must
        // precede the notification, or the first deletion could be missed.
        xcb_change_window_attributes(m_conn, request.requestor, XCB_CW_EVENT_MASK, &mask);
        // Announces four times what is sent: for a chunk of 64 KiB, 262144 bytes.
        const uint32_t size = uint32_t(chunk.size()) * 4;
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, request.requestor, request.property, atom("INCR"), 32, 1,
                            &size);
        notify(request, request.property);
        // The first deletion is that of the INCR marker and releases the chunk, making sent 1. The
        // second is that of the chunk, makes sent 2 and ends the loop.
        for (int sent = 0; sent < 2;) {
            if (!waitForDeletion(request)) {
                return false;
            }
            if (sent++ == 0) {
                xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                    request.target, 8, uint32_t(chunk.size()), chunk.constData());
                sync();
            }
        }
        // Disconnecting destroys the window and with it the ownership. The new connection gives
        // the destructor a valid one to close.
        xcb_disconnect(m_conn);
        m_conn = xcb_connect(nullptr, nullptr);
        return true;
    }

    // Gives up the clipboard while staying connected, so hasOwner can turn false before this
    // object dies.
    void release()
    {
        xcb_set_selection_owner(m_conn, XCB_NONE, m_clipboard, XCB_CURRENT_TIME);
        sync();
    }

private:
    // Waits for a reply, which proves that the server has handled everything sent before it.
    void sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    bool nextRequest(xcb_selection_request_event_t& out)
    {
        const auto end = SteadyClock::now() + 2s;
        while (SteadyClock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_conn);
            if (!event) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            const bool request = (event->response_type & 0x7f) == XCB_SELECTION_REQUEST;
            if (request) {
                // Copied out because the event is freed before returning.
                out = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            }
            free(event);
            if (request) {
                return true;
            }
        }
        return false;
    }

    // Waits up to 2 s for the requestor to delete the property of this request. Each call has its
    // own 2 s.
    bool waitForDeletion(const xcb_selection_request_event_t& request)
    {
        const auto end = SteadyClock::now() + 2s;
        while (SteadyClock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_conn);
            if (!event) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            // The type is tested first, so the other fields are read only for a property event.
            // The state matters as well: the owner's own writes to the property raise the same
            // event with another state.
            const bool deleted = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && change->window == request.requestor && change->atom == request.property
                && change->state == XCB_PROPERTY_DELETE;
            free(event);
            if (deleted) {
                return true;
            }
        }
        return false;
    }

    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
    {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = request.time;
        n.requestor = request.requestor;
        n.selection = request.selection;
        n.target = request.target;
        n.property = property;
        xcb_send_event(m_conn, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<char*>(&n));
        sync();
    }

    xcb_atom_t atom(const char* name)
    {
        // The zero asks the server to create the atom if it does not exist yet. A failed request
        // gives XCB_NONE.
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        free(reply);
        return result;
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE;
};

class X11SelectionTest : public ::testing::Test
{
protected:
    // A private server: the tests neither clobber a desktop clipboard nor
    // race each other when CTest runs them in parallel.
    static void SetUpTestSuite()
    {
        // Without xclip no server is started, and the null pointer makes SetUp skip the tests.
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
            return;
        }
        s_server = XvfbServer::start();
    }

    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_server) {
            GTEST_SKIP() << "needs Xvfb and xclip";
        }
        m_selection = X11Selection::open();
        ASSERT_TRUE(m_selection);
        ASSERT_TRUE(waitForOwner(false)); // whatever an earlier test offered is gone
    }

    // Polls every 10 ms for up to 5 s, as the change is made by another process or connection.
    // False means that the wanted state never came.
    bool waitForOwner(bool wanted)
    {
        const auto end = SteadyClock::now() + 5s;
        while (m_selection->hasOwner() != wanted) {
            if (SteadyClock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    /** Offers `data` as CLIPBOARD through xclip; the owner lives as long as the result. */
    std::unique_ptr<Child> offer(const QByteArray& data, const char* type = nullptr)
    {
        // Deleted when this function returns, which is early enough because xclip has read it by
        // then.
        QTemporaryFile file;
        // xclip opens the file by name, so the buffered bytes must be flushed out first.
        if (!file.open() || file.write(data) != data.size() || !file.flush()) {
            return nullptr;
        }
        // With -quiet xclip stays in the foreground, so the spawned process is itself the owner
        // and ending it clears the clipboard.
        std::vector<std::string> args{"xclip", "-selection", "clipboard", "-quiet"};
        if (type) {
            args.insert(args.end(), {"-t", type});
        }
        args.insert(args.end(), {"-i", file.fileName().toStdString()});
        auto owner = std::make_unique<Child>(args);
        // xclip has read the file once it owns the selection.
        if (!owner->started() || !waitForOwner(true)) {
            return nullptr;
        }
        return owner;
    }

    static inline std::unique_ptr<XvfbServer> s_server;
    std::unique_ptr<X11Selection> m_selection;
};

// Appends whole lines until 10 MiB is reached, so no multi-byte character is cut. The overshoot is
// less than a line, which the reserved size allows for.
QByteArray tenMegabytes()
{
    const QByteArray line = QByteArray(u8"長い行のテキスト 0123456789 abcdefghijklmnopqrstuvwxyz\n");
    QByteArray text;
    text.reserve(10 * 1024 * 1024 + line.size());
    while (text.size() < 10 * 1024 * 1024) {
        text.append(line);
    }
    return text;
}

// The 8 header bytes and 16 rounds of all 256 byte values, 4104 bytes in all.
QByteArray pngLike()
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 4096; ++i) {
        bytes.append(char(i % 256)); // NULs and high bytes survive untouched
    }
    return bytes;
}

} // namespace

TEST_F(X11SelectionTest, readsBackWhatTheOwnerOffers)
{
    struct Case
    {
        const char* name;
        QByteArray data;
        const char* type; // for xclip -t; none offers UTF8_STRING
        QByteArray target;
    };
    const Case cases[] = {
        {"japanese", QByteArray(u8"日本語のテキスト、改行も\n含む 🎌"), nullptr, "UTF8_STRING"},
        {"png", pngLike(), "image/png", "image/png"},
        {"tenMegabytesIncr", tenMegabytes(), nullptr, "UTF8_STRING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner of the round before has been ended, but the server may not have dropped it
        // yet.
        ASSERT_TRUE(waitForOwner(false));
        const auto owner = offer(c.data, c.type);
        ASSERT_TRUE(owner);

        // Starts as a failure, so Ok has to be set by the call.
        X11Selection::Status status = X11Selection::Status::Error;
        const QByteArrayList targets = m_selection->targets(2000, &status);
        EXPECT_EQ(status, X11Selection::Status::Ok);
        EXPECT_TRUE(targets.contains(c.target));
        EXPECT_EQ(targets.contains("UTF8_STRING"), c.target == "UTF8_STRING");

        const X11Selection::Result result = m_selection->fetch(c.target, 2000, kBigCap);
        EXPECT_EQ(result.status, X11Selection::Status::Ok);
        EXPECT_EQ(result.data.size(), c.data.size());
        EXPECT_TRUE(result.data == c.data);
        // The reply says what it is, so that a text request answered otherwise can be told.
        EXPECT_EQ(result.type, c.target);
        EXPECT_EQ(result.format, 8);
    }
}

TEST_F(X11SelectionTest, knowsWhetherTheServerAnnouncesNewOwners)
{
    EXPECT_TRUE(m_selection->hasXFixes());
    // Kept so that later tests open the shared server again; the selection from SetUp is already
    // connected to it and is not affected.
    const QByteArray display = qgetenv("DISPLAY");
    {
        const std::unique_ptr<XvfbServer> bare = XvfbServer::start({QStringLiteral("-extension"), QStringLiteral("XFIXES")});
        ASSERT_TRUE(bare);
        // Declared after the server and so destroyed before it, closing the connection while the
        // server still runs.
        const std::unique_ptr<X11Selection> there = X11Selection::open();
        ASSERT_TRUE(there);
        EXPECT_FALSE(there->hasXFixes());
    }
    qputenv("DISPLAY", display);
}

TEST_F(X11SelectionTest, ownerThatDeclinesIsRefused)
{
    ManualOwner owner;
    ASSERT_TRUE(waitForOwner(true));
    // fetch blocks this thread, so the refusal has to come from another one, joined before the
    // owner goes out of scope.
    std::thread answering([&owner] { owner.answer(nullptr); });
    const X11Selection::Result result = m_selection->fetch("UTF8_STRING", 2000, kBigCap);
    answering.join();
    EXPECT_EQ(result.status, X11Selection::Status::Refused);
}

TEST_F(X11SelectionTest, reportsNoOwner)
{
    EXPECT_FALSE(m_selection->hasOwner());
    X11Selection::Status status = X11Selection::Status::Ok;
    EXPECT_TRUE(m_selection->targets(500, &status).isEmpty());
    EXPECT_EQ(status, X11Selection::Status::NoOwner);
    EXPECT_EQ(m_selection->fetch("UTF8_STRING", 500, kBigCap).status, X11Selection::Status::NoOwner);
}

TEST_F(X11SelectionTest, silentOwnerTimesOutAndItsLateAnswerIsIgnored)
{
    ManualOwner silent;
    ASSERT_TRUE(waitForOwner(true));
    const auto start = SteadyClock::now();
    const X11Selection::Result result = m_selection->fetch("UTF8_STRING", 500, kBigCap);
    EXPECT_EQ(result.status, X11Selection::Status::TimedOut);
    // Bounded by the idle timeout, not by Qt's 15 s.
    EXPECT_LT(SteadyClock::now() - start, 3s);

    // The answer to the abandoned request arrives while the next one waits.
    const QByteArray stale("stale");
    // The abandoned request still lies in the owner's queue, so it is found without waiting.
    ASSERT_TRUE(silent.answer(&stale));
    // Must come before the new offer, or offer would take this owner for xclip.
    silent.release();
    ASSERT_TRUE(waitForOwner(false));
    const auto owner = offer("fresh");
    ASSERT_TRUE(owner);
    const X11Selection::Result next = m_selection->fetch("UTF8_STRING", 2000, kBigCap);
    EXPECT_EQ(next.status, X11Selection::Status::Ok);
    EXPECT_EQ(next.data.toStdString(), "fresh");
}

TEST_F(X11SelectionTest, anIncrementalTransferWhoseOwnerLeavesHalfWayGivesNoText)
{
    ManualOwner owner;
    ASSERT_TRUE(waitForOwner(true));
    bool answered = false;
    std::thread answering([&] { answered = owner.answerIncrAndLeave(QByteArray(64 * 1024, 'x')); });
    const X11Selection::Result result = m_selection->fetch("UTF8_STRING", 500, kBigCap);
    answering.join();
    // Read only after the join, which makes the other thread's write visible. It shows that the
    // transfer really got as far as the chunk.
    ASSERT_TRUE(answered);
    EXPECT_NE(result.status, X11Selection::Status::Ok);
    EXPECT_TRUE(result.data.isEmpty());
}

TEST_F(X11SelectionTest, aTotalLimitEndsTheRequestBeforeTheIdleTimeout)
{
    ManualOwner silent;
    ASSERT_TRUE(waitForOwner(true));
    const auto start = SteadyClock::now();
    // Idle limit 20 s, total limit 200 ms: with the call below about 0.4 s is expected, so the 5 s
    // bound can hold only if the total limit counts.
    EXPECT_EQ(m_selection->fetch("UTF8_STRING", 20000, kBigCap, 200).status, X11Selection::Status::TimedOut);
    EXPECT_EQ(m_selection->targets(20000, nullptr, 200).size(), 0);
    EXPECT_LT(SteadyClock::now() - start, 5s);
}

TEST_F(X11SelectionTest, aStopThatTurnsTrueEndsTheWaitForASilentOwner)
{
    ManualOwner silent;
    ASSERT_TRUE(waitForOwner(true));
    const quint32 owner = m_selection->owner();
    EXPECT_NE(owner, 0u);
    // What a newer copy tells a fetch of the other formats while it waits.
    std::atomic<bool> newer{false};
    std::thread copy([&] {
        std::this_thread::sleep_for(100ms);
        newer = true;
    });
    const auto start = SteadyClock::now();
    const X11Selection::Result result =
        m_selection->fetch("image/png", 20000, kBigCap, 20000, [&] { return newer.load(); });
    copy.join();
    EXPECT_EQ(result.status, X11Selection::Status::TimedOut);
    EXPECT_LT(SteadyClock::now() - start, 5s);
    // The owner is the same window on every connection; none once it left.
    EXPECT_EQ(X11Selection::open()->owner(), owner);
    silent.release();
    ASSERT_TRUE(waitForOwner(false));
    EXPECT_EQ(m_selection->owner(), 0u);
}

TEST_F(X11SelectionTest, dataOverTheCapIsAnErrorAndTheNextRequestWorks)
{
    auto big = offer(tenMegabytes());
    ASSERT_TRUE(big);
    // The cap is 1 MiB against 10 MiB on offer.
    EXPECT_EQ(m_selection->fetch("UTF8_STRING", 2000, 1024 * 1024).status, X11Selection::Status::Error);
    big.reset();

    ASSERT_TRUE(waitForOwner(false));
    const auto owner = offer(u8"次の読み取り");
    ASSERT_TRUE(owner);
    // Uses the same X11Selection as the failed request, so leftovers of the broken transfer would
    // show up here.
    const X11Selection::Result next = m_selection->fetch("UTF8_STRING", 2000, kBigCap);
    EXPECT_EQ(next.status, X11Selection::Status::Ok);
    EXPECT_TRUE(next.data == QByteArray(u8"次の読み取り"));
}
