#include "Fakes.h"

#include <QTest>

// Linked into each Qt Test binary: an unscripted question fails the running test function.
namespace {

void failTestFunction(const QString& message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

const bool installed = (fakes::setFailureHandler(&failTestFunction), true);

} // namespace
