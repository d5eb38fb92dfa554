#include "files/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace textcodec {

namespace {
const char Cp932[] = "windows-31j";
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");
} // namespace

QByteArray encode(const QString& text)
{
    // Constructed in place: a moved ICU encoder stops reporting errors.
    QStringEncoder encoder(Cp932, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.isValid() && !encoder.hasError()) {
        return bytes;
    }
    return Bom + text.toUtf8();
}

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith(Bom)) {
        return QString::fromUtf8(bytes.mid(Bom.size()));
    }
    QStringDecoder decoder(Cp932, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace textcodec
