/*
 * Chooses which history file this machine uses in a folder that several machines may share.
 * historyName() stays with the common file unless sharing shows, by the user's word, by an own
 * file already there or by the traces othersAtWork() finds; then it names a file of this machine's
 * own, started from a copy of the common one.
 */
#include "files/SharedFolder.h"

#include "files/HistoryFile.h"
#include "files/Journal.h"
#include "files/SafeFile.h"
#include "platform/Machine.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace sharedfolder {

namespace {
Q_LOGGING_CATEGORY(lcShared, "nurevo.shared")
} // namespace

bool othersAtWork(const QString& folder)
{
    const QDir dir(folder);
    const QStringList ours = {SingleInstance::lockName(), Journal::fileName()};
    // "nurevo_*.lock" and "nurevo_*_journal.dat", any case, matched by hand: a name
    // filter is a regular expression, compiled at every start for this one look.
    const auto named = [](const QString& name, QLatin1String tail) {
        const QLatin1String head("nurevo_");
        // The length test keeps head and tail from sharing a character: "nurevo_journal.dat" has
        // 18, fewer than 7 + 12, and is not taken.
        return name.size() >= head.size() + tail.size() && name.startsWith(head, Qt::CaseInsensitive)
            && name.endsWith(tail, Qt::CaseInsensitive);
    };
    const QStringList found = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found) {
        if ((named(name, QLatin1String(".lock")) || named(name, QLatin1String("_journal.dat"))) && !ours.contains(name)) {
            return true;
        }
    }
    return false;
}

QString ownHistoryName()
{
    return machine::ownFileName(QStringLiteral("nurevo_KAKO"), QStringLiteral(".txt"));
}

QString historyName(const QString& folder, bool sharedByUser, bool sharedHistory)
{
    if (sharedHistory) {
        return historyfile::FileName;
    }
    const QDir dir(folder);
    const QString own = dir.filePath(ownHistoryName());
    // exists() follows links, so a dangling link needs the second test to count as present.
    const bool hasOwn = QFileInfo::exists(own) || QFileInfo(own).isSymLink();
    if (!hasOwn && !sharedByUser && !othersAtWork(folder)) {
        return historyfile::FileName;
    }
    const QString common = dir.filePath(historyfile::FileName);
    // Copied only while no own file exists, so later starts do not overwrite it. A failed copy is
    // logged and the own name still returned.
    if (!hasOwn && QFileInfo(common).isFile() && safefile::ours(common)) {
        QByteArray bytes;
        QString error;
        if (safefile::readAll(common, &bytes, &error) != safefile::Read::Ok
            || !safefile::write(own, bytes, safefile::Private, &error)) {
            qCWarning(lcShared) << "could not start this machine's history from" << common << ":" << error;
        }
    }
    return ownHistoryName();
}

} // namespace sharedfolder
