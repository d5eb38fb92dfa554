#include "app/DataStore.h"

#include "core/Session.h"
#include "files/DataFiles.h"
#include "files/Journal.h"
#include "files/SafeFile.h"
#include "files/WindowPlaces.h"
#include "history/HistoryWindow.h"
#include "palette/MainWindow.h"

#include <QTimer>

namespace {

QString recoveredMessage()
{
    return QStringLiteral("前回はNurevoが正しく終了しなかったため、") + QStringLiteral("\r\n")
        + QStringLiteral("自動保存されていた内容（ボタンの登録内容・履歴・設定）を復元しました。");
}

} // namespace

DataStore::DataStore(Session& session, MainWindow& main, HistoryWindow& history, MainHeightService& mainHeight,
                     QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_main(main)
    , m_history(history)
    , m_mainHeight(mainHeight)
    , m_journal(new Journal(session, [this] { return windows(); }, this))
{
    // The two windows whose places the settings file stores.
    connect(&main, &MainWindow::moved, m_journal, &Journal::markDirty);
    connect(&history, &HistoryWindow::moved, m_journal, &Journal::markDirty);
}

settingsfile::Windows DataStore::windows() const
{
    return windowplaces::windowsOf(&m_main, &m_history);
}

void DataStore::LoadAll()
{
    settingsfile::Effects effects;
    effects.moveMain = [this](int left, int top) { windowplaces::moveTo(&m_main, left, top); };
    effects.moveHistory = [this](int left, int top) { windowplaces::moveTo(&m_history, left, top); };
    effects.applyMainHeight = [this] { m_mainHeight.applyMainHeight(); };
    // A journal left behind means the last run ended without writing its
    // files: its contents are newer than theirs.
    QByteArray left;
    if (safefile::readAll(Journal::fileName(), &left) == safefile::Read::Ok
        && Journal::restore(left, m_session, effects)) {
        m_recovered = true;
        return;
    }
    datafiles::loadAll(m_session, effects);
}

void DataStore::resident()
{
    m_journal->start();
    if (m_recovered) {
        QTimer::singleShot(0, m_journal, [this] { m_session.messageBox(recoveredMessage(), 64); });
    }
}

QList<FileFailure> DataStore::saveAll()
{
    return datafiles::saveAll(m_session, windows());
}

void DataStore::flushJournal()
{
    m_journal->stop();
    // A write still running may yet fail: its outcome decides whether to write again.
    m_journal->waitForWrites();
    m_journal->writeNow();
    m_journal->waitForWrites();
}

void DataStore::removeJournal()
{
    m_journal->remove();
}
