#pragma once

#include <QString>
#include <QStringList>

// What `nurevo` is asked on its command line, read before anything starts: --help
// and --version are answered without a display or the data folder, and an unknown
// option is refused before the program settles in.
namespace commandline {

enum class Action { Run, Help, Version, Wrong };

struct Request
{
    Action action = Action::Run;
    bool popup = false;
    // The argument refused, for Wrong.
    QString wrong;
};

/** Reads the arguments after the program's name. Qt's own options (-platform,
 *  -display, -style, …) pass to Qt untouched. */
Request read(const QStringList& arguments);

/** The arguments of main(), as text. */
QStringList arguments(int argc, char** argv);

/** Whether the messages are Japanese: the user's language is Japanese. */
bool japanese();

QString helpText(bool japanese);
QString versionText();
QString wrongText(const QString& argument, bool japanese);

/** Answers `request` on the standard streams when it is not Run; the exit status. */
int answer(const Request& request);

} // namespace commandline
