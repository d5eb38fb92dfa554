/*
 * Checks text reading and writing through tables and small traces: text split into lines, numbers
 * read from text and rounded, numbers and strings put into written form, and a reader that mixes
 * field and line reads. The table rows pass through parameterised suites, whose row names become
 * test names. The reader test is a single sequence in which each read depends on where the one
 * before stopped. The last test drives the byte writer against a device that runs out of room.
 */
#include "FileFixtures.h"
#include "core/Number.h"
#include "files/TextFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// The name becomes part of the test name, so it has to be unique in its table and hold only
// letters and digits.
struct SplitCase
{
    const char* name;
    QString text;
    QStringList lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of a dump
// of its bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitLines : public ::testing::TestWithParam<SplitCase>
{
};

// A line end closes a line and opens none after it: "a\r\nb\r\n" gives two lines, and empty text
// gives none. A lone LF is ordinary text, so "a\n\rb" splits only at the CR and keeps the LF in
// its first line.
TEST_P(SplitLines, AtCrLfAndLoneCrOnly)
{
    EXPECT_EQ(fixtures::lines(GetParam().text), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Text, SplitLines,
    ::testing::Values(SplitCase{"empty", QString(), {}},
                      SplitCase{"crlf", QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
                      SplitCase{"loneCr", QStringLiteral("a\rb"), {QStringLiteral("a"), QStringLiteral("b")}},
                      SplitCase{"loneLfStays", QStringLiteral("a\nb\r\n"), {QStringLiteral("a\nb")}},
                      SplitCase{"lfCr", QStringLiteral("a\n\rb"), {QStringLiteral("a\n"), QStringLiteral("b")}},
                      SplitCase{"emptyLines", QStringLiteral("\r\n\r\n"), {QString(), QString()}},
                      SplitCase{"noFinalEnd", QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

struct ValCase
{
    const char* name;
    QString text;
    double value;
};

void PrintTo(const ValCase& c, std::ostream* os)
{
    *os << c.name;
}

class Val : public ::testing::TestWithParam<ValCase>
{
};

// Blanks are skipped even between digits, so " 1 2\t3" reads as 123. Reading ends at the first
// character that cannot continue the number: "09:05:00" stops at the colon and gives 9. Text with
// no leading number gives 0.
TEST_P(Val, LongestLeadingNumber)
{
    EXPECT_DOUBLE_EQ(number::value(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Text, Val,
                         ::testing::Values(ValCase{"printForm", QStringLiteral(" 1234 "), 1234},
                                           ValCase{"negative", QStringLiteral("-15 "), -15},
                                           ValCase{"plus", QStringLiteral("+7"), 7},
                                           ValCase{"fraction", QStringLiteral(" 3742.5 "), 3742.5},
                                           ValCase{"leadingPoint", QStringLiteral(".5"), 0.5},
                                           ValCase{"blanksInside", QStringLiteral(" 1 2\t3"), 123},
                                           ValCase{"stopsAtText", QStringLiteral("12abc"), 12},
                                           ValCase{"secondPointStops", QStringLiteral("1.2.3"), 1.2},
                                           ValCase{"secondSignStops", QStringLiteral("--5"), 0},
                                           ValCase{"noNumber", QStringLiteral("abc"), 0},
                                           ValCase{"empty", QString(), 0},
                                           ValCase{"fullWidthIsNoDigit", QStringLiteral("５"), 0},
                                           ValCase{"timeText", QStringLiteral("09:05:00"), 9}),
                         [](const ::testing::TestParamInfo<ValCase>& info) { return std::string(info.param.name); });

TEST(Text, RoundsHalfToEven)
{
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. For -0.5 the sign of a zero
    // result doesn't matter, as the comparison takes -0 and 0 as equal.
    const std::pair<double, double> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2},
                                               {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7, 7}};
    for (const auto& [in, out] : cases) {
        EXPECT_DOUBLE_EQ(number::roundHalfEven(in), out) << in;
    }
    int v = 0;
    EXPECT_FALSE(number::toInt(1e12, &v));
    EXPECT_TRUE(number::toInt(-2147483648.0, &v));
    // Written as a subtraction because 2147483648 doesn't fit an int, so the plain literal would
    // have a wider type.
    EXPECT_EQ(v, -2147483647 - 1);
}

TEST(Text, PrintAndWriteForms)
{
    // A number that isn't negative has a blank where the minus would stand, and each printed
    // number ends in a blank.
    EXPECT_EQ(textfile::printNumber(1), QStringLiteral(" 1 "));
    EXPECT_EQ(textfile::printNumber(0), QStringLiteral(" 0 "));
    EXPECT_EQ(textfile::printNumber(-30), QStringLiteral("-30 "));
    EXPECT_EQ(textfile::printNumber(3742.5), QStringLiteral(" 3742.5 "));
    EXPECT_EQ(textfile::printNumber(-0.5), QStringLiteral("-0.5 "));
    EXPECT_EQ(textfile::writeText(QStringLiteral("50")), QStringLiteral("\"50\""));
    EXPECT_EQ(textfile::plainNumber(150), QStringLiteral("150"));
}

TEST(Text, FieldsAndLinesReadOnFromWhereTheLastReadEnded)
{
    // The quotes protect the comma in "a,b", and the x after them is dropped. After field 12 its
    // comma is used up, so the line read returns " 3" with its blank. The empty line then counts
    // as one empty field, not as the end of the text.
    textfile::LineReader r(QStringLiteral("  \"a,b\" x ,7\r\n 12 , 3\r\n\r\nrest\rlast"));
    QString v;
    ASSERT_TRUE(r.readField(&v));
    EXPECT_EQ(v, QStringLiteral("a,b"));
    ASSERT_TRUE(r.readField(&v));
    EXPECT_EQ(v, QStringLiteral("7"));
    ASSERT_TRUE(r.readField(&v));
    EXPECT_EQ(v, QStringLiteral("12"));
    ASSERT_TRUE(r.readLine(&v));
    EXPECT_EQ(v, QStringLiteral(" 3"));
    ASSERT_TRUE(r.readField(&v));
    EXPECT_EQ(v, QString());
    ASSERT_TRUE(r.readLine(&v));
    EXPECT_EQ(v, QStringLiteral("rest"));
    ASSERT_TRUE(r.readField(&v));
    EXPECT_EQ(v, QStringLiteral("last"));
    EXPECT_FALSE(r.readLine(&v));
    EXPECT_FALSE(r.readField(&v));
}

// Takes `limit` bytes, then fails every write.
class FailingDevice : public QBuffer
{
public:
    explicit FailingDevice(qint64 limit)
        : m_limit(limit)
    {
    }

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        // With a limit of 5, the first write finds room for 5 of the 100 bytes. A further write
        // finds 0 and fails, and only that one sets the reason the test expects.
        const qint64 room = m_limit - size();
        if (room <= 0) {
            setErrorString(QStringLiteral("disk full"));
            return -1;
        }
        return QBuffer::writeData(data, qMin(len, room));
    }

private:
    qint64 m_limit;
};

TEST(Text, AShortWriteIsAFailureWithItsReason)
{
    FailingDevice device(5);
    device.open(QIODevice::WriteOnly);
    QString error;
    EXPECT_FALSE(textfile::writeBytes(device, QByteArray(100, 'x'), &error));
    EXPECT_EQ(error, QStringLiteral("disk full"));
    EXPECT_EQ(device.size(), 5);
}

} // namespace
