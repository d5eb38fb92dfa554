/*
 * Turns the button texts into the palette file's text and back. Writing puts a separator after
 * every entry; reading collects lines until a separator and lets its numbers, not its place in the
 * file, choose the slot. Both directions work on a device or on a path, and the path versions
 * leave the disk work to the shared file helpers.
 */
#include "files/PaletteFile.h"

#include "core/Maker.h"
#include "core/Number.h"
#include "core/Text.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"

#include <QBuffer>

namespace palettefile {

QString separator(int set, int button)
{
    return Marker + QStringLiteral("%1_%2").arg(set, 2, 10, QLatin1Char('0')).arg(button, 2, 10, QLatin1Char('0'));
}

QString format(const Buttons& buttons)
{
    QString out = Header + textfile::Crlf;
    for (int s = 1; s <= 4; ++s) {
        for (int b = 1; b <= 10; ++b) {
            out += buttons[AppState::buttonIndex(b, s)] + textfile::Crlf;
            out += separator(s, b) + textfile::Crlf;
        }
    }
    out += Footer + textfile::Crlf;
    out += QStringLiteral("Support:") + maker::supportPage() + textfile::Crlf;
    return out;
}

bool read(QIODevice& device, Buttons& buttons)
{
    QString text;
    if (!textfile::readText(device, &text)) {
        return false;
    }
    const QList<QStringView> lines = textfile::lineViews(text);
    QString collected;
    // Line 1 is the header, whatever it holds.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        // The marker counts anywhere in a line, so an entry whose text holds it would be split
        // there.
        if (!line.contains(Marker)) {
            collected += line;
            collected += textfile::Crlf;
            continue;
        }
        // The set stands in characters 16 and 17 of the line, the button in its last two.
        const QString separator = line.toString();
        const qsizetype length = text::charCount(separator);
        const double set = number::value(text::leftChars(text::midChars(separator, 16), 2));
        const double button = number::value(text::midChars(separator, qMax<qsizetype>(1, length - 1)));
        int k = 0;
        // Set 2, button 4 gives 4 + 20 - 10 = 14. The range check keeps index 0 and indexes past
        // the array from being written.
        if (!number::toInt(button + set * 10 - 10, &k) || k < 1 || k > AppState::ButtonCount) {
            return false;
        }
        // Nothing collected: a separator right after the header or another separator.
        if (collected.size() < 2) {
            return false;
        }
        // Takes off the CR LF added after the last collected line; breaks inside the entry stay.
        // An empty entry is one blank line, exactly two characters, so it passes the test above.
        collected.chop(2);
        buttons[k] = collected;
        collected.clear();
    }
    // What follows the last separator (the closing lines) never becomes an entry.
    return true;
}

bool write(QIODevice& device, const Buttons& buttons, QString* error)
{
    return textfile::writeBytes(device, textfile::encodeFile(format(buttons)), error);
}

safefile::Read load(const QString& path, Buttons& buttons, bool* partial)
{
    if (partial) {
        *partial = false;
    }
    QByteArray bytes;
    const safefile::Read status = safefile::readAll(path, &bytes);
    if (status == safefile::Read::Ok) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // A fault midway leaves the status Ok and the earlier entries stored; partial alone tells
        // the caller.
        const bool whole = read(buffer, buttons);
        if (partial) {
            // An empty file holds nothing to keep.
            *partial = !whole && !bytes.isEmpty();
        }
    }
    return status;
}

bool save(const QString& path, const Buttons& buttons, QString* error)
{
    return textfile::saveFile(path, textfile::encodeFile(format(buttons)), error);
}

} // namespace palettefile
