#include "platform/clipboard/ClipboardPolicy.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Found = ClipboardPolicy::Found;

// Another program's text read whole, as the watch reads it (secrets withheld).
ClipboardPolicy::Read readWhole(ClipboardPolicy& p, const QString& text, bool secret = false, bool allow = false)
{
    p.readStarted();
    return p.readEnded(Found::Text, text, secret, allow);
}

// The source left and the selection is still empty when looked at again.
std::optional<QString> sourceLeaves(ClipboardPolicy& p)
{
    p.emptied();
    return p.putBack(true);
}

TEST(ClipboardPolicyTest, aTextReadWholeIsGivenAndPutBackWhenItsSourceLeaves)
{
    ClipboardPolicy p;
    const ClipboardPolicy::Read r = readWhole(p, QStringLiteral("コピーした文"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, QStringLiteral("コピーした文"));
    EXPECT_EQ(sourceLeaves(p), QStringLiteral("コピーした文"));
    // Our put-back is our own text: its source is us.
    p.wrote(QStringLiteral("コピーした文"));
    EXPECT_FALSE(p.emptied());
}

// The caller keeps the text in a form of its own and gives the policy a way
// back to it: that is what comes back, and the rules stay the same.
TEST(ClipboardPolicyTest, aTextKeptThroughTheCallersFormComesBackByTheSameRules)
{
    ClipboardPolicy p;
    int asked = 0;
    const auto keeper = [&asked] {
        ++asked;
        return QStringLiteral("呼び出し側の形");
    };
    p.readStarted();
    p.readEnded(Found::Text, QStringLiteral("呼び出し側の形"), false, false, keeper);
    EXPECT_EQ(asked, 0) << "nothing is decoded before it is put back";
    EXPECT_EQ(sourceLeaves(p), QStringLiteral("呼び出し側の形"));
    EXPECT_EQ(asked, 1) << "the text comes from the caller's form";
    // A picture after it: nothing to put back, the keeper is let go.
    p.readStarted();
    p.readEnded(Found::NoText, QString(), false, false);
    EXPECT_EQ(sourceLeaves(p), std::nullopt);
    // A secret after a kept text: nothing either.
    p.readStarted();
    p.readEnded(Found::Text, QStringLiteral("呼び出し側の形"), false, false, keeper);
    readWhole(p, QStringLiteral("hunter2"), true, false);
    EXPECT_EQ(sourceLeaves(p), std::nullopt);
}

TEST(ClipboardPolicyTest, aSecretReadOnPurposeIsGivenButNeverPutBack)
{
    ClipboardPolicy p;
    readWhole(p, QStringLiteral("ordinary"));
    const ClipboardPolicy::Read r = readWhole(p, QStringLiteral("hunter2"), true, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, QStringLiteral("hunter2"));
    // The password manager clears the clipboard by going away: it stays empty.
    EXPECT_EQ(sourceLeaves(p), std::nullopt);
}

TEST(ClipboardPolicyTest, aSecretIsWithheldAndItsManagerExitingLeavesTheClipboardEmpty)
{
    ClipboardPolicy p;
    readWhole(p, QStringLiteral("ordinary"));
    p.readStarted();
    const ClipboardPolicy::Read r = p.readEnded(Found::Failed, QString(), true, false);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.text.isEmpty());
    EXPECT_EQ(sourceLeaves(p), std::nullopt);
    EXPECT_EQ(p.kept(), std::nullopt);
}

TEST(ClipboardPolicyTest, aReadThatFailsOrFindsNoTextDecidesWhatComesBack)
{
    struct Case
    {
        const char* name;
        Found found;
        QString text;
        bool ok;
        std::optional<QString> putBack;
    };
    const Case cases[] = {
        // Cut short, over a bound, silent: the text before stays.
        {"failed", Found::Failed, QString(), false, QStringLiteral("before")},
        // A source that died before it wrote looks like an empty copy.
        {"empty text", Found::Text, QString(), true, QStringLiteral("before")},
        // A picture's program takes its picture along, and no old text comes instead.
        {"no text", Found::NoText, QString(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardPolicy p;
        readWhole(p, QStringLiteral("before"));
        p.readStarted();
        EXPECT_EQ(p.readEnded(c.found, c.text, false, false).ok, c.ok);
        EXPECT_EQ(sourceLeaves(p), c.putBack);
    }
}

TEST(ClipboardPolicyTest, anEmptySelectionWhileAReadIsInFlightWaitsForThatRead)
{
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "read whole" : "read failed");
        ClipboardPolicy p;
        readWhole(p, QStringLiteral("before"));
        p.readStarted();
        // A paste-once source leaves while its one paste is being read.
        EXPECT_FALSE(p.emptied());
        EXPECT_FALSE(p.putBackDue());
        p.readEnded(whole ? Found::Text : Found::Failed, whole ? QStringLiteral("once") : QString(), false, false);
        ASSERT_TRUE(p.putBackDue());
        EXPECT_EQ(p.putBack(true), whole ? QStringLiteral("once") : QStringLiteral("before"));
        EXPECT_FALSE(p.putBackDue());
    }
}

TEST(ClipboardPolicyTest, aNewerCopyBetweenTheEmptyMomentAndThePutBackIsNotOverwritten)
{
    ClipboardPolicy p;
    readWhole(p, QStringLiteral("before"));
    EXPECT_TRUE(p.emptied());
    // Another program copied before the put-back: the second look sees it.
    EXPECT_EQ(p.putBack(false), std::nullopt);
    EXPECT_FALSE(p.putBackDue());
    EXPECT_EQ(readWhole(p, QStringLiteral("newer")).text, QStringLiteral("newer"));
    EXPECT_EQ(sourceLeaves(p), QStringLiteral("newer"));
}

TEST(ClipboardPolicyTest, ourOwnWritesAreNoDepartureAndClearingLeavesNothingToPutBack)
{
    ClipboardPolicy p;
    p.wrote(QStringLiteral("ours"));
    EXPECT_FALSE(p.emptied());
    EXPECT_EQ(p.putBack(true), std::nullopt);
    p.lostOwnership();
    EXPECT_EQ(sourceLeaves(p), QStringLiteral("ours"));
    p.cleared();
    EXPECT_EQ(sourceLeaves(p), std::nullopt);
}

} // namespace
