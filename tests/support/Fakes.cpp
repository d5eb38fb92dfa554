#include "Fakes.h"

Clipboard::Read FakeClipboard::readText(Secrets secrets)
{
    ++reads;
    if (failReadsAfter >= 0 && reads > failReadsAfter) {
        failReads = true;
    }
    if (failReads || (secret && secrets == Secrets::Withhold)) {
        return {false, QString()};
    }
    return {true, text};
}

void FakeClipboard::setText(const QString& t)
{
    ++writes;
    text = t;
    secret = false;
    Q_EMIT changed();
}

void FakeClipboard::clear()
{
    ++clears;
    text.clear();
    hasPicture = false;
    secret = false;
    Q_EMIT changed();
}

void FakeClipboard::clearAndSetText(const QString& t)
{
    ++clears;
    ++writes;
    hasPicture = false;
    secret = false;
    text = t;
    Q_EMIT changed();
}

void FakeClipboard::copyFromOutside(const QString& t)
{
    text = t;
    hasPicture = false;
    secret = false;
    Q_EMIT changed();
}

int FakeMessageBoxes::show(const QString& text, int style, const QString& title)
{
    shown.push_back({text, style, title});
    if (whileOpen) {
        whileOpen();
    }
    if (answers.empty()) {
        return Ok;
    }
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QString FakeFileDialogs::saveFileName(QWidget*, const QString& dir, const QString& name, const QString& filter)
{
    ++calls;
    lastDir = dir;
    lastName = name;
    lastFilter = filter;
    return nextSave;
}

QString FakeFileDialogs::openFileName(QWidget*, const QString& dir, const QString& name, const QString& filter)
{
    ++calls;
    lastDir = dir;
    lastName = name;
    lastFilter = filter;
    return nextOpen;
}
