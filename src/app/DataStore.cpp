#include "app/DataStore.h"

#include "files/DataFiles.h"
#include "files/Journal.h"
#include "app/WindowPlaces.h"
#include "history/HistoryWindow.h"
#include "palette/MainWindow.h"
#include "platform/MessageBoxes.h"

#include <QDir>
#include <QTimer>

namespace {

QString recoveredMessage()
{
    return QStringLiteral("前回はNurevoが正しく終了しなかったため、") + QStringLiteral("\r\n")
        + QStringLiteral("自動保存されていた内容（ボタンの登録内容・履歴・設定）を復元しました。");
}

// What start-up tells the user once, in one box, of the journal and of data files
// it could not read; empty when there is nothing to tell.
QString startNotice(const Journal::Recovery& recovery, const QStringList& unread)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString kept = QStringLiteral("念のため「") + recovery.keptAs + QStringLiteral("」として残してあります。");
    QStringList parts;
    switch (recovery.outcome) {
    case Journal::Recovery::None:
    case Journal::Recovery::Unreadable:
        break;
    case Journal::Recovery::Restored:
        parts.append(recoveredMessage());
        break;
    case Journal::Recovery::RestoredKept:
        parts.append(recoveredMessage() + crlf
                     + QStringLiteral("ただし一部のデータファイルに書き込めなかったため、自動保存の内容を「")
                     + recovery.keptAs + QStringLiteral("」として残してあります。"));
        break;
    case Journal::Recovery::SetAsideOlder:
        parts.append(QStringLiteral("自動保存されていた内容は、データファイルより古いため復元しませんでした。") + crlf
                     + kept);
        break;
    case Journal::Recovery::SetAsideDamaged:
        parts.append(QStringLiteral("自動保存されていた内容が壊れていたため、復元しませんでした。") + crlf + kept);
        break;
    }
    QStringList names = unread;
    if (recovery.outcome == Journal::Recovery::Unreadable) {
        names.append(Journal::fileName());
    }
    if (!names.isEmpty()) {
        QString text =
            QStringLiteral("次のファイルを読み込めませんでした。内容を守るため、このファイルには書き込みません。") + crlf;
        for (const QString& name : names) {
            text += crlf + QStringLiteral("　") + name;
        }
        text += crlf + crlf + QStringLiteral("（読み取りの権限があるか、普通のファイルかを確かめてください。）");
        parts.append(text);
    }
    return parts.join(crlf + crlf);
}

} // namespace

DataStore::DataStore(const datafiles::Target& models, MessageBoxes& boxes, MainWindow& main, HistoryWindow& history,
                     MainHeightService& mainHeight, QObject* parent)
    : QObject(parent)
    , m_models(models)
    , m_boxes(boxes)
    , m_main(main)
    , m_history(history)
    , m_mainHeight(mainHeight)
    , m_journal(new Journal(models, [this] { return windows(); }, this))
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
    // files: restored when it is newer than them.
    m_unread = datafiles::unreadable();
    const Journal::Recovery recovery = Journal::recover(QDir::currentPath(), m_models, effects, m_unread);
    if (!recovery.restored()) {
        for (const QString& name : datafiles::loadAll(m_models, effects)) {
            if (!m_unread.contains(name)) {
                m_unread.append(name);
            }
        }
    }
    m_notice = startNotice(recovery, m_unread);
}

void DataStore::resident()
{
    m_journal->start();
    if (!m_notice.isEmpty()) {
        // Told without a modal loop: the watch goes on recording meanwhile.
        const int style = m_notice.startsWith(recoveredMessage()) ? 64 : 48;
        QTimer::singleShot(0, m_journal, [this, text = m_notice, style] { m_boxes.notify(text, style); });
    }
}

QList<FileFailure> DataStore::saveAll()
{
    return datafiles::saveAll(m_models, windows(), m_unread);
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
