#pragma once

#include <QByteArray>

// The pipes a selection's data travels through, read and written without ever
// waiting: the session's worker thread serves every transfer at once.
namespace datacontrol::pipeio {

/** A pipe whose read end (fds[0]) is non-blocking and whose write end is not:
 *  a source that writes in a plain loop waits for room instead of giving up
 *  after one buffer. */
bool open(int fds[2]);
void setNonBlocking(int fd);
void close(int& fd);

enum class Drained { More, End, TooBig, Error };
/** Appends what the pipe holds now to `data`: More when it may hold more
 *  later, End at its end of file. Past `cap` bytes in all it stops: TooBig. */
Drained drain(int fd, QByteArray& data, qsizetype cap);

enum class Filled { More, Done, Closed };
/** Writes what the pipe takes now of `data` from `written` on: More when it
 *  is full, Done when all is written, Closed when the reader went away. */
Filled fill(int fd, const QByteArray& data, qsizetype& written);

} // namespace datacontrol::pipeio
