#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/WaylandSession.h"

#include <QApplication>

#include <malloc.h>

int main(int argc, char** argv)
{
    // A large clipboard text passes through buffers on several threads (the
    // reader's, the journal's). glibc raises its mmap threshold after the first
    // such buffer is freed, and later ones then stay in the thread's arena as
    // free memory the process never gives back. A fixed threshold keeps every
    // buffer of this size in a mapping of its own, returned when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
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
