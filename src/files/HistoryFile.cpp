#include "files/HistoryFile.h"

#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/SafeFile.h"
#include "files/TextCodec.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QFileDevice>

namespace historyfile {

int readLimit(const HistoryState& state, const Settings& settings)
{
    return settings.rireki_MAX.isEmpty() ? DefaultLimit : state.RirekiMax;
}

QString format(const QStringList& items)
{
    QString out = textfile::writeText(Header) + textfile::Crlf;
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        out += items.at(i) + textfile::Crlf;
        out += Separator + textfile::Crlf;
    }
    return out;
}

void read(QIODevice& device, HistoryList& history, int limit)
{
    QString text;
    if (!textfile::readText(device, &text)) {
        return;
    }
    if (limit < 2) {
        return;
    }
    const QList<QStringView> lines = textfile::lineViews(text);
    QString collected;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        if (!line.contains(Separator)) {
            collected += line;
            collected += textfile::Crlf;
            continue;
        }
        // Nothing collected: a separator right after the header or another separator.
        if (collected.size() < 2) {
            return;
        }
        collected.chop(2);
        history.insert(0, collected);
        collected.clear();
    }
}

namespace {

// The file's bytes in one encoding, record by record, so that no copy of the whole
// history is made; false in `*fits` as soon as a text does not fit CP932.
bool writeAs(QIODevice& device, const QStringList& items, textcodec::Encoding encoding, bool* fits, QString* error)
{
    const bool cp932 = encoding == textcodec::Encoding::Cp932;
    auto putPiece = [&](QStringView text) {
        if (cp932) {
            const std::optional<QByteArray> bytes = textcodec::tryCp932(text);
            if (!bytes) {
                *fits = false;
                return false;
            }
            return safefile::writeAll(device, *bytes, error);
        }
        return safefile::writeAll(device, textcodec::encodeUtf8(text), error);
    };
    // A large text in pieces, never between the two halves of a surrogate pair.
    auto put = [&](QStringView text) {
        constexpr qsizetype Piece = 1 << 20;
        while (text.size() > Piece) {
            const qsizetype n = text.at(Piece - 1).isHighSurrogate() ? Piece + 1 : Piece;
            if (!putPiece(text.first(n))) {
                return false;
            }
            text = text.sliced(n);
        }
        return putPiece(text);
    };
    static const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray end = (textfile::Crlf + Separator + textfile::Crlf).toLatin1();
    if ((!cp932 && !safefile::writeAll(device, Bom, error)) || !put(textfile::writeText(Header) + textfile::Crlf)) {
        return false;
    }
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (!put(items.at(i)) || !safefile::writeAll(device, end, error)) {
            return false;
        }
    }
    return true;
}

// Drops what stands after `size`, after a shorter second try.
bool truncateAt(QIODevice& device, qint64 size)
{
    if (auto* file = qobject_cast<QFileDevice*>(&device)) {
        return file->resize(size);
    }
    if (auto* buffer = qobject_cast<QBuffer*>(&device)) {
        buffer->buffer().truncate(size);
        return true;
    }
    return device.pos() == device.size();
}

} // namespace

bool write(QIODevice& device, const QStringList& items, QString* error)
{
    const qint64 start = device.pos();
    bool fits = true;
    if (writeAs(device, items, textcodec::Encoding::Cp932, &fits, error)) {
        return true;
    }
    if (fits) {
        return false; // the device failed
    }
    // A text CP932 cannot hold: the whole file is UTF-8 after all.
    if (!device.seek(start) || !writeAs(device, items, textcodec::Encoding::Utf8, &fits, error)) {
        return false;
    }
    if (!truncateAt(device, device.pos())) {
        if (error) {
            *error = device.errorString();
        }
        return false;
    }
    return true;
}

safefile::Read load(const QString& path, HistoryList& history, int limit)
{
    QByteArray bytes;
    const safefile::Read status = safefile::readAll(path, &bytes);
    if (status == safefile::Read::Ok) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        read(buffer, history, limit);
    }
    return status;
}

bool save(const QString& path, const QStringList& items, QString* error)
{
    return safefile::write(
        path, [&items](QIODevice& device, QString* why) { return write(device, items, why); }, safefile::Private,
        error);
}

} // namespace historyfile
