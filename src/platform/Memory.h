#pragma once

// The process's freed memory, as the C library holds it.
namespace memory {

/** Gives the pages of freed memory back to the system, on a pool thread. A
 *  large text passes through buffers on several threads (the clipboard's
 *  reader, the journal), and the C library keeps what they freed in each
 *  thread's arena for reuse: after a burst of large copies that is as much
 *  again as the texts kept. */
void giveBackFreed();

} // namespace memory
