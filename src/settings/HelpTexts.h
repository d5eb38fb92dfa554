#pragma once

#include <QString>

#include <optional>

// The texts of the help window.
namespace helptexts {

// The help file, read from the current directory.
inline QString fileName()
{
    return QStringLiteral("Read_Me.txt");
}

/** The help file's text, each of its lines ended by CR LF; nothing when it
 *  cannot be opened or read, or is not ours (a link or a file of another user). */
std::optional<QString> readHelpFile(const QString& path);
/** The text shown when the help file cannot be read: twelve lines. */
QString failureText();

} // namespace helptexts
