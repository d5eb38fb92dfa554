/*
 * Builds the description shown for the control under the mouse. text() picks the case by target,
 * takes the current value from the settings, the palette, the date or the Now and Ago texts, and
 * passes it to the small function that sets it into its sentence. Nothing is kept between calls,
 * so a result is only as current as the arguments.
 */
#include "palette/HoverTexts.h"

#include "core/AppState.h"
#include "core/NowAgo.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "datestamp/DatePieces.h"

namespace hover {

QString itiran(const QString& historyLimitText)
{
    return QStringLiteral("過去 ") + historyLimitText + QStringLiteral("　回分のクリップ履歴を表示します。");
}

QString hiduke(const QDate& today)
{
    return QStringLiteral("現在の日付 ( ") + DatePieces::of(today).dateText
        + QStringLiteral(" ) を、いろいろな書式でクリップボードに読み込めます。");
}

QString time(const QDate& today)
{
    // The year is the first four characters; the 年 after it is skipped and written again behind
    // the era year. A year of another length would shift both cuts.
    const DatePieces p = DatePieces::of(today);
    // The long date is cut by position, as "1998年" + "11月14日" around the era year.
    return QStringLiteral("アラームを鳴らす時刻の設定を行なえます。本日は、") + text::leftChars(p.LongDate, 4)
        + QStringLiteral("（") + p.Era + p.H + QStringLiteral("）年") + text::midChars(p.LongDate, 6) + QStringLiteral("（")
        + p.W + QStringLiteral("曜日）");
}

QString now(const QString& nowText)
{
    return QStringLiteral("現在内容)：") + nowText;
}

QString ago(const QString& agoText)
{
    return QStringLiteral("前内容)：") + agoText;
}

QString command(int button, const QString& snippet)
{
    // Button 3 holding "abc" gives "3】 3文字 ：abc".
    return QString::number(button) + QStringLiteral("】 ") + QString::number(text::charCount(snippet))
        + QStringLiteral("文字 ：") + snippet;
}

QString set(int set)
{
    return QStringLiteral("分類ボタンの、") + QString::number(set) + QStringLiteral(" 組目の内容を表示しています。");
}

QString text(Target target, int index, const PaletteState& palette, const Settings& settings, const NowAgo& nowAgo,
             const QDate& today)
{
    switch (target) {
    case Target::Background:
        return QString();
    case Target::Strip:
        return QStringLiteral("ﾏｳｽﾎﾟｲﾝﾀの下のﾎﾞﾀﾝの説明や登録内容を表示します。設定で消す事が出来ます。");
    case Target::Help:
        return QStringLiteral("説明を表示します。");
    case Target::End:
        return QStringLiteral("終了してタスクトレイに格納されます。");
    case Target::Settei:
        return QStringLiteral("各種設定を行ないます。この表示も、ここで消す事が出来ます。");
    case Target::Itiran:
        return itiran(settings.rireki_MAX);
    case Target::Hiduke:
        return hiduke(today);
    case Target::Time:
        return time(today);
    case Target::Now:
        // Cut before the heading is added, so the limit counts the clipboard text alone.
        return now(text::leftChars(nowAgo.nowText(), NowAgoChars));
    case Target::Ago:
        return ago(text::leftChars(nowAgo.agoText(), NowAgoChars));
    case Target::Command: {
        const int n = PaletteState::buttonIndex(index, palette.SetNo);
        // A place outside 1..ButtonCount reads as an empty snippet, so at() is not called with it
        // and the description still carries the button number.
        return command(index, n >= 1 && n <= PaletteState::ButtonCount ? palette.ButtonText.at(n) : QString());
    }
    case Target::Set:
        return set(index);
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return QString();
}

} // namespace hover
