#include "platform/wayland/DataControlGlue.h"
#include "platform/wayland/DataControlSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <optional>
#include <vector>

// The Wayland session driven through a glue of the test's own: the test plays
// the compositor and the other clients, and so decides the order in which
// offers, selections, ends of file and departures reach the session.

namespace {

using datacontrol::Offer;
using datacontrol::Read;
using datacontrol::Session;

class FakeGlue final : public datacontrol::Glue
{
public:
    struct Source
    {
        QByteArrayList mimes;
    };
    struct Receive
    {
        wl_proxy* offer;
        QByteArray mime;
        int fd; // the source's end, ours to write to and close
    };

    ~FakeGlue() override
    {
        for (Receive& r : receives) {
            if (r.fd >= 0) {
                ::close(r.fd);
            }
        }
    }

    wl_proxy* getDevice(wl_proxy*, wl_proxy*, Session*) override { return next(); }
    wl_proxy* createSource(wl_proxy*, Session*) override
    {
        wl_proxy* s = next();
        sources[s] = {};
        return s;
    }
    void listen(wl_proxy* offer, Offer* record) override { records[offer] = record; }
    void offer(wl_proxy* source, const char* mime) override { sources[source].mimes.append(mime); }
    void setSelection(wl_proxy*, wl_proxy* source) override { selections.push_back(source); }
    void receive(wl_proxy* offer, const char* mime, int fd) override
    {
        receives.push_back({offer, QByteArray(mime), ::fcntl(fd, F_DUPFD_CLOEXEC, 0)});
    }
    void destroyOffer(wl_proxy*) override {}
    void destroySource(wl_proxy*) override {}
    void destroyDevice(wl_proxy*) override {}
    void destroyManager(wl_proxy*) override {}
    void sync(std::function<void()> answered) override { roundTrips.push_back(std::move(answered)); }
    bool broken() const override { return false; }

    // The compositor answers the round trips asked for so far.
    void answerRoundTrips()
    {
        std::deque<std::function<void()>> now;
        now.swap(roundTrips);
        for (auto& answered : now) {
            answered();
        }
    }

    std::map<wl_proxy*, Offer*> records;
    std::map<wl_proxy*, Source> sources;
    std::vector<wl_proxy*> selections; // what we made the selection, in order
    std::vector<Receive> receives;
    std::deque<std::function<void()>> roundTrips;

private:
    wl_proxy* next() { return reinterpret_cast<wl_proxy*>(++m_last); }
    quintptr m_last = 0x1000;
};

bool secretMark(const QByteArray& mime)
{
    return mime == "x-kde-passwordManagerHint";
}

template <class Condition>
bool eventually(Condition condition)
{
    QElapsedTimer spent;
    spent.start();
    while (!condition()) {
        if (spent.elapsed() > 5000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class DataControlSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto glue = std::make_unique<FakeGlue>();
        fake = glue.get();
        session = Session::over(std::move(glue), secretMark);
        session->start();
    }

    // Another client copies: the compositor announces its offer, then makes it
    // the selection.
    wl_proxy* copy(QByteArrayList mimes = {"text/plain;charset=utf-8"})
    {
        wl_proxy* offer = reinterpret_cast<wl_proxy*>(++m_lastOffer);
        session->onDataOffer(offer);
        for (const QByteArray& mime : mimes) {
            fake->records.at(offer)->addMime(mime.constData());
        }
        session->onSelection(offer);
        return offer;
    }

    // A read of the selection, begun now; its answer lands in the result.
    std::shared_ptr<std::optional<Read>> startRead(bool allowSecret = false)
    {
        auto result = std::make_shared<std::optional<Read>>();
        session->readText(allowSecret, false, [result](const Read& r) { *result = r; });
        return result;
    }

    // The source's end of the pipe of the last read asked for.
    int sourceEnd()
    {
        EXPECT_TRUE(eventually([this] { return !fake->receives.empty() && fake->receives.back().fd >= 0; }));
        return fake->receives.back().fd;
    }
    void sourceWrites(const QByteArray& bytes)
    {
        ASSERT_EQ(::write(sourceEnd(), bytes.constData(), size_t(bytes.size())), bytes.size());
    }
    void sourceCloses()
    {
        const int fd = sourceEnd();
        ::close(fd);
        fake->receives.back().fd = -1;
    }

    // A whole read: the source writes `text` and closes.
    QString readWhole(const QByteArray& text)
    {
        auto r = startRead();
        sourceWrites(text);
        sourceCloses();
        EXPECT_TRUE(eventually([&] { return r->has_value(); }));
        return r->has_value() && (*r)->ok ? (*r)->text : QStringLiteral("<failed>");
    }

    // The texts we made the selection, in order (null: we cleared it).
    QStringList putBacks() const
    {
        QStringList texts;
        for (wl_proxy* s : fake->selections) {
            texts.append(s ? QString::fromUtf8(pasteOf(s)) : QStringLiteral("<cleared>"));
        }
        return texts;
    }

    // What a paste of our source gives, through its pipe.
    QByteArray pasteOf(wl_proxy* source) const
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return "<no pipe>";
        }
        session->onSend(source, "text/plain;charset=utf-8", fds[1]);
        QByteArray got;
        char buffer[4096];
        eventually([&] {
            const int flags = ::fcntl(fds[0], F_GETFL);
            ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, n);
            }
            return n == 0;
        });
        ::close(fds[0]);
        return got;
    }

    // Lets queued jobs run without the compositor saying anything.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    FakeGlue* fake = nullptr;
    std::unique_ptr<Session> session;

private:
    quintptr m_lastOffer = 0x100000;
};

// A paste-once source leaves as soon as it has served the one read, often
// while that read is still draining the pipe: whichever of "empty" and the end
// of file comes first, the text is read whole, once, and put back once after
// the read (not the text before, not twice).
TEST_F(DataControlSessionTest, aSourceThatLeavesDuringTheReadIsPutBackAfterTheReadInEitherOrder)
{
    for (const bool emptyFirst : {true, false}) {
        SCOPED_TRACE(emptyFirst ? "empty, then end of file" : "end of file, then empty");
        SetUp();
        copy();
        ASSERT_EQ(readWhole("前の文"), QStringLiteral("前の文"));
        copy();
        auto r = startRead();
        sourceWrites("一度だけ");
        if (emptyFirst) {
            session->onSelection(nullptr);
            settle();
            EXPECT_TRUE(fake->selections.empty()) << "put back before the read ended";
            sourceCloses();
        } else {
            sourceCloses();
            ASSERT_TRUE(eventually([&] { return r->has_value(); }));
            session->onSelection(nullptr);
        }
        ASSERT_TRUE(eventually([&] { return r->has_value(); }));
        EXPECT_TRUE((*r)->ok);
        EXPECT_EQ((*r)->text, QStringLiteral("一度だけ"));
        ASSERT_TRUE(eventually([&] { return !fake->roundTrips.empty(); }));
        fake->answerRoundTrips();
        EXPECT_EQ(putBacks(), QStringList{QStringLiteral("一度だけ")});
        // Our put-back carries the mark that lets a compositor keep a newer copy.
        ASSERT_EQ(fake->selections.size(), 1u);
        EXPECT_TRUE(fake->sources[fake->selections[0]].mimes.contains("application/x-kde-onlyReplaceEmpty"));
    }
}

// A copy that reaches the compositor after its "empty" but before our
// put-back is the newer text: it stays the selection.
TEST_F(DataControlSessionTest, aNewerCopyBetweenTheEmptyMomentAndThePutBackIsNotOverwritten)
{
    copy();
    ASSERT_EQ(readWhole("古い文"), QStringLiteral("古い文"));
    session->onSelection(nullptr);
    ASSERT_TRUE(eventually([&] { return !fake->roundTrips.empty(); }));
    copy(); // before the compositor answers our round trip
    fake->answerRoundTrips();
    settle();
    EXPECT_TRUE(putBacks().isEmpty());
    // Nothing newer: the same moment is put back.
    session->onSelection(nullptr);
    ASSERT_TRUE(eventually([&] { return !fake->roundTrips.empty(); }));
    fake->answerRoundTrips();
    EXPECT_EQ(putBacks(), QStringList{QStringLiteral("古い文")});
}

// A source that dies before it writes closes the pipe as one that copied the
// empty text does; the round trip after the end of file tells them apart,
// since the compositor reports a departure that came first before answering.
TEST_F(DataControlSessionTest, anEndOfFileWithNothingWrittenIsADeathOnlyWhenTheSourceLeftBeforeTheRoundTrip)
{
    for (const bool diedFirst : {true, false}) {
        SCOPED_TRACE(diedFirst ? "source gone before the answer" : "source still there at the answer");
        SetUp();
        copy();
        ASSERT_EQ(readWhole("前の文"), QStringLiteral("前の文"));
        copy();
        auto r = startRead();
        sourceCloses();
        ASSERT_TRUE(eventually([&] { return !fake->roundTrips.empty(); }));
        EXPECT_FALSE(r->has_value()) << "decided before the compositor's word";
        if (diedFirst) {
            session->onSelection(nullptr);
        }
        fake->answerRoundTrips();
        ASSERT_TRUE(eventually([&] { return r->has_value(); }));
        if (diedFirst) {
            EXPECT_FALSE((*r)->ok);
            ASSERT_TRUE(eventually([&] { return !fake->roundTrips.empty(); }));
            fake->answerRoundTrips();
            // The text before comes back, and only it.
            EXPECT_EQ(putBacks(), QStringList{QStringLiteral("前の文")});
        } else {
            EXPECT_TRUE((*r)->ok);
            EXPECT_EQ((*r)->text, QString());
            settle();
            EXPECT_TRUE(putBacks().isEmpty());
        }
    }
}

// A source killed part-way whose pipe stays open (a child of it holds the
// other end) is a read that times out: nothing recorded, and when its
// departure empties the clipboard, the text before comes back, not the part.
TEST_F(DataControlSessionTest, aSourceKilledPartWayWhosePipeStaysOpenGivesNoTextAndTheTextBeforeComesBack)
{
    copy();
    ASSERT_EQ(readWhole("前の文"), QStringLiteral("前の文"));
    copy();
    auto r = startRead();
    sourceWrites("途中ま");
    session->onSelection(nullptr);
    ASSERT_TRUE(eventually([&] { return r->has_value(); }));
    EXPECT_FALSE((*r)->ok);
    ASSERT_TRUE(eventually([&] { return !fake->roundTrips.empty(); }));
    fake->answerRoundTrips();
    EXPECT_EQ(putBacks(), QStringList{QStringLiteral("前の文")});
}

// A secret is not even read, and never comes back when its manager leaves.
TEST_F(DataControlSessionTest, aSecretIsNeitherReadNorPutBack)
{
    copy();
    ASSERT_EQ(readWhole("前の文"), QStringLiteral("前の文"));
    copy({"text/plain;charset=utf-8", "x-kde-passwordManagerHint"});
    auto r = startRead();
    ASSERT_TRUE(eventually([&] { return r->has_value(); }));
    EXPECT_FALSE((*r)->ok);
    settle();
    EXPECT_EQ(fake->receives.size(), 1u);
    session->onSelection(nullptr);
    settle();
    fake->answerRoundTrips();
    settle();
    EXPECT_TRUE(putBacks().isEmpty());
}

} // namespace
