/*
 * Checks counting and cutting by code point: 😀 is one character although it takes two UTF-16
 * units.
 */
#include "core/Text.h"

#include <gtest/gtest.h>

TEST(Text, CountsAndCutsCodePoints)
{
    const QString s = QStringLiteral("a😀\r\nb");
    EXPECT_EQ(text::charCount(s), 5);
    EXPECT_EQ(text::leftChars(s, 2), QStringLiteral("a😀"));
    EXPECT_EQ(text::leftChars(s, 0), QString());
    EXPECT_EQ(text::leftChars(s, 99), s);
    // Positions count from 1, so 3 is the \r after a and 😀.
    EXPECT_EQ(text::midChars(s, 3), QStringLiteral("\r\nb"));
    EXPECT_EQ(text::midChars(QStringLiteral("1998年11月14日"), 6), QStringLiteral("11月14日"));
}
