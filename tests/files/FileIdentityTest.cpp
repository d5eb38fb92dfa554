#include "files/FileIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Journals of earlier runs hold these values: the hash is SHA-256 whatever computes it.
TEST(FileIdentity, IsTheSizeAndTheStandardSha256OfTheBytes)
{
    QTemporaryDir dir;
    const struct
    {
        QByteArray bytes;
        const char* sha256;
    } cases[] = {
        {QByteArray(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {QByteArray("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Small and large files are hashed by different code: both give the standard value.
        {QByteArray((1 << 20) - 1, 'x'), "f7ddf2723b5663ba2a2e2c642355c78ce5cfca89b5c21c5dde226334e31fb340"},
        // Across the pieces it is read in.
        {QByteArray(3 * (1 << 20) + 7, 'x'), "2d4e7639119cfc09b3615864bd82ef299c4d26e3524a23a31fc37185216617f1"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        put(path, c.bytes);
        FileIdentity identity;
        ASSERT_TRUE(fileidentity::of(path, &identity));
        EXPECT_EQ(identity.size, c.bytes.size());
        const QByteArray expected = QByteArray::fromHex(c.sha256);
        EXPECT_EQ(identity.sha256.toHex(), expected.toHex());
        EXPECT_EQ(fileidentity::sha256(c.bytes).toHex(), expected.toHex());
        bool failed = true;
        const FileIdentity later = fileidentity::later(path, &failed).get();
        EXPECT_FALSE(failed);
        EXPECT_TRUE(later.sameContent(identity));
        EXPECT_EQ(later.mtimeNs, identity.mtimeNs);
    }
    FileIdentity missing;
    ASSERT_TRUE(fileidentity::of(dir.filePath(QStringLiteral("none.txt")), &missing));
    EXPECT_FALSE(missing.exists());
    bool failed = true;
    EXPECT_FALSE(fileidentity::later(dir.filePath(QStringLiteral("none.txt")), &failed).get().exists());
    EXPECT_FALSE(failed);
}

// Computed later, the identity is still that of the version standing when it was
// asked for: a save that replaces the file meanwhile is another version.
TEST(FileIdentity, ComputedLaterIsOfTheVersionStandingWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    const QByteArray first(2 << 20, 'a');
    put(path, first);
    bool failed = true;
    const LaterIdentity later = fileidentity::later(path, &failed);
    const QString temp = dir.filePath(QStringLiteral("f.tmp"));
    put(temp, QByteArray(2 << 20, 'b'));
    ASSERT_EQ(std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EQ(later.get().sha256, fileidentity::sha256(first));
}

// Start-up tells by the stamp whether the file it read is still the one it hashed.
TEST(FileIdentity, AnotherSaveGivesAnotherStamp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    const QString temp = dir.filePath(QStringLiteral("f.tmp"));
    const struct
    {
        const char* name;
        std::function<void()> save;
        bool same;
    } cases[] = {
        {"nothing", [] {}, true},
        {"renamed over",
         [&] {
             put(temp, QByteArray(100, 'a'));
             std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData());
         },
         false},
        {"written into",
         [&] {
             QFile f(path);
             f.open(QIODevice::Append);
             f.write("b");
         },
         false},
        {"removed", [&] { QFile::remove(path); }, false},
    };
    for (const auto& c : cases) {
        put(path, QByteArray(100, 'a'));
        bool failed = true;
        FileStamp stamp;
        const LaterIdentity identity = fileidentity::later(path, &failed, &stamp);
        EXPECT_EQ(stamp, fileidentity::stampOf(path)) << c.name;
        c.save();
        EXPECT_EQ(fileidentity::stampOf(path) == stamp, c.same) << c.name;
        identity.wait();
    }
    // No file is the version that was not known for certain.
    FileIdentity missing;
    ASSERT_TRUE(fileidentity::of(dir.filePath(QStringLiteral("none.txt")), &missing));
    EXPECT_FALSE(fileidentity::unknown().sameContent(missing));
    EXPECT_FALSE(fileidentity::unknown().exists());
}

} // namespace
