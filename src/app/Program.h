#pragma once

class QApplication;
class QString;

// Starts the program in the current directory and runs it until it ends.
int runProgram(QApplication& application);
/** What a start says when the folder's running copy cannot be woken. */
QString alreadyRunningMessage(const QString& folder);
