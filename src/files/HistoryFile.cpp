#include "files/HistoryFile.h"

#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/Settings.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"

#include <QBuffer>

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

bool write(QIODevice& device, const QStringList& items, QString* error)
{
    return textfile::writeBytes(device, textfile::encodeFile(format(items)), error);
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
    return textfile::saveFile(path, textfile::encodeFile(format(items)), error);
}

} // namespace historyfile
