/*
 * Turns the extra settings into lines of the form Name=value and back. load checks that the file
 * may be read, reads and decodes it, then parses it; a step that fails yields default settings
 * instead of an error. save formats, encodes and writes. Parsing starts from the defaults and
 * replaces only fields with an acceptable value, so a damaged line costs no more than its own
 * setting.
 */
#include "files/ExtraFile.h"

#include "files/SafeFile.h"
#include "files/TextCodec.h"
#include "files/TextFile.h"

namespace extrafile {

namespace {

const QString Header = QStringLiteral("[Nurevo拡張設定]");

// Used by both format and parse, so the written and the recognised names cannot drift apart.
QString keyName(ExtraSettings::PasteKey key)
{
    switch (key) {
    case ExtraSettings::PasteKey::CtrlV:
        return QStringLiteral("CtrlV");
    case ExtraSettings::PasteKey::ShiftInsert:
        return QStringLiteral("ShiftInsert");
    case ExtraSettings::PasteKey::Auto:
        break;
    }
    return QStringLiteral("Auto");
}

} // namespace

QString format(const ExtraSettings& s)
{
    QString out = Header + textfile::Crlf;
    out += QStringLiteral("HotKey=") + s.hotKey + textfile::Crlf;
    out += QStringLiteral("PasteBack=") + QString::number(s.pasteBack ? 1 : 0) + textfile::Crlf;
    out += QStringLiteral("PasteKey=") + keyName(s.pasteKey) + textfile::Crlf;
    // Only when on: the file of a folder that one machine uses stays as it was.
    if (s.sharedFolder) {
        out += QStringLiteral("SharedFolder=1") + textfile::Crlf;
    }
    if (s.sharedHistory) {
        out += QStringLiteral("SharedHistory=1") + textfile::Crlf;
    }
    return out;
}

ExtraSettings parse(const QString& text, QString* refusedHotKey)
{
    ExtraSettings s;
    for (QStringView line : textfile::lineViews(text)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines with nothing before it. The header goes this way too,
        // so a file lacking it reads the same.
        if (eq <= 0) {
            continue;
        }
        // Only the first "=" divides the line, so a value may contain more of them; blanks around
        // name and value are dropped. When a name occurs twice, the later acceptable value wins.
        const QStringView name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed().toString();
        if (name == QLatin1String("HotKey")) {
            // A value that cannot be a hot key leaves the default in place and is handed back, if
            // the caller asked for it.
            if (ExtraSettings::canBeHotKey(value)) {
                s.hotKey = value;
            } else if (refusedHotKey) {
                *refusedHotKey = value;
            }
        } else if (name == QLatin1String("PasteBack")) {
            // Anything but exactly "0" or "1", such as "01" or "yes", keeps the default.
            if (value == QLatin1String("0") || value == QLatin1String("1")) {
                s.pasteBack = value == QLatin1String("1");
            }
        } else if (name == QLatin1String("SharedFolder")) {
            if (value == QLatin1String("0") || value == QLatin1String("1")) {
                s.sharedFolder = value == QLatin1String("1");
            }
        } else if (name == QLatin1String("SharedHistory")) {
            if (value == QLatin1String("0") || value == QLatin1String("1")) {
                s.sharedHistory = value == QLatin1String("1");
            }
        } else if (name == QLatin1String("PasteKey")) {
            for (auto key : {ExtraSettings::PasteKey::Auto, ExtraSettings::PasteKey::CtrlV,
                             ExtraSettings::PasteKey::ShiftInsert}) {
                // The comparison is case-sensitive: "ctrlv" matches no key and leaves the default.
                if (value == keyName(key)) {
                    s.pasteKey = key;
                }
            }
        }
    }
    return s;
}

ExtraSettings load(const QString& path, QString* refusedHotKey, bool* refusedFile)
{
    // Ownership is checked before the file is read, and `refusedFile` is set either way, so the
    // caller need not initialise it.
    const bool ours = safefile::ours(path);
    if (refusedFile) {
        *refusedFile = !ours;
    }
    if (!ours) {
        return ExtraSettings();
    }
    QByteArray bytes;
    // Defaults are returned here too, but with `refusedFile` false, which tells this case from a
    // refusal.
    if (safefile::readAll(path, &bytes) != safefile::Read::Ok) {
        return ExtraSettings();
    }
    return parse(textcodec::decode(bytes), refusedHotKey);
}

bool save(const QString& path, const ExtraSettings& settings, QString* error)
{
    return textfile::saveFile(path, textfile::encodeFile(format(settings)), error);
}

} // namespace extrafile
