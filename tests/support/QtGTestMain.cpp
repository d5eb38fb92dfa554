#include "Fakes.h"

#include <QApplication>

#include <gtest/gtest.h>

// Logic tests need an event loop for queued calls and timers, and a few build
// widgets; the offscreen platform gives both without a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The icon lives in the static library's resources.
    Q_INIT_RESOURCE(resources);
    fakes::setFailureHandler([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
