#pragma once

#include <QString>

#include <functional>

class QFontMetrics;

// How a text that cannot break, or a caption too wide for its button, still
// shows its beginning. Logic only: the widgets that draw with it are
// WrapLabel and SnippetButton.
namespace textfit {

/** Zero-width; lets the layout break a token that has no break point. */
constexpr char16_t BreakPoint = u'\u200B';

/** A token without break points this long is a hash, a base64 text, an ID or
 *  a path rather than a word: it breaks anywhere. */
constexpr int LongToken = 16;

/** `text` as a label of `width` lays it out: each line break (CR LF, CR, LF)
 *  a line separator, and a BreakPoint after every character of a token that
 *  has no break point and is LongToken characters long or wider than `width`
 *  as `advance` measures it, so that the token goes on from the line it
 *  starts on, beginning first, instead of moving whole onto a later line. */
QString breakable(const QString& text, int width, const std::function<int(const QString&)>& advance);
QString breakable(const QString& text, int width, const QFontMetrics& metrics);

struct Caption
{
    QString text;
    bool centred = true; // else from the left edge
    bool operator==(const Caption& o) const { return text == o.text && centred == o.centred; }
};

/** A button caption: whole and centred when it fits `normalWidth`, or
 *  `tightWidth` (the button with smaller margins); otherwise from the left,
 *  elided at its end to `tightWidth`. "&" marks an access key, as on buttons. */
Caption fitCaption(const QString& caption, int normalWidth, int tightWidth, const QFontMetrics& metrics);

} // namespace textfit
