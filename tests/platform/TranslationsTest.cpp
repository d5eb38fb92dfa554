/*
 * Checks that Qt's own dialog and menu texts come out in Japanese, and that an emoji inside
 * Japanese text is drawn from a colour emoji font. The translation cases share one installation,
 * made once before the first of them, and each then looks up a single text by context and source.
 * The font case lays a string out without painting it and reads back which fonts supplied the
 * glyphs. Both need an application object to exist before they run.
 */
#include "widgets/Fonts.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QLocale>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct QtText
{
    const char* context;
    const char* source;
    QString japanese;
};

void PrintTo(const QtText& t, std::ostream* os)
{
    *os << t.context << "/" << t.source;
}

// The texts a user meets in the export dialog, the WAVE chooser and a text
// box's context menu, under a locale that is not Japanese.
class QtTranslations : public ::testing::TestWithParam<QtText>
{
protected:
    static void SetUpTestSuite()
    {
        // The C locale goes in first, so a machine that already runs in Japanese cannot make the
        // later locale check pass by itself.
        QLocale::setDefault(QLocale::c());
        installed = translations::installJapanese(*QCoreApplication::instance());
    }
    static bool installed;
};
bool QtTranslations::installed = false;

TEST_P(QtTranslations, AreJapanese)
{
    ASSERT_TRUE(installed);
    EXPECT_EQ(QCoreApplication::translate(GetParam().context, GetParam().source), GetParam().japanese);
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
}

INSTANTIATE_TEST_SUITE_P(
    DialogsAndMenus, QtTranslations,
    ::testing::Values(QtText{"QFileDialog", "Save As", QStringLiteral("名前を付けて保存")},
                      QtText{"QFileDialog", "Look in:", QStringLiteral("アドレス:")},
                      QtText{"QFileDialog", "File &name:", QStringLiteral("ファイル名(&N):")},
                      QtText{"QFileDialog", "Files of type:", QStringLiteral("ファイルの種類:")},
                      QtText{"QFileDialog", "&Save", QStringLiteral("保存(&S)")},
                      QtText{"QPlatformTheme", "Cancel", QStringLiteral("キャンセル")},
                      QtText{"QLineEdit", "&Undo", QStringLiteral("元に戻す(&U)")},
                      QtText{"QLineEdit", "&Redo", QStringLiteral("やり直す(&R)")},
                      QtText{"QLineEdit", "Cu&t", QStringLiteral("切り取り(&T)")},
                      QtText{"QLineEdit", "&Copy", QStringLiteral("コピー(&C)")},
                      QtText{"QLineEdit", "&Paste", QStringLiteral("貼り付け(&P)")},
                      QtText{"QLineEdit", "Delete", QStringLiteral("削除")},
                      QtText{"QLineEdit", "Select All", QStringLiteral("すべてを選択")},
                      QtText{"QWidgetTextControl", "&Undo", QStringLiteral("元に戻す(&U)")},
                      QtText{"QWidgetTextControl", "Select All", QStringLiteral("すべてを選択")}),
    [](const ::testing::TestParamInfo<QtText>& info) {
        // Contexts repeat and GoogleTest wants unique names, so the index is appended: the first
        // case becomes QFileDialog_0, the last QWidgetTextControl_14.
        return std::string(info.param.context) + "_" + std::to_string(info.index);
    });

QStringList familiesOf(const QList<QGlyphRun>& runs)
{
    QStringList used;
    for (const QGlyphRun& run : runs) {
        used << run.rawFont().familyName();
        for (quint32 glyph : run.glyphIndexes()) {
            // Glyph 0 is a font's missing-glyph shape, so a run can name the right font and still
            // fail here.
            EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
        }
    }
    return used;
}

// An emoji in a Japanese text is drawn from the colour emoji font, not as a
// box; the Japanese text around it keeps its Japanese font.
TEST(JapaneseFonts, EmojiComeFromTheEmojiFont)
{
    for (const QStringList& families : {fonts::gothic(), fonts::fixedGothic()}) {
        QFont font;
        font.setFamilies(families);
        font.setPointSizeF(9);
        QTextLayout layout(QStringLiteral("絵文字😀です"), font);
        // Glyph runs can be read only after a line has been created between beginLayout and
        // endLayout.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Positions count UTF-16 units: the emoji is a surrogate pair at 3 and 4, behind three
        // one-unit characters at 0 to 2.
        EXPECT_EQ(familiesOf(layout.glyphRuns(3, 2)), QStringList{QStringLiteral("Noto Color Emoji")});
        const QStringList japaneseRun = familiesOf(layout.glyphRuns(0, 3));
        // A single run means one font drew all three characters; the assertion also keeps first()
        // off an empty list.
        ASSERT_EQ(japaneseRun.size(), 1);
        EXPECT_TRUE(japaneseRun.first().startsWith(QStringLiteral("IPA"))) << japaneseRun.first().toStdString();
    }
}

} // namespace
