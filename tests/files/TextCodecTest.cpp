#include "files/TextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, Cp932WhenEveryCharacterFitsElseUtf8WithBom)
{
    const QString japanese = QStringLiteral("履歴　ｶﾀｶﾅ①～");
    const QByteArray sjis = textcodec::encode(japanese);
    EXPECT_FALSE(sjis.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(sjis.left(4), QByteArray("\x97\x9A\x97\xF0"));
    EXPECT_EQ(textcodec::decode(sjis), japanese);

    for (const QString& wide : {QStringLiteral("絵文字😀"), QStringLiteral("波〜ダッシュ")}) {
        const QByteArray bytes = textcodec::encode(wide);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(textcodec::decode(bytes), wide);
    }
}
