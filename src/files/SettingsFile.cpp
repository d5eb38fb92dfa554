#include "files/SettingsFile.h"

#include "core/Maker.h"
#include "core/Number.h"
#include "core/Session.h"
#include "core/Text.h"
#include "files/SafeFile.h"
#include "files/TextFile.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTime>

namespace settingsfile {

namespace {

const QString Title = QStringLiteral("-------Nurevo設定ファイル----------");
const QString MainXLabel = QStringLiteral("メインフォームのＸ位置");
const QString MainYLabel = QStringLiteral("メインフォームのＹ位置");
const QString AlarmOnLabel = QStringLiteral("アラーム有功か？");
const QString WaveLabel = QStringLiteral("アラーム用ＷＡＶＥファイルのフルパス名");
const QString ItiranXLabel = QStringLiteral("履歴フォームのＸ位置");
const QString ItiranYLabel = QStringLiteral("履歴フォームのＹ位置");
const QString TemaeLabel = QStringLiteral("メインウインドウを常に手前に表示");
const QString ScrSaveLabel = QStringLiteral("終了時に画面位置を記憶しない");
const QString RirekiLabel = QStringLiteral("クリップボード履歴の保存回数");
const QString RightLabel = QStringLiteral("ボタン上で右ｸﾘｯｸ時→登録内容をクリップボードへ");
const QString OptionLabel = QStringLiteral("ボタンの内容表示");
const QString NoHideLabel = QStringLiteral("ﾒｲﾝﾌｫｰﾑを閉じても履歴一覧は閉じない");
const QString IconLabel = QStringLiteral("常駐ｱｲｺﾝのﾒｯｾｰｼﾞに現ｸﾘｯﾌﾟ内容表示の反映をしない");

QString alarmLabel(int n)
{
    return QStringLiteral("アラーム時間（ %1 ）番").arg(n);
}

QString supportLine()
{
    return QStringLiteral("サポート：(") + maker::mailAddress() + QStringLiteral("）");
}

// Step 2 and 3 of a position: the window's own, the value read at start when
// it is minimized (or not there), the centred one when the user asked for it.
double position(const WindowPlace& place, bool horizontal, int readValue, int screen, bool centred)
{
    if (centred && place.present) {
        const int outer = horizontal ? place.outerWidth : place.outerHeight;
        return (screen - outer) / 2.0;
    }
    if (!place.present || place.minimized) {
        return readValue;
    }
    return horizontal ? place.left : place.top;
}

class Reader
{
public:
    explicit Reader(const QString& text)
        : m_lines(text)
    {
    }
    bool line() { return m_lines.readLine(&m_value); }
    bool field() { return m_lines.readField(&m_value); }
    const QString& value() const { return m_value; }
    bool integer(int* out) const { return number::toInt(number::value(m_value), out); }
    // A check box takes 0, 1 or 2; anything else is a fault.
    bool checkBox(int* out) const
    {
        int v = 0;
        if (!integer(&v) || v < 0 || v > 2) {
            return false;
        }
        *out = v;
        return true;
    }

private:
    textfile::LineReader m_lines;
    QString m_value;
};

bool readAll(Reader& r, Session& s, const Effects& effects)
{
    AppState& st = s.state;
    Settings& set = s.settings;
    AlarmRows& alarm = s.alarm;
    if (!r.line() || !r.line() || !r.line() || !r.integer(&st.MainX)) {
        return false;
    }
    if (!r.line() || !r.line() || !r.integer(&st.MainY)) {
        return false;
    }
    for (int n = 1; n <= 5; ++n) {
        if (!r.line() || !r.line()) {
            return false;
        }
        st.AlarmTime[n] = r.value().isEmpty() ? QStringLiteral("12:00") : r.value();
        const auto [hour, minute] = hourAndMinute(st.AlarmTime[n]);
        alarm.Text1[n] = hour;
        alarm.Text2[n] = minute;
        if (!r.line() || !r.line() || !r.checkBox(&alarm.Check1[n])) {
            return false;
        }
        if (alarm.Check1[n] != 0) {
            st.AlarmOn = true;
        }
    }
    if (!r.line() || !r.line()) {
        return false;
    }
    alarm.wav_NAME = r.value();
    if (!r.line() || !r.line() || !r.line() || !r.integer(&st.ItiranX)) {
        return false;
    }
    if (!r.line() || !r.line() || !r.integer(&st.ItiranY)) {
        return false;
    }
    if (effects.moveMain) {
        effects.moveMain(st.MainX, st.MainY);
    }
    if (effects.moveHistory) {
        effects.moveHistory(st.ItiranX, st.ItiranY);
    }
    if (!r.line() || !r.field() || !r.checkBox(&set.W_temae_CHK)) {
        return false;
    }
    if (!r.line() || !r.field() || !r.checkBox(&set.NO_Scr_Save_CHK)) {
        return false;
    }
    if (!r.line() || !r.field()) {
        return false;
    }
    const double limit = qMax(0.0, number::value(r.value()));
    int rounded = 0;
    if (!number::toInt(limit, &rounded)) {
        return false;
    }
    set.rireki_MAX = textfile::plainNumber(limit);
    st.RirekiMax = rounded;
    if (!r.line() || !r.field() || !r.checkBox(&set.Right_CHK)) {
        return false;
    }
    if (!r.line() || !r.field()) {
        return false;
    }
    set.Option1 = number::value(r.value()) == 1;
    if (effects.applyMainHeight) {
        effects.applyMainHeight();
    }
    if (!r.line() || !r.field() || !r.checkBox(&set.NoHideRIREKI_CHK)) {
        return false;
    }
    return r.line() && r.field() && r.checkBox(&set.icon_MESS_CHK);
}

} // namespace

std::pair<QString, QString> hourAndMinute(const QString& time)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(time);
    if (m.hasMatch()) {
        const int h = m.captured(1).toInt();
        const int n = m.captured(2).toInt();
        const int sec = m.hasCaptured(3) ? m.captured(3).toInt() : 0;
        if (QTime::isValid(h, n, sec)) {
            return {text::twoDigits(h), text::twoDigits(n)};
        }
    }
    // Not a time of day: the boxes show what an empty time shows.
    return {QStringLiteral("12"), QStringLiteral("00")};
}

QString format(const Session& s, const Windows& w)
{
    const AppState& st = s.state;
    const Settings& set = s.settings;
    const AlarmRows& alarm = s.alarm;
    const bool centred = Settings::checked(set.NO_Scr_Save_CHK);
    QStringList lines;
    auto print = [&lines](const QString& text) { lines << text; };
    auto printNumber = [&lines](double v) { lines << textfile::printNumber(v); };
    auto writeText = [&lines](const QString& text) { lines << textfile::writeText(text); };
    auto writeNumber = [&lines](int v) { lines << QString::number(v); };

    print(Title);
    print(MainXLabel);
    printNumber(position(w.main, true, st.MainX, w.screenWidth, centred));
    print(MainYLabel);
    printNumber(position(w.main, false, st.MainY, w.screenHeight, centred));
    for (int n = 1; n <= 5; ++n) {
        print(alarmLabel(n));
        print(st.AlarmTime[n]);
        print(AlarmOnLabel);
        printNumber(alarm.Check1[n]);
    }
    print(WaveLabel);
    print(alarm.wav_NAME);
    print(supportLine());
    print(ItiranXLabel);
    printNumber(position(w.history, true, st.ItiranX, w.screenWidth, centred));
    print(ItiranYLabel);
    printNumber(position(w.history, false, st.ItiranY, w.screenHeight, centred));
    writeText(TemaeLabel);
    writeNumber(set.W_temae_CHK);
    writeText(ScrSaveLabel);
    writeNumber(set.NO_Scr_Save_CHK);
    writeText(RirekiLabel);
    writeText(set.rireki_MAX);
    writeText(RightLabel);
    writeNumber(set.Right_CHK);
    writeText(OptionLabel);
    writeText(set.Option1 ? QStringLiteral("1") : QStringLiteral("2"));
    writeText(NoHideLabel);
    writeNumber(set.NoHideRIREKI_CHK);
    writeText(IconLabel);
    writeNumber(set.icon_MESS_CHK);
    return lines.join(textfile::Crlf) + textfile::Crlf;
}

void read(QIODevice& device, Session& session, const Effects& effects)
{
    QString text;
    if (!textfile::readText(device, &text)) {
        return;
    }
    Reader reader(text);
    readAll(reader, session, effects);
    session.settings.markChanged();
    session.alarm.markChanged();
}

bool write(QIODevice& device, const Session& session, const Windows& windows, QString* error)
{
    return textfile::writeBytes(device, textfile::encodeFile(format(session, windows)), error);
}

safefile::Read load(const QString& path, Session& session, const Effects& effects)
{
    QByteArray bytes;
    const safefile::Read status = safefile::readAll(path, &bytes);
    if (status == safefile::Read::Ok) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        read(buffer, session, effects);
    }
    return status;
}

bool save(const QString& path, const Session& session, const Windows& windows, QString* error)
{
    return textfile::saveFile(path, textfile::encodeFile(format(session, windows)), error);
}

} // namespace settingsfile
