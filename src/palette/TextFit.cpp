/*
 * Prepares text so that its beginning shows where room is short. Label text first gets uniform
 * line separators, is then cut at the line-break opportunities Qt finds, and a piece too long for
 * a line gets break points between its graphemes. Button captions take another way: they are kept
 * whole or elided. No state is kept between calls, and widths come from the caller's measuring
 * function or font metrics.
 */
#include "palette/TextFit.h"

#include "core/Text.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

namespace textfit {

namespace {

QString withLineSeparators(const QString& text)
{
    // QTextLayout starts a new line at a line separator, not at a newline character.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break: "a\r\nb" gives two lines, where two separators would put
            // an empty one between them.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            out += QChar::LineSeparator;
        } else {
            out += c;
        }
    }
    return out;
}

// A break point after every character (grapheme) of `token` but the last.
QString brokenEverywhere(const QString& token)
{
    QString out;
    out.reserve(token.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, token);
    qsizetype from = 0;
    while (graphemes.toNextBoundary() > 0) {
        const qsizetype to = graphemes.position();
        // Nothing goes before the first grapheme, so "abc" gets two break points, and surrogate
        // pairs and combining marks stay together.
        if (from > 0) {
            out += QChar(BreakPoint);
        }
        out += QStringView(token).mid(from, to - from);
        from = to;
    }
    return out;
}

} // namespace

QString breakable(const QString& text, int width, const std::function<int(const QString&)>& advance)
{
    const QString lines = withLineSeparators(text);
    QString out;
    out.reserve(lines.size());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, lines);
    qsizetype from = 0;
    while (breaks.toNextBoundary() > 0) {
        const qsizetype to = breaks.position();
        const QString piece = lines.mid(from, to - from);
        // Blanks and the line separator at a piece's end hang in the margin.
        qsizetype end = piece.size();
        while (end > 0 && (piece.at(end - 1).isSpace() || piece.at(end - 1) == QChar::LineSeparator)) {
            --end;
        }
        const QString token = piece.left(end);
        // The count is tested first, so a long token is not measured. A single code unit has
        // nothing to break. A 20-letter hash followed by a blank gets 19 break points, and the
        // blank is added back unchanged.
        if (end > 1 && (text::charCount(token) >= LongToken || advance(token) > width)) {
            out += brokenEverywhere(token);
            out += QStringView(piece).mid(end);
        } else {
            out += piece;
        }
        from = to;
    }
    return out;
}

QString breakable(const QString& text, int width, const QFontMetrics& metrics)
{
    return breakable(text, width, [&metrics](const QString& s) { return metrics.horizontalAdvance(s); });
}

Caption fitCaption(const QString& caption, int normalWidth, int tightWidth, const QFontMetrics& metrics)
{
    const int needed = metrics.size(Qt::TextShowMnemonic, caption).width();
    // With widths 60 and 70, a caption needing 65 stays whole and centred; one needing 75 is
    // elided to 70. The mnemonic flag keeps the "&" out of the measured width.
    if (needed <= qMax(normalWidth, tightWidth)) {
        return {caption, true};
    }
    return {metrics.elidedText(caption, Qt::ElideRight, tightWidth, Qt::TextShowMnemonic), false};
}

} // namespace textfit
