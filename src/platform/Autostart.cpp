/*
 * Turns start at login on and off by writing or deleting a desktop entry, and reads the state back
 * from the file system. Turning it on builds the text from the quoted command, writes it to a
 * temporary file and renames that over the entry's path. Both directions end by removing an entry
 * under the former name, but only after its Exec line has been parsed and found to start
 * nurevo-session. execProgram() undoes the quoting that execWord() applies, so the two must be
 * changed together.
 */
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
        + QStringLiteral("/autostart/" NUREVO_APPID ".desktop");
}

// Empty when `path` itself has the former name; otherwise setOn(true) would delete the entry it
// had just written.
QString Autostart::formerEntryPath(const QString& path)
{
    const QString former = QFileInfo(path).absolutePath() + QStringLiteral("/nurevo.desktop");
    return former == QFileInfo(path).absoluteFilePath() ? QString() : former;
}

QString Autostart::sessionCommand()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/nurevo-session");
    const QFileInfo info(beside);
    // Without an application object the directory is empty, and the candidate would be
    // /nurevo-session at the root.
    if (QCoreApplication::instance() && info.isFile() && info.isExecutable()) {
        return beside;
    }
    return QStringLiteral("nurevo-session");
}

Autostart::Autostart(QString path, QString command)
    : m_path(std::move(path))
    , m_command(std::move(command))
{
    // Taken from the member, because the parameter has been moved from by now.
    m_former = formerEntryPath(m_path);
}

bool Autostart::isOn() const
{
    // isFile() follows links, so a link whose target is gone counts as off.
    return QFileInfo(m_path).isFile() || formerIsOurs();
}

namespace {

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The program an Exec value starts, its quoting and the entry format's string
// escapes undone (as execWord() writes it).
QString execProgram(QString value)
{
    // The layers come off in the reverse of the order execWord() puts them on: first the doubled
    // backslashes, then the quoting. For a$b the stored value is "a\\$b", which becomes "a\$b"
    // here and a$b after the loop.
    value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    if (!value.startsWith(QLatin1Char('"'))) {
        return value.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    }
    QString program;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // program.
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            program += value.at(++i);
        } else if (c == QLatin1Char('"')) {
            break;
        } else {
            program += c;
        }
    }
    return program;
}

} // namespace

// An entry under the former name is ours when it starts nurevo-session: the one
// earlier versions of this check box wrote, or the copy of the installed one.
bool Autostart::formerIsOurs() const
{
    if (m_former.isEmpty() || !QFileInfo(m_former).isFile()) {
        return false;
    }
    QFile file(m_former);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool inEntry = false;
    // At most 64 KiB are read, which bounds the work on an unexpectedly large file.
    for (const QByteArray& raw : file.read(64 * 1024).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // An Exec key counts only in the main group; one under an action's group further down
            // starts something else.
            inEntry = line == QStringLiteral("[Desktop Entry]");
        } else if (inEntry && line.startsWith(QStringLiteral("Exec"))) {
            const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
            // The whole key is compared, since the prefix test above also lets through longer keys
            // that begin with Exec.
            if (key == QStringLiteral("Exec")) {
                const QString program = execProgram(line.section(QLatin1Char('='), 1).trimmed());
                // The first Exec line decides. Only the file name is compared, so the program may
                // be in any folder or be a bare name.
                return QFileInfo(program).fileName() == QStringLiteral("nurevo-session");
            }
        }
    }
    return false;
}

bool Autostart::removeFormer(QString* error) const
{
    // Having nothing to remove is a success, and so is a file there that is not ours.
    if (!formerIsOurs()) {
        return true;
    }
    // A link goes, not what it points at.
    if (::unlink(QFile::encodeName(m_former).constData()) != 0) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(m_former, reason(errno));
        }
        return false;
    }
    return true;
}

QString Autostart::execWord(const QString& program)
{
    // A line break would end the Exec line and turn the rest into a line of its own.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) {
        return QString();
    }
    // Field codes start with %, also inside quotes.
    QString word = program;
    word.replace(QStringLiteral("%"), QStringLiteral("%%"));
    // A word with one of these characters needs quotes; a plain path such as
    // /usr/bin/nurevo-session is left bare.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (const QChar c : word) {
        quote = quote || reserved.contains(c);
    }
    if (quote) {
        QString quoted;
        for (const QChar c : word) {
            // These four keep a special meaning inside double quotes. One backslash in the program
            // becomes two here and four after the last replacement.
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
    // An empty command, or one with a line break, falls back to the bare name, so the entry still
    // has an Exec value.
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

bool Autostart::setOn(bool on, QString* error) const
{
    const QFileInfo info(m_path);
    if (!on) {
        // A link goes, not what it points at.
        if (!info.exists() && !info.isSymLink()) {
            return removeFormer(error);
        }
        if (::unlink(QFile::encodeName(m_path).constData()) != 0) {
            if (error) {
                *error = reason(errno);
            }
            return false;
        }
        return removeFormer(error);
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
    // The file is in the entry's own folder because rename() cannot cross file systems. Its
    // destructor deletes it on the failure returns below.
    if (!file.open()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    const QByteArray bytes = entry();
    // The bytes must reach the disk before the rename, or a crash could leave the new name on an
    // empty file. A short write counts as a failure too.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    // QTemporaryFile creates the file for its owner alone; this gives it the usual 0644.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0) {
        if (error) {
            *error = reason(errno);
        }
        return false;
    }
    // The file now lives under the entry's name and must outlast this object.
    file.setAutoRemove(false);
    // Last, so that a failed write leaves a former entry in place and login start still works.
    return removeFormer(error);
}
