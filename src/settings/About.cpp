/*
 * Builds the about text and its title, then shows them through the caller's Ask. show() looks up
 * the current directory at the moment of the call and hands it to text(), which takes the folder
 * as given.
 */
#include "settings/About.h"

#include "core/Ask.h"
#include "core/Maker.h"

#include <QDir>
#include <QStringList>

namespace about {

QString text(const QString& version, const QString& folder)
{
    const QString gap = QStringLiteral("　　　");
    // Each empty QString() becomes a blank line. join puts CR LF between entries only, so the last
    // line has no line end.
    return QStringList{
        QStringLiteral("【 Nurevo 】"),
        QString(),
        QString(),
        QStringLiteral("アラーム時計付きクリップボード拡張ソフト"),
        QStringLiteral("「短文＆顔文字」を貼付けて楽々入力"),
        QString(),
        QStringLiteral("This program Version ：　") + version,
        QString(),
        QString(),
        QStringLiteral("設定読み込みフォルダ：") + folder,
        QString(),
        QString(),
        QStringLiteral("最新版は作者のＨＰで入手出来ます。"),
        gap + maker::supportPage(),
        gap + maker::mailAddress(),
    }.join(QStringLiteral("\r\n"));
}

QString title()
{
    return QStringLiteral("Nurevoについて");
}

void show(Ask& ask, const QString& version)
{
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    ask.messageBox(text(version, folder), 64, title());
}

} // namespace about
