#include "platform/Machine.h"

#include <QSysInfo>

namespace machine {

QString name()
{
    const QString host = QSysInfo::machineHostName();
    QString out;
    for (const QChar c : host) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
        // A dot would read as the start of a file's extension.
        out.append(plain ? c : QLatin1Char('_'));
    }
    return out.isEmpty() ? QStringLiteral("host") : out.left(64);
}

QString ownFileName(const QString& stem, const QString& ext)
{
    return stem + QLatin1Char('_') + name() + ext;
}

} // namespace machine
