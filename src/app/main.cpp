#include "app/Program.h"
#include "platform/WaylandSession.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before Qt picks its platform plugin.
    choosePlatformPlugin();
    QApplication application(argc, argv);
    return runProgram(application);
}
