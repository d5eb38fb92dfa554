#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/WaylandSession.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // --help and --version need no display and leave the data folder alone.
    const commandline::Request request = commandline::read(commandline::arguments(argc, argv));
    if (request.action != commandline::Action::Run) {
        return commandline::answer(request);
    }
    // Before Qt picks its platform plugin.
    choosePlatformPlugin();
    QApplication application(argc, argv);
    return runProgram(application);
}
