#pragma once

#include <QByteArrayView>
#include <QString>

namespace textcodec {

/** CP932 `in` decoded as decodeAs() would, from a table: false (and `out` unusable)
 *  when `in` holds a byte sequence only the converter reads right (an undefined pair,
 *  a lone lead byte). The converter costs most of the reading of a large history. */
bool decodeCp932ByTable(QByteArrayView in, QString& out);

} // namespace textcodec
