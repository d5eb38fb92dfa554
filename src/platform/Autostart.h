#pragma once

#include <QByteArray>
#include <QString>

// The user's XDG autostart entry, which has the desktop start Nurevo (through
// nurevo-session, in the user's data folder) at every login. Its state is the
// file itself: there is nothing else to keep in step with it.
class Autostart
{
public:
    /** $XDG_CONFIG_HOME/autostart/<desktop id>.desktop (~/.config by default). */
    static QString userEntryPath();
    /** The entry's name of earlier versions, autostart/nurevo.desktop, beside it. */
    static QString formerEntryPath(const QString& path);
    /** nurevo-session beside this program when it is there (an installation),
     *  else the bare name for the desktop to find on its PATH. */
    static QString sessionCommand();

    explicit Autostart(QString path = userEntryPath(), QString command = sessionCommand());

    QString path() const { return m_path; }
    /** Whether an entry is there: a file, or a link to one; or one of ours under
     *  the former name. */
    bool isOn() const;
    /** Writes the entry (atomically, replacing a link rather than writing through
     *  it) or removes it; false and the reason when that failed. Either way one of
     *  ours under the former name goes, so that the login starts Nurevo once. */
    bool setOn(bool on, QString* error = nullptr) const;
    /** The text of the entry that setOn(true) writes. */
    QByteArray entry() const;

    /** `program` as one word of a desktop entry's Exec line, quoted as the
     *  entry format asks; empty when no quoting can carry it (a line break). */
    static QString execWord(const QString& program);

private:
    bool formerIsOurs() const;
    bool removeFormer(QString* error) const;

    QString m_path;
    QString m_former;
    QString m_command;
};
