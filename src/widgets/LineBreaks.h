#pragma once

#include <QString>

namespace linebreaks {

// Marks that may not begin a line of Japanese text, and brackets that may not end one.
inline const QString& noLineStart()
{
    static const QString marks = QStringLiteral("。、，．）」』】〕〉》ー？！ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
                                                "｡｣､ｰｧｨｩｪｫｬｭｮｯﾞﾟ)]}");
    return marks;
}

inline const QString& noLineEnd()
{
    static const QString marks = QStringLiteral("「『（【〔〈《([{｢");
    return marks;
}

// The text with each half-width space just inside a bracket made a no-break
// space: Qt's line breaker keeps 「」（） with their neighbours, but breaks at any
// space, so 「【 Nurevo 】」 or 「（ 3 ）」 could leave a bracket alone on a line.
inline QString keepBracketsWhole(QString text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char(' ')) {
            continue;
        }
        int before = i - 1;
        while (before >= 0 && (text[before] == QLatin1Char(' ') || text[before] == QChar(0x00A0))) {
            --before;
        }
        int after = i + 1;
        while (after < text.size() && text[after] == QLatin1Char(' ')) {
            ++after;
        }
        if ((before >= 0 && noLineEnd().contains(text[before]))
            || (after < text.size() && noLineStart().contains(text[after]))) {
            text[i] = QChar(0x00A0);
        }
    }
    return text;
}

} // namespace linebreaks
