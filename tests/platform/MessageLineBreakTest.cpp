// Japanese line breaks in the program's messages: no line may begin with a closing
// mark, 。、 or a small kana, and none may end with an opening bracket — neither
// where a text breaks by hand nor where a message box wraps it.

#include "widgets/LineBreaks.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// ・ is left out: at the start of a line it begins an item of a list.
const QString& NoStart = linebreaks::noLineStart();
const QString& NoEnd = linebreaks::noLineEnd();

// Where a line of the text (broken at '\n') starts or ends wrongly: the offending
// lines, empty when none.
QStringList badBreaks(const QString& text)
{
    QStringList bad;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        if (i > 0 && !line.isEmpty() && NoStart.contains(line.front())) {
            bad.append(line);
        }
        if (i + 1 < lines.size() && !line.isEmpty() && NoEnd.contains(line.back())) {
            bad.append(line);
        }
    }
    return bad;
}

// The text as a label wraps it at this width: the lines joined by '\n'.
QString wrapped(const QString& text, qreal width)
{
    QStringList out;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, QApplication::font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    return out.join(QLatin1Char('\n'));
}

// One C++ statement's string literals joined, with X where code stands between
// two of them (a value put into the message).
QString unescaped(const QString& body)
{
    QString s;
    for (int i = 0; i < body.size(); ++i) {
        if (body[i] == QLatin1Char('\\') && i + 1 < body.size()) {
            const QChar c = body[++i];
            s += c == QLatin1Char('n') ? QStringLiteral("\n") : c == QLatin1Char('r') ? QString() : QString(c);
        } else {
            s += body[i];
        }
    }
    return s;
}

// Every statement of the program's sources that holds Japanese text.
QStringList messageTexts()
{
    QStringList texts;
    static const QRegularExpression glue(QStringLiteral(R"re(^(?:\s|\+|\(|\)|QStringLiteral|u8|QLatin1String|tr)*$)re"));
    QDirIterator it(QStringLiteral(NUREVO_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString src = QString::fromUtf8(file.readAll());
        QString current;
        QString between;
        auto flush = [&] {
            bool japanese = false;
            for (const QChar c : current) {
                japanese = japanese || c.unicode() >= 0x3000;
            }
            if (japanese) {
                texts.append(current);
            }
            current.clear();
        };
        // A small scanner: comments and character literals are skipped, string
        // literals are joined until the statement or argument ends.
        for (int i = 0; i < src.size(); ++i) {
            const QChar c = src[i];
            if (c == QLatin1Char('/') && i + 1 < src.size() && src[i + 1] == QLatin1Char('/')) {
                while (i < src.size() && src[i] != QLatin1Char('\n')) {
                    ++i;
                }
            } else if (c == QLatin1Char('/') && i + 1 < src.size() && src[i + 1] == QLatin1Char('*')) {
                const int close = src.indexOf(QStringLiteral("*/"), i + 2);
                i = close < 0 ? int(src.size()) : close + 1;
            } else if (c == QLatin1Char('\'')) {
                for (++i; i < src.size() && src[i] != QLatin1Char('\''); ++i) {
                    if (src[i] == QLatin1Char('\\')) {
                        ++i;
                    }
                }
            } else if (c == QLatin1Char('R') && i + 1 < src.size() && src[i + 1] == QLatin1Char('"')) {
                const int open = src.indexOf(QLatin1Char('('), i);
                const QString closeMark = QLatin1Char(')') + src.mid(i + 2, open - i - 2) + QLatin1Char('"');
                const int close = src.indexOf(closeMark, open);
                i = close < 0 ? int(src.size()) : close + int(closeMark.size()) - 1;
            } else if (c == QLatin1Char('"')) {
                int j = i + 1;
                for (; j < src.size() && src[j] != QLatin1Char('"'); ++j) {
                    if (src[j] == QLatin1Char('\\')) {
                        ++j;
                    }
                }
                if (!current.isEmpty() && !glue.match(between).hasMatch()) {
                    current += QLatin1Char('X');
                }
                current += unescaped(src.mid(i + 1, j - i - 1));
                between.clear();
                i = j;
            } else if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char(',')) {
                flush();
                between.clear();
            } else {
                between += c;
            }
        }
        flush();
    }
    return texts;
}

TEST(LineBreaks, TheCheckFindsABreakBeforeAClosingMarkOrAfterAnOpeningOne)
{
    struct Row
    {
        const char* text;
        int bad;
    };
    const Row rows[] = {
        {"使用しているため、\n登録できませんでした。", 0},
        {"使用しているため\n、登録できませんでした。", 1},
        {"「拡張設定」で別のキーを\n選んでください\n。", 1},
        {"タスクトレイのメニューの「\n拡張設定」で", 1},
        {"（通知領域\n）がない", 1},
        {"ちょ\nっと", 1},
        {"ﾌﾟﾛｸﾞﾗ\nﾑについて", 0},
        {"ﾌﾟﾛｸ\nﾞﾗﾑ", 1},
        {"\n・一つ目\n・二つ目", 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(badBreaks(QString::fromUtf8(row.text)).size(), row.bad) << row.text;
    }
}

TEST(LineBreaks, SpacesInsideBracketsDoNotBreak)
{
    const QChar nb(0x00A0);
    EXPECT_EQ(linebreaks::keepBracketsWhole(QStringLiteral("【 Nurevo 】")), QStringLiteral("【") + nb + QStringLiteral("Nurevo") + nb + QStringLiteral("】"));
    EXPECT_EQ(linebreaks::keepBracketsWhole(QStringLiteral("時間（  3 ）番 と 日付 (")), QStringLiteral("時間（") + nb + nb + QStringLiteral("3") + nb + QStringLiteral("）番 と 日付 ("));
    EXPECT_EQ(linebreaks::keepBracketsWhole(QStringLiteral("Nurevo のアイコン")), QStringLiteral("Nurevo のアイコン"));
}

TEST(LineBreaks, NoMessageBreaksByHandBeforeAClosingMarkOrAfterAnOpeningOne)
{
    const QStringList texts = messageTexts();
    ASSERT_GT(texts.size(), 50) << "the program's texts were not found under " NUREVO_SOURCE_DIR;
    for (const QString& text : texts) {
        EXPECT_TRUE(badBreaks(text).isEmpty()) << qPrintable(text) << "\n-> " << qPrintable(badBreaks(text).join(" | "));
    }
}

TEST(LineBreaks, AMessageWrappedAtAnyWidthKeepsTheJapaneseRules)
{
    // The message boxes leave wrapping to the label, whose line breaker follows
    // the Unicode rules for Japanese; this holds it to that for every text.
    const qreal em = QFontMetricsF(QApplication::font()).horizontalAdvance(QChar(0x3042));
    for (const QString& text : messageTexts()) {
        for (int chars = 4; chars <= 30; ++chars) {
            const QString lines = wrapped(linebreaks::keepBracketsWhole(text), chars * em + 1);
            const QStringList bad = badBreaks(lines);
            EXPECT_TRUE(bad.isEmpty()) << chars << " wide: " << qPrintable(lines) << "\n-> " << qPrintable(bad.join(" | "));
            if (!bad.isEmpty()) {
                break;
            }
        }
    }
}

} // namespace
