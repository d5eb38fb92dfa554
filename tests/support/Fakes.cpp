/*
 * Stands in for the clipboard, message boxes and file dialogs, recording each call and answering
 * from what the test scripted. Clipboard changes are announced at once, so listeners run before
 * the call returns. A question with no scripted answer goes to the failure handler, which ends the
 * process unless another is set.
 */
#include "Fakes.h"

#include <QtGlobal>

#include <utility>

namespace fakes {
namespace {

void endProcess(const QString& message)
{
    qFatal("%s", qPrintable(message));
}

FailureHandler s_handler = &endProcess;

} // namespace

// Null brings back the default handler, so s_handler can be called unchecked.
void setFailureHandler(FailureHandler handler)
{
    s_handler = handler ? handler : &endProcess;
}

void unscripted(const QString& what, const QString& asked)
{
    s_handler(QStringLiteral("unscripted %1: \"%2\"").arg(what, asked));
}

} // namespace fakes

Clipboard::Read FakeClipboard::readText(Secrets secrets)
{
    ++reads;
    // With 2, the first two reads work and the third sets failReads, which then stays set.
    if (failReadsAfter >= 0 && reads > failReadsAfter) {
        failReads = true;
    }
    if (failNextReads > 0) {
        --failNextReads;
        return {false, QString()};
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
    // Emitted last, because a listener may read the clipboard back straight away.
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
    // Not counted in `writes`, which keeps the program's own writes apart.
    text = t;
    hasPicture = false;
    secret = false;
    Q_EMIT changed();
}

int FakeMessageBoxes::show(const QString& text, int style, const QString& title)
{
    shown.push_back({text, style, title});
    // Runs after the box is recorded and before its answer is taken, so it can still add one.
    if (whileOpen) {
        whileOpen();
    }
    if (answers.empty()) {
        fakes::unscripted(QStringLiteral("message box (style %1)").arg(style), text);
        return Cancel;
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
    if (!nextSave) {
        fakes::unscripted(QStringLiteral("save dialog"), name);
        return QString();
    }
    // Empties the script as it answers, so a second dialog needs its own.
    return *std::exchange(nextSave, std::nullopt);
}

QString FakeFileDialogs::openFileName(QWidget*, const QString& dir, const QString& name, const QString& filter)
{
    ++calls;
    lastDir = dir;
    lastName = name;
    lastFilter = filter;
    if (!nextOpen) {
        fakes::unscripted(QStringLiteral("open dialog"), name);
        return QString();
    }
    return *std::exchange(nextOpen, std::nullopt);
}
