#pragma once

#include <QString>

class QWidget;

// The standard file dialogs. An empty result means the user cancelled.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    /** Save dialog; replaces an existing file without asking, adds no extension. */
    virtual QString saveFileName(QWidget* parent, const QString& dir, const QString& name, const QString& filter) = 0;
    /** Open dialog for an existing file. */
    virtual QString openFileName(QWidget* parent, const QString& dir, const QString& name, const QString& filter) = 0;
};
