#include "widgets/Fonts.h"

namespace fonts {

namespace {
// Last: a Japanese font's own forms of ♪, ★ and the like come first.
const QString Emoji = QStringLiteral("Noto Color Emoji");
} // namespace

QStringList gothic()
{
    return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
            QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"), Emoji};
}

QStringList fixedGothic()
{
    return {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
            QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"), Emoji};
}

} // namespace fonts
