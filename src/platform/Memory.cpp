#include "platform/Memory.h"

#include <QThreadPool>

#include <malloc.h>

namespace memory {

void giveBackFreed()
{
    // Every arena in turn, each locked only while it is trimmed.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}

} // namespace memory
