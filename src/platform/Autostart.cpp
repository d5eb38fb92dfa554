#include "platform/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

QString Autostart::userEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/nurevo.desktop");
}

QString Autostart::sessionCommand()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/nurevo-session");
    const QFileInfo info(beside);
    if (QCoreApplication::instance() && info.isFile() && info.isExecutable()) {
        return beside;
    }
    return QStringLiteral("nurevo-session");
}

Autostart::Autostart(QString path, QString command)
    : m_path(std::move(path))
    , m_command(std::move(command))
{
}

bool Autostart::isOn() const
{
    return QFileInfo(m_path).isFile();
}

QString Autostart::execWord(const QString& program)
{
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) {
        return QString();
    }
    // Field codes start with %, also inside quotes.
    QString word = program;
    word.replace(QStringLiteral("%"), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : word) {
        quote = quote || reserved.contains(c);
    }
    if (quote) {
        QString quoted;
        for (const QChar c : word) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
                quoted += QLatin1Char('\\');
            }
            quoted += c;
        }
        word = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    // The value is a string of the entry format too, where a backslash is escaped again.
    word.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return word;
}

QByteArray Autostart::entry() const
{
    QString exec = execWord(m_command);
    if (exec.isEmpty()) {
        exec = QStringLiteral("nurevo-session");
    }
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Nurevo\n"
                          "Comment=Keeps Nurevo resident from the login on\n"
                          "Comment[ja]=ログイン時にNurevoを常駐させます\n"
                          "Exec=%1\n"
                          "Icon=nurevo\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

namespace {

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

bool Autostart::setOn(bool on, QString* error) const
{
    const QFileInfo info(m_path);
    if (!on) {
        // A link goes, not what it points at.
        if (!info.exists() && !info.isSymLink()) {
            return true;
        }
        if (::unlink(QFile::encodeName(m_path).constData()) != 0) {
            if (error) {
                *error = reason(errno);
            }
            return false;
        }
        return true;
    }

    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error) {
            *error = QStringLiteral("%1: could not be created").arg(folder);
        }
        return false;
    }
    // A new file beside it, renamed over the name: a reader sees the old entry or the
    // whole new one, and rename() replaces a link itself instead of writing through it.
    QTemporaryFile file(folder + QStringLiteral("/.nurevo.desktop-XXXXXX"));
    if (!file.open()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    const QByteArray bytes = entry();
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        if (error) {
            *error = reason(errno);
        }
        return false;
    }
    file.setAutoRemove(false);
    return true;
}
