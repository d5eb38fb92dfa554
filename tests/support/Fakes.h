#pragma once

#include "core/Services.h"
#include "app/Models.h"
#include "app/Session.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBoxes.h"
#include "platform/NestingGuard.h"
#include "platform/Sound.h"
#include "platform/Tray.h"

#include <QStringList>

#include <ostream>

#include <deque>
#include <functional>
#include <optional>

// A question to a fake that the test did not script (a message box, a file
// dialog, the editor) fails the running test with what was asked, instead of
// getting a silent default answer. GoogleTest and Qt Test binaries install
// their own way to fail; without one the process ends with the message.
namespace fakes {
using FailureHandler = void (*)(const QString& message);
void setFailureHandler(FailureHandler handler);
void unscripted(const QString& what, const QString& asked);
} // namespace fakes

// An in-memory clipboard. `changed` is emitted synchronously as Qt does.
class FakeClipboard : public Clipboard
{
    Q_OBJECT
public:
    QString text;
    bool hasPicture = false;
    bool secret = false;
    bool failReads = false;
    // This many of the next reads fail, then reads work again.
    int failNextReads = 0;
    // The owner stops answering after this many reads (never when negative).
    int failReadsAfter = -1;
    int reads = 0;
    int writes = 0;
    int clears = 0;
    // Whether this desktop announces new owners.
    bool notices = false;

    Read readText(Secrets secrets = Secrets::Withhold) override;
    bool notifiesChanges() const override { return notices; }
    // Whether a failed read may be tried again (a cut-off transfer is told apart).
    bool retries = true;
    bool retriesFailedReads() const override { return retries; }
    void setText(const QString& t) override;
    void clear() override;
    void clearAndSetText(const QString& t) override;

    /** Another program copies `t`. */
    void copyFromOutside(const QString& t);
};

class FakeClock : public Clock
{
public:
    QDateTime current = QDateTime(QDate(1998, 11, 14), QTime(9, 5, 7));
    quint32 ticks = 0;
    QDateTime now() const override { return current; }
    quint32 tickCount() const override { return ticks; }
};

class FakeMessageBoxes : public MessageBoxes
{
public:
    struct Shown
    {
        QString text;
        int style;
        QString title;
    };
    std::vector<Shown> shown;
    std::deque<int> answers; // the next boxes' answers; a box beyond them fails the test
    std::function<void()> whileOpen;
    // The boxes shown without waiting for an answer.
    std::vector<Shown> notified;

    int show(const QString& text, int style, const QString& title = QString()) override;
    void notify(const QString& text, int style) override { notified.push_back({text, style, QString()}); }
};

class FakeTray : public Tray
{
    Q_OBJECT
public:
    bool visible = false;
    bool present = true; // whether the desktop has a tray at all
    int tipChanges = 0;
    QString currentTip;

    void add(const QString& tip) override
    {
        visible = true;
        currentTip = tip;
    }
    void remove() override { visible = false; }
    void setTip(const QString& tip) override
    {
        ++tipChanges;
        currentTip = tip;
    }
    QString tip() const override { return currentTip; }
    bool available() const override { return present; }
};

class FakeSound : public Sound
{
public:
    QStringList openable;
    QStringList played;
    int stops = 0;
    int beeps = 0;
    QList<int> sleeps;

    bool canOpen(const QString& path) override { return !path.isEmpty() && openable.contains(path); }
    void play(const QString& path) override { played << path; }
    void stop() override { ++stops; }
    void beep() override { ++beeps; }
    void sleep(int ms) override { sleeps << ms; }
};

// Each scripted answer serves one dialog; an empty text is the user's cancel.
class FakeFileDialogs : public FileDialogs
{
public:
    std::optional<QString> nextSave;
    std::optional<QString> nextOpen;
    QString lastDir;
    QString lastName;
    QString lastFilter;
    int calls = 0;

    QString saveFileName(QWidget*, const QString& dir, const QString& name, const QString& filter) override;
    QString openFileName(QWidget*, const QString& dir, const QString& name, const QString& filter) override;
};

class FakeInstanceLock : public InstanceLock
{
public:
    int releases = 0;
    void release() override { ++releases; }
};

// Every fake, and a Session over them.
struct FakePlatform
{
    FakeClipboard clipboard;
    FakeClock clock;
    FakeMessageBoxes boxes;
    FakeTray tray;
    NestingGuard guard;
    FakeSound sound;
    FakeFileDialogs dialogs;
    FakeInstanceLock instance;

    Platform platform() { return Platform{clipboard, clock, boxes, tray, guard, sound, dialogs, instance}; }
};

struct FakeSession
{
    FakePlatform fakes;
    Session session{fakes.platform()};
};

// The services one unit asks of others, as recorders: each call is logged by
// its name, and the editor answers as `editor` says (the test fails when it
// opens and nobody scripted it).
struct FakeServices : EditorService,
                      HistoryWindowService,
                      DateWindowService,
                      MainHeightService,
                      AlarmCheckService,
                      JournalService
{
    QStringList log;
    std::function<bool(QString& text)> editor;
    std::function<void()> onCheckAlarm;
    std::function<void()> onMainHeight;

    bool ShowEditor(QString& text) override
    {
        log << QStringLiteral("editor");
        if (!editor) {
            fakes::unscripted(QStringLiteral("editor"), text);
            return false;
        }
        return editor(text);
    }
    void ToggleHistory() override { log << QStringLiteral("toggleHistory"); }
    void CloseHistory() override { log << QStringLiteral("hideHistory"); }
    void ensureDateWindow() override { log << QStringLiteral("ensureDate"); }
    void hideDateWindow() override { log << QStringLiteral("hideDate"); }
    void applyMainHeight() override
    {
        log << QStringLiteral("mainHeight");
        if (onMainHeight) {
            onMainHeight();
        }
    }
    void CheckAlarm() override
    {
        log << QStringLiteral("checkAlarm");
        if (onCheckAlarm) {
            onCheckAlarm();
        }
    }
    void flushJournal() override { log << QStringLiteral("journal"); }
    void removeJournal() override { log << QStringLiteral("unjournal"); }
    int count(const char* name) const { return int(log.count(QString::fromLatin1(name))); }
};

// Readable failure messages for Qt texts in GoogleTest.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (const QString& s : list) {
        *os << ' ';
        PrintTo(s, os);
    }
    *os << " }";
}
