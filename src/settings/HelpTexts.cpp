#include "settings/HelpTexts.h"

#include "core/Maker.h"
#include "files/SafeFile.h"
#include "files/TextCodec.h"

#include <QStringList>

namespace helptexts {

namespace {

// More than a help text can sensibly be; the rest of a larger file is not shown,
// so that a wrong file cannot stall the program.
constexpr qint64 MaxBytes = 16 * 1024 * 1024;

QString crlfJoined(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

std::optional<QString> readHelpFile(const QString& path)
{
    QByteArray bytes;
    // Another user's file, or their link, could show anything under our name.
    if (!safefile::ours(path) || safefile::readAll(path, &bytes, nullptr, MaxBytes) != safefile::Read::Ok) {
        return std::nullopt;
    }
    const QString all = textcodec::decode(bytes);
    // A line ends at CR LF or at a lone CR; a last line without an end counts.
    QString out;
    out.reserve(all.size() + 2);
    qsizetype start = 0;
    const qsizetype n = all.size();
    while (start < n) {
        qsizetype end = all.indexOf(QLatin1Char('\r'), start);
        if (end < 0) {
            end = n;
        }
        out += QStringView(all).mid(start, end - start);
        out += QStringLiteral("\r\n");
        start = end + 1;
        if (end < n && start < n && all.at(start) == QLatin1Char('\n')) {
            ++start;
        }
    }
    return out;
}

QString failureText()
{
    return crlfJoined({
        QStringLiteral("ヘルプ用のファイルが開けません。"),
        QStringLiteral("ヘルプが表示出来ません。"),
        QString(),
        QStringLiteral("以下の原因が考えられます。"),
        QStringLiteral("・実行したフォルダにヘルプ用ファイル「Read_Me.Txt」が存在しない。"),
        QStringLiteral("・欠品で配布された。"),
        QStringLiteral("・他のアプリケーションで使用中である。"),
        QStringLiteral("・自身で削除した。"),
        QString(),
        QStringLiteral("最新版は作者のＨＰで入手出来ます。"),
        maker::supportPage(),
        maker::mailAddress(),
    });
}

} // namespace helptexts
