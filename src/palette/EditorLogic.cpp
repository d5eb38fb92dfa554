/*
 * Exports the edited text to a file the user picks, and rebuilds its line ends after editing.
 * exportText turns the clock's time into a suggested name, asks for a path and hands it to the
 * path form of writeExport. Both forms of writeExport take their bytes from exportBytes, so a
 * device and a file receive the same content.
 */
#include "palette/EditorLogic.h"

#include "core/Ask.h"
#include "core/Text.h"
#include "files/SafeFile.h"
#include "files/TextCodec.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"

#include <QDir>

namespace editor {

const char16_t* const SaveFailedMessage = u"何らかのエラーで保存に失敗しました（泣）ごめんね．．．";

namespace {

// What an export writes: the text and CR LF, in the files' encoding.
QByteArray exportBytes(const QString& text)
{
    return textcodec::encode(text + QStringLiteral("\r\n"));
}

} // namespace

// 14 November 1998, 09:05:07 gives "(19981114_090507).txt".
QString exportName(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    return QLatin1Char('(') + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + text::twoDigits(d.month())
        + text::twoDigits(d.day()) + QLatin1Char('_') + text::twoDigits(t.hour()) + text::twoDigits(t.minute()) + text::twoDigits(t.second())
        + QStringLiteral(").txt");
}

bool writeExport(QIODevice& device, const QString& text)
{
    const QByteArray bytes = exportBytes(text);
    // A short write fails the comparison just as the -1 of an error does.
    return device.write(bytes) == bytes.size();
}

bool writeExport(const QString& path, const QString& text)
{
    // A file the user chose, with the mode any new document gets.
    return safefile::write(path, exportBytes(text), safefile::UserFile);
}

void exportText(Clock& clock, FileDialogs& dialogs, Ask& ask, QWidget* parent, const QString& text)
{
    const QString name = exportName(clock.now());
    const QString remembered = QDir::currentPath();
    const QString chosen =
        dialogs.saveFileName(parent, remembered, name, QStringLiteral("Text (*.txt)"));
    // The data files are opened by bare name in the current directory.
    QDir::setCurrent(remembered);
    // Tested after the directory is set back, so a cancel restores it too.
    if (chosen.isEmpty()) {
        return;
    }
    // An absolute choice stays as it is; a bare name is resolved against the remembered directory.
    if (!writeExport(QDir(remembered).absoluteFilePath(chosen), text)) {
        ask.messageBox(QString::fromUtf16(SaveFailedMessage), 16);
    }
}

QString joinLines(const QString& rawDocumentText, const QString& original)
{
    // An original "a\nb" is joined with LF; one holding any CR LF gets CR LF throughout.
    QString lineEnd = QStringLiteral("\r\n");
    if (!original.contains(lineEnd) && original.contains(QLatin1Char('\n'))) {
        lineEnd = QStringLiteral("\n");
    }
    QString out = rawDocumentText;
    out.replace(QChar::ParagraphSeparator, lineEnd);
    return out;
}

} // namespace editor
