/*
 * Lists font families in order of preference, proportional and fixed-pitch Gothic, with the
 * Japanese and English names of the MS fonts ahead of the free ones.
 */
#include "platform/Fonts.h"

namespace fonts {

QStringList gothic()
{
    return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
            QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")};
}

QStringList fixedGothic()
{
    return {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
            QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP")};
}

} // namespace fonts
