#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/SingleInstance.h"
#include "platform/WaylandSession.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    // --help and --version need no display and leave the data folder alone.
    const commandline::Request request = commandline::read(commandline::arguments(argc, argv));
    if (request.action != commandline::Action::Run) {
        return commandline::answer(request);
    }
    // A start that only wakes the copy running on this folder needs no display
    // connection, plugin or font: it is over before an application exists.
    // When none answers, the start goes on as usual (and asks once more, past the lock).
    if (SingleInstance::wakeListening(QDir::currentPath(),
                                      request.popup ? SingleInstance::Request::Popup : SingleInstance::Request::Show)) {
        return 0;
    }
    // Before Qt picks its platform plugin.
    choosePlatformPlugin();
    QApplication application(argc, argv);
    return runProgram(application);
}
