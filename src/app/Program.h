#pragma once

class QApplication;

// Starts the program in the current directory and runs it until it ends.
int runProgram(QApplication& application);
