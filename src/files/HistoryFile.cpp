#include "files/HistoryFile.h"

#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/HistoryDecoding.h"
#include "files/HistorySplitter.h"
#include "files/SafeFile.h"
#include "files/TextCodec.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>

namespace historyfile {

namespace {
QString& chosenName()
{
    static QString name = FileName;
    return name;
}
} // namespace

const QString& name()
{
    return chosenName();
}

void useName(const QString& name)
{
    chosenName() = name;
}

int readLimit(const HistoryState& state, const Settings& settings)
{
    return settings.rireki_MAX.isEmpty() ? DefaultLimit : state.RirekiMax;
}

namespace {

// Every record of the file's bytes decoded, oldest first, as the reader inserts them;
// a large file on several cores. Stops at the first fault and keeps what came before it.
CompactTexts decodeRecords(QByteArrayView file)
{
    Splitter splitter;
    splitter.take(file, 0);
    CompactTexts texts;
    decodeAll(splitter.records(), splitter.encoding(), splitter.ascii(), file.size(), &texts,
              [file](const Splitter::Record& r, QByteArray&, QByteArrayView* bytes) {
                  *bytes = file.sliced(qsizetype(r.start), qsizetype(r.size));
                  return true;
              });
    return texts;
}

} // namespace

void read(QByteArrayView bytes, HistoryList& history, int limit)
{
    if (limit < 2) {
        return;
    }
    insertRecords(decodeRecords(bytes), history);
}

void read(QIODevice& device, HistoryList& history, int limit)
{
    if (!device.isReadable()) {
        return;
    }
    read(QByteArrayView(device.readAll()), history, limit);
}

namespace {

// The file's bytes in one encoding, record by record, so that no copy of the whole
// history is made; false in `*fits` as soon as a text does not fit CP932.
bool writeAs(QIODevice& device, const CompactTexts& items, textcodec::Encoding encoding, bool* fits, QString* error)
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
            qsizetype n = text.at(Piece - 1).isHighSurrogate() ? Piece + 1 : Piece;
            // A byte escape stays with what follows it, which CP932 may read as its pair.
            while (n < text.size() && textcodec::isEscapeUnit(text.at(n - 1).unicode())
                   && !text.at(n - 2).isHighSurrogate()) {
                ++n;
            }
            if (!putPiece(text.first(n))) {
                return false;
            }
            text = text.sliced(n);
        }
        return putPiece(text);
    };
    // A Latin-1 text decoded a piece at a time, so that no whole UTF-16 copy is made;
    // ASCII is its own UTF-8.
    auto putText = [&](const CompactText& text) {
        if (text.isUtf16()) {
            return put(text.utf16());
        }
        if (text.isCp932()) {
            // Its bytes are what CP932 writes of it; for UTF-8 it is decoded a piece at a time.
            if (cp932) {
                return safefile::writeAll(device, text.cp932(), error);
            }
            constexpr qsizetype Piece = 1 << 20;
            QByteArrayView rest = text.cp932();
            QString piece;
            while (!rest.isEmpty()) {
                const qsizetype n = compacttext::cp932Cut(rest, Piece);
                piece.clear();
                compacttext::appendCp932(piece, rest.first(n));
                if (!putPiece(piece)) {
                    return false;
                }
                rest = rest.sliced(n);
            }
            return true;
        }
        if (text.isAscii() && !cp932) {
            return safefile::writeAll(device, text.latin1(), error);
        }
        constexpr qsizetype Piece = 1 << 20;
        QByteArrayView rest = text.latin1();
        do {
            const QByteArrayView piece = rest.first(std::min(Piece, rest.size()));
            if (!putPiece(QString::fromLatin1(piece))) {
                return false;
            }
            rest = rest.sliced(piece.size());
        } while (!rest.isEmpty());
        return true;
    };
    static const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray end = (textfile::Crlf + Separator + textfile::Crlf).toLatin1();
    if ((!cp932 && !safefile::writeAll(device, Bom, error)) || !put(textfile::writeText(Header) + textfile::Crlf)) {
        return false;
    }
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (!putText(items.at(i)) || !safefile::writeAll(device, end, error)) {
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

bool write(QIODevice& device, const CompactTexts& items, QString* error)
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

bool save(const QString& path, const CompactTexts& items, QString* error)
{
    return safefile::write(
        path, [&items](QIODevice& device, QString* why) { return write(device, items, why); }, safefile::Private,
        error);
}

} // namespace historyfile
