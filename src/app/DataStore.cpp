#include "app/DataStore.h"

#include "files/DataFiles.h"
#include "files/ExtraFile.h"
#include "files/FileIdentity.h"
#include "files/HistoryFile.h"
#include "files/Journal.h"
#include "files/OutsideChanges.h"
#include "files/SharedFolder.h"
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

QString nameList(const QStringList& names)
{
    QString text;
    for (const QString& name : names) {
        text += QStringLiteral("\r\n") + QStringLiteral("　") + name;
    }
    return text;
}

// What start-up tells the user once, in one box, of the journal and of data files
// it could not read; empty when there is nothing to tell.
QString startNotice(const Journal::Recovery& recovery, const QStringList& unread, const QStringList& refused)
{
    const QString crlf = QStringLiteral("\r\n");
    QStringList parts;
    if (recovery.restored()) {
        QString text = recoveredMessage();
        if (!recovery.unwritten.isEmpty()) {
            text += crlf + QStringLiteral("ただし次のファイルには書き込めなかったため、自動保存の内容は次の起動まで残してあります。")
                + nameList(recovery.unwritten);
        }
        parts.append(text);
    }
    if (!recovery.setAside.isEmpty()) {
        parts.append(QStringLiteral("次のファイルは自動保存の後にほかの方法で変更されていたため、そのままにしました。")
                     + nameList(recovery.setAside) + crlf + QStringLiteral("自動保存されていた変更は、念のため「")
                     + recovery.keptAs + QStringLiteral("」として残してあります。"));
    }
    if (recovery.outcome == Journal::Recovery::Damaged) {
        parts.append(QStringLiteral("自動保存されていた内容が壊れていたため、復元しませんでした。") + crlf
                     + QStringLiteral("念のため「") + recovery.keptAs + QStringLiteral("」として残してあります。"));
    }
    QStringList names = unread;
    QStringList strangers = refused;
    for (const QString& name : refused) {
        names.removeAll(name);
    }
    if (recovery.outcome == Journal::Recovery::Unreadable) {
        names.append(Journal::fileName());
    }
    if (recovery.outcome == Journal::Recovery::Refused) {
        strangers.append(Journal::fileName());
    }
    if (!names.isEmpty()) {
        parts.append(
            QStringLiteral("次のファイルを読み込めませんでした。内容を守るため、このファイルには書き込みません。") + crlf
            + nameList(names) + crlf + crlf
            + QStringLiteral("（読み取りの権限があるか、普通のファイルかを確かめてください。）"));
    }
    if (!strangers.isEmpty()) {
        parts.append(QStringLiteral("次のファイルはシンボリックリンクか別のユーザーのファイルのため、読み込みませんでした。"
                                    "内容を守るため、このファイルには書き込みません。")
                     + crlf + nameList(strangers));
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
    , m_outside(new OutsideChanges(models, *m_journal, [this] { return windows(); }, this))
{
    // The exit save never writes over another machine's save without merging it first.
    m_journal->setBeforeSave([this](int part) { m_outside->check(part, true); });
    connect(m_outside, &OutsideChanges::notice, this, [this](const QString& text) { m_boxes.notify(text, 48); });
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
    // In a folder other machines share, this machine keeps a history of its own, unless
    // the user shares the history too.
    const ExtraSettings extra = extrafile::load(extrafile::FileName);
    m_shareHistory = extra.sharedHistory;
    historyfile::useName(sharedfolder::historyName(QDir::currentPath(), extra.sharedFolder, extra.sharedHistory));
    // A save killed before its rename left its temporary file: the data file beside it is whole.
    datafiles::removeLeftovers();
    // Another user's file, or their link, is neither read nor written over.
    const QStringList refused = datafiles::refused();
    m_unread = datafiles::unreadable();
    for (const QString& name : refused) {
        if (!m_unread.contains(name)) {
            m_unread.append(name);
        }
    }
    // Each file's version as it is read: the journal a run left behind is replayed
    // only on the version it continues from.
    // The history, the large one, is hashed on another core while the files are read,
    // and waited for only where a journal left behind needs it to decide.
    Journal::Identities read;
    LaterIdentity history;
    FileStamp historyStamp;
    for (int part = 0; part < Journal::Parts; ++part) {
        const QString name = Journal::partName(part);
        if (m_unread.contains(name)) {
            continue;
        }
        bool failed = false;
        if (part == Journal::HistoryPart) {
            history = fileidentity::later(name, &failed, &historyStamp);
        } else {
            failed = !fileidentity::of(name, &read[size_t(part)]);
        }
        if (failed) {
            m_unread.append(name);
        }
    }
    QStringList partial;
    for (const QString& name : datafiles::loadAll(m_models, effects, m_unread, &partial)) {
        if (!m_unread.contains(name)) {
            m_unread.append(name);
        }
    }
    // Saved over while it was read: the version read is not the one hashed, and no
    // journal of this run is replayed on either.
    if (history.valid() && historyStamp.size >= 0 && !m_unread.contains(historyfile::name())
        && fileidentity::stampOf(historyfile::name()) != historyStamp) {
        history = fileidentity::known(fileidentity::unknown());
    }
    // A file read only in part is kept whole under a name of its own before a save
    // replaces it with the part that was read.
    QString kept;
    for (int part = 0; part < Journal::Parts; ++part) {
        if (partial.contains(Journal::partName(part))) {
            const QString aside = Journal::asideNameFor(QDir::currentPath(), part);
            m_journal->keepOriginalBeforeSave(part, aside);
            kept += QStringLiteral("「") + Journal::partName(part)
                + QStringLiteral("」は途中に壊れたところがあり、その手前までしか読み込めませんでした。") + QStringLiteral("\r\n")
                + QStringLiteral("上書きする前に、元のファイルを同じフォルダに「") + aside
                + QStringLiteral("」として残します。") + QStringLiteral("\r\n") + QStringLiteral("　")
                + QDir::currentPath();
        }
    }
    const Journal::Recovery recovery = m_journal->open(QDir::currentPath(), read, m_unread, effects, history);
    m_notice = startNotice(recovery, m_unread, refused);
    if (!kept.isEmpty()) {
        m_notice = m_notice.isEmpty() ? kept : m_notice + QStringLiteral("\r\n\r\n") + kept;
    }
}

void DataStore::resident()
{
    m_journal->start();
    settingsfile::Effects effects;
    effects.applyMainHeight = [this] { m_mainHeight.applyMainHeight(); };
    m_outside->start(QDir::currentPath(), m_unread, effects, m_shareHistory);
    // Shared with other machines (so found at start): they get our changes while we run.
    if (historyfile::name() != historyfile::FileName || m_shareHistory) {
        m_outside->shareChanges();
    }
    if (!m_notice.isEmpty()) {
        // Told without a modal loop: the watch goes on recording meanwhile.
        const int style = m_notice.startsWith(recoveredMessage()) ? 64 : 48;
        QTimer::singleShot(0, m_journal, [this, text = m_notice, style] { m_boxes.notify(text, style); });
    }
}

QList<FileFailure> DataStore::saveAll()
{
    return m_journal->save(m_unread);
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
