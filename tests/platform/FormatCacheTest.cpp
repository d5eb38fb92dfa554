#include "platform/clipboard/FormatCache.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 Owner = 0x400001;
constexpr quint32 OtherOwner = 0x600001;

const QByteArrayList Offered = {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "image/png",
                                "text/html", "application/x-qt-image", "application/x-kde-onlyReplaceEmpty",
                                "image/png"};

TEST(FormatCacheTest, onlyFormatsBesidesTextAndTheProtocolsOwnAreFetchedOnceForAContent)
{
    FormatCache cache;
    cache.changed();
    const quint64 g = cache.generation();
    EXPECT_EQ(cache.begin(g, Owner, Offered, false), (QByteArrayList{"image/png", "text/html"}));
    // A second read of the same content fetches nothing again.
    EXPECT_TRUE(cache.begin(g, Owner, Offered, false).isEmpty());
    EXPECT_TRUE(cache.add(g, "image/png", QByteArrayLiteral("\x89PNG")));
    EXPECT_FALSE(cache.add(g, "image/png", QByteArrayLiteral("again")));
    EXPECT_EQ(cache.formatsOf(Owner), (FormatCache::Formats{{"image/png", QByteArrayLiteral("\x89PNG")}}));
    // Another window owns the selection now: nothing of the old one goes along.
    EXPECT_TRUE(cache.formatsOf(OtherOwner).isEmpty());
    EXPECT_TRUE(cache.formatsOf(0).isEmpty());
}

TEST(FormatCacheTest, aSecretsOtherFormatsAreNeverFetchedNorKept)
{
    FormatCache cache;
    cache.changed();
    const quint64 g = cache.generation();
    EXPECT_TRUE(cache.begin(g, Owner, Offered + QByteArrayList{"x-kde-passwordManagerHint"}, true).isEmpty());
    // Neither a later read of the same content nor a stray answer brings them in.
    EXPECT_TRUE(cache.begin(g, Owner, Offered, false).isEmpty());
    EXPECT_FALSE(cache.add(g, "text/html", QByteArrayLiteral("<b>hunter2</b>")));
    EXPECT_TRUE(cache.formatsOf(Owner).isEmpty());
    EXPECT_EQ(cache.size(), 0);
    // Nor is the mark itself ever copied along.
    EXPECT_FALSE(FormatCache::copiesAlong("application/x-kde-passwordManagerHint"));
}

TEST(FormatCacheTest, whatIsHeldStaysUnderTheCap)
{
    FormatCache cache;
    cache.changed();
    const quint64 g = cache.generation();
    cache.begin(g, Owner, {"image/png", "image/bmp", "text/html"}, false);
    const QByteArray most(FormatCache::Cap - 10, 'p');
    EXPECT_TRUE(cache.add(g, "image/png", most));
    EXPECT_FALSE(cache.add(g, "image/bmp", QByteArray(11, 'b')));
    EXPECT_TRUE(cache.add(g, "text/html", QByteArray(10, 'h')));
    EXPECT_EQ(cache.size(), FormatCache::Cap);
    EXPECT_EQ(cache.formatsOf(Owner).size(), 2);
}

TEST(FormatCacheTest, aNewCopyDropsTheOldFormatsAndALateAnswerForTheOldOne)
{
    FormatCache cache;
    cache.changed();
    const quint64 old = cache.generation();
    cache.begin(old, Owner, {"image/png"}, false);
    cache.add(old, "image/png", QByteArray(1000, 'o'));

    // The same window copies again (a new content, the same owner).
    cache.changed();
    EXPECT_TRUE(cache.formatsOf(Owner).isEmpty());
    EXPECT_EQ(cache.size(), 0);
    // A read begun before the copy, and the old fetch's late answers, are dropped.
    EXPECT_TRUE(cache.begin(old, Owner, {"image/png"}, false).isEmpty());
    EXPECT_FALSE(cache.add(old, "image/png", QByteArray(1000, 'o')));

    const quint64 now = cache.generation();
    EXPECT_EQ(cache.begin(now, Owner, {"image/png"}, false), QByteArrayList{"image/png"});
    // The old fetch answers once more while the new one waits for the same format.
    EXPECT_FALSE(cache.add(old, "image/png", QByteArray(1000, 'o')));
    EXPECT_TRUE(cache.add(now, "image/png", QByteArrayLiteral("new")));
    EXPECT_EQ(cache.formatsOf(Owner), (FormatCache::Formats{{"image/png", QByteArrayLiteral("new")}}));

    // Our own text over it is a change as well: what it copied along is ours now.
    cache.changed();
    EXPECT_TRUE(cache.formatsOf(Owner).isEmpty());
}

} // namespace
