#pragma once

#include <QDateTime>
#include <QString>

class QIODevice;
class QWidget;
class Ask;
class Clock;
class FileDialogs;

// What the entry editor does besides showing a text box: the export to a file
// of the user's choice, and the line ends of the text under edit.
namespace editor {

/** "(yyyyMMdd_hhmmss).txt" for the local date and time `now`. */
QString exportName(const QDateTime& now);

/** The export: asks for a file name in the current directory, writes `text`
 *  and CR LF there, and restores the current directory in every outcome.
 *  Cancel is silent; every failure shows one message. */
void exportText(Clock& clock, FileDialogs& dialogs, Ask& ask, QWidget* parent, const QString& text);

/** Replaces or creates `path` with `text` + CR LF in the files' encoding. */
bool writeExport(const QString& path, const QString& text);
/** The same on an open device (the tests hand in one that fails). */
bool writeExport(QIODevice& device, const QString& text);

/** The text box's lines (separated by U+2029, as a text document holds them)
 *  joined with the line end the original text used (CR LF when it had none). */
QString joinLines(const QString& rawDocumentText, const QString& original);

extern const char16_t* const SaveFailedMessage;

} // namespace editor
