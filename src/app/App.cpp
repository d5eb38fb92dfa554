#include "app/App.h"

#include "alarm/AlarmClock.h"
#include "alarm/AlarmDialog.h"
#include "alarm/AlarmNotification.h"
#include "app/DataStore.h"
#include "files/Journal.h"
#include "files/OutsideChanges.h"
#include "app/DateStamp.h"
#include "app/EndButtonPress.h"
#include "app/Models.h"
#include "app/KeyboardAccess.h"
#include "core/Text.h"
#include "files/ExtraFile.h"
#include "history/HistoryOps.h"
#include "history/HistoryWindow.h"
#include "palette/EntryEditor.h"
#include "palette/MainWindow.h"
#include "palette/NowAgoControls.h"
#include "palette/PaletteControls.h"
#include "platform/Clipboard.h"
#include "platform/DesktopKeyboard.h"
#include "platform/MessageBoxes.h"
#include "platform/NestingGuard.h"
#include "widgets/TopMost.h"
#include "platform/Tray.h"
#include "platform/WaylandSession.h"
#include "settings/About.h"
#include "settings/HelpOwner.h"
#include "settings/SettingsDialog.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

// f_Alarm as the alarm check sees it, built when an alarm first rings: most runs
// never show it, and a window built before the tray icon is start-up time and
// memory spent for nothing.
class App::AlarmView : public AlarmNotificationView
{
public:
    explicit AlarmView(App& app) : m_app(app) {}
    void setMessage(const QString& text) override { m_app.f_Alarm()->setMessage(text); }
    void setSoundButtons(bool playing) override { m_app.f_Alarm()->setSoundButtons(playing); }
    void setTopMost(int mode) override { m_app.f_Alarm()->setTopMost(mode); }
    void showModeless() override { m_app.f_Alarm()->showModeless(); }
    void hideWindow() override { m_app.f_Alarm()->hideWindow(); }

private:
    App& m_app;
};

App::App(const Platform& platform, QObject* parent)
    : QObject(parent)
    , m_session(platform)
    , m_instance(platform.instance)
    , m_watch(m_session.clipboard, m_session.guard, m_session.state, m_session.history, m_session.nowAgo,
              m_session.trayTip)
{
    m_main = new MainWindow;
    Session& s = m_session;
    // The labels are a few characters wide: laying out a megabyte text there
    // would stall every change.
    connect(&s.nowAgo, &NowAgo::nowChanged, m_main->l_Now(),
            [this](const CompactText& t) { m_main->l_Now()->setText(text::leftChars(t, LabelPrefix)); });
    connect(&s.nowAgo, &NowAgo::agoChanged, m_main->l_Ago(),
            [this](const CompactText& t) { m_main->l_Ago()->setText(text::leftChars(t, LabelPrefix)); });
    connect(&s.nowAgo, &NowAgo::titleChanged, m_main, &QWidget::setWindowTitle);
    connect(m_main, &MainWindow::backgroundRightPressed, this, &App::popupTrayMenu);
    connect(&s.tray, &Tray::leftPressed, this, &App::trayLeftPressed);
    connect(&s.tray, &Tray::rightPressed, this, &App::trayRightPressed);
    m_mnuTray = new QMenu(m_main);

    // Each unit gets the services it uses; one that another needs is built first.
    buildPalette();
    buildHistory();
    buildDateStamp();
    buildSettings();
    buildAlarm();
    // Created hidden before: the files fill the list and place the window before it is first shown.
    m_dataStore = new DataStore(storedModels(s), s.boxes, *m_main, *m_historyWindow, *m_palette, this);
    // Another machine's snippets and options, merged in while we run, show at once.
    connect(&m_dataStore->outside(), &OutsideChanges::merged, m_palette, [this](int part) {
        if (part == Journal::PalettePart) {
            m_palette->RefreshButtons();
        } else if (part == Journal::SettingsPart && m_main->isVisible()) {
            // As after 設定: the open main window follows "always in front" now, not at its next showing.
            SetTopMost(m_main, Settings::checked(m_session.settings.W_temae_CHK) ? 1 : 0);
        }
    });
    buildExits();
    buildTrayMenu();
    s.tray.setMenu(m_mnuTray);
}

App::~App()
{
    delete m_main;
}

void App::buildPalette()
{
    // Owned by the main window, so they go with it.
    m_editor = newEntryEditor(m_session, m_main);
    m_dateStamp = new DateStamp(m_session.state, m_session.clock, m_session.clipboard, *m_main);
    m_palette = new PaletteControls(paletteModels(m_session), m_session.guard, m_session.tray, *m_main, *m_editor,
                                    *m_dateStamp);
}

void App::buildHistory()
{
    m_historyOps = new HistoryOps(m_session.history, m_session.nowAgo, m_session.state, m_session.state,
                                  m_session.clipboard, m_session.trayTip, m_session.ask, *m_editor, this);
    // 「ボタンに登録…」 stored a history entry on a button of the set shown now.
    connect(m_historyOps, &HistoryOps::snippetStored, m_palette, [this](int set) {
        if (set == m_session.state.SetNo) {
            m_palette->RefreshButtons();
        }
    });
    m_historyWindow = new HistoryWindow(m_session.history, m_session.guard, *m_historyOps, m_main);
    connect(m_main->b_itiran(), &QPushButton::clicked, m_historyOps, &HistoryOps::ToggleHistory);
    m_nowAgo = new NowAgoControls(nowAgoModels(m_session), *m_historyOps, m_main, this);
    m_nowAgo->attach(m_main->b_Now(), m_main->b_Aao());
}

void App::buildDateStamp()
{
    connect(m_main->b_HIDUKE(), &QPushButton::clicked, m_dateStamp, [this] { m_dateStamp->toggle(); });
}

void App::buildSettings()
{
    m_help = new HelpOwner(m_session.guard, m_main);
    connect(m_main->b_SETTEI(), &QPushButton::clicked, this, [this] {
        SetTopMost(m_main, 0);
        f_SETTEI()->showModal();
        SetTopMost(m_main, Settings::checked(m_session.settings.W_temae_CHK) ? 1 : 0);
    });
    connect(m_main->b_help(), &QPushButton::clicked, m_help, [this] { m_help->showHelp(); });
}

SettingsDialog* App::f_SETTEI()
{
    // Built at its first use, not before the tray icon: it only shows the options
    // as they stand, and its controls are what loads the font database.
    if (!m_settings) {
        m_settings = new SettingsDialog(m_session.settings, m_session.state, m_session.history, m_session.guard,
                                        m_session.ask, *m_palette, m_main);
    }
    return m_settings;
}

AlarmDialog* App::al_Form()
{
    // Built at its first use, as the settings dialog is: it shows the alarm rows
    // as they stand.
    if (!m_alarmDialog) {
        m_alarmDialog = new AlarmDialog(m_session.state, m_session.alarm, m_session.clock, m_session.guard,
                                        m_session.dialogs, m_session.ask, *m_alarmClock, m_main);
        connect(m_alarmClock, &AlarmClock::rowsChanged, m_alarmDialog, &AlarmDialog::showModel);
    }
    return m_alarmDialog;
}

AlarmNotification* App::f_Alarm()
{
    // Once built it lives as long as the main window and is only hidden.
    if (!m_notification) {
        m_notification = new AlarmNotification(m_session.state.answer, m_main);
    }
    return m_notification;
}

void App::buildAlarm()
{
    m_alarmView = std::make_unique<AlarmView>(*this);
    m_alarmClock = new AlarmClock(m_session.state, m_session.alarm, m_session.state.answer, m_session.clock,
                                  m_session.sound, m_session.guard, *m_alarmView, m_main);
    QPushButton* b_Time = m_main->b_Time();
    connect(m_alarmClock, &AlarmClock::captionChanged, b_Time, &QPushButton::setText);
    connect(b_Time, &QPushButton::clicked, this, [this] { al_Form()->OpenAlarmSettings(); });
    // Armed again before the check, which may wait for an answer: a later
    // minute's alarm must still be caught meanwhile.
    connect(m_main->Timer1(), &QTimer::timeout, m_alarmClock, [this] {
        armClock();
        m_alarmClock->CheckAlarm();
    });
    armClock();
}

void App::armClock()
{
    m_main->Timer1()->start(m_alarmClock->msToNextMinute());
}

void App::buildExits()
{
    m_exits = new Exits(m_session.settings, m_session.state, m_session.state, m_session.ask, m_session.tray, *this, *m_historyOps, *m_dateStamp, *m_dataStore, m_instance, this);
    m_exits->setObjectName(QStringLiteral("Exits"));
    connect(m_main->b_end(), &QPushButton::clicked, m_exits, &Exits::endButtonClicked);
    m_main->b_end()->installEventFilter(new EndButtonPress(*m_exits, m_exits));
    connect(m_main, &MainWindow::closeBoxPressed, m_exits, &Exits::closeBoxPressed);
}

void App::buildKeyboard()
{
    QString refused;
    bool notOurs = false;
    const ExtraSettings settings = extrafile::load(extrafile::FileName, &refused, &notOurs);
    if (notOurs) {
        // Told once the program is resident, as the start's other notices are.
        QTimer::singleShot(0, this, [this] {
            m_session.boxes.notify(QStringLiteral("拡張設定ファイル（") + extrafile::FileName
                                       + QStringLiteral("）はシンボリックリンクか別のユーザーのファイルのため、"
                                                        "読み込みませんでした。既定の設定を使います。"),
                                   48);
        });
    }
    const KeyboardAccess::Services services{*m_main, m_session.state, m_session.boxes, m_session.guard,
                                            [this] { showMainOnTop(); }};
    m_keyboard = new KeyboardAccess(services, settings, refused, createGlobalHotkey(), createPasteBack(), this);
}

void App::buildTrayMenu()
{
    m_mnuTray->setObjectName(QStringLiteral("mnuTray"));
    m_mnuTray->setTitle(QStringLiteral("タスクトレイ用メニュー"));
    auto entry = [this](const char* name, const QString& caption, std::function<void()> action) {
        QAction* a = m_mnuTray->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [action] { action(); });
    };
    auto separator = [this](const char* name) { m_mnuTray->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    entry("mnuOPEN", QStringLiteral("開く  （&Q)"), [this] {
        if (m_keyboard) {
            m_keyboard->shownOtherwise();
        }
        m_main->show();
    });
    entry("mnuITIRAN", QStringLiteral("過去の履歴を表示(&R)"), [this] { m_historyOps->ToggleHistory(); });
    separator("mnuLINE3");
    entry("mnuEND", QStringLiteral("常駐解除 (&Z)"), [this] { m_exits->SaveAllAndEnd(Exits::Origin::User); });
    entry("mnuSET", QStringLiteral("設定　(&W)"), [this] { f_SETTEI()->showModal(); });
    // Beside 設定, its kin, and away from 常駐解除, which a slip would choose.
    entry("mnuKAKUCHO", QStringLiteral("拡張設定(&K)"), [this] { m_keyboard->showExtraSettings(); });
    separator("mnuLINE1");
    entry("mnuNo_SAVE_END", QStringLiteral("変更を保存せず常駐解除"), [this] { m_exits->exitWithoutSaving(); });
    separator("mnuLINE2");
    entry("mnuVER", QStringLiteral("本ﾌﾟﾛｸﾞﾗﾑについて"), [this] { about::show(m_session.ask, m_session.state.VersionText); });
}

void App::StartUp()
{
    Session& s = m_session;
    AppState& st = s.state;

    st.VersionText = QString::fromLatin1(Version);
    s.nowAgo.setTitle(QStringLiteral("Nurevo  Ver ") + st.VersionText);

    m_dataStore->LoadAll();
    if (s.settings.rireki_MAX.isEmpty()) {
        s.settings.rireki_MAX = QStringLiteral("50");
        st.RirekiMax = 50;
    }
    st.SetNo = 1;
    m_palette->RefreshButtons();

    // A failed read at start-up gives the empty text.
    const QString first = s.clipboard.textOr();
    s.history.insert(0, first);
    s.nowAgo.setNow(first);
    // The stored records and the new top entry would otherwise grow the
    // history by one entry at every start.
    if (st.RirekiMax >= 1) {
        s.history.truncate(st.RirekiMax);
    }

    // From the clock of now: reading the files may have taken a while.
    armClock();
    m_alarmClock->CheckAlarm();
    if (!s.history.isEmpty()) {
        s.nowAgo.setNow(s.history.value(1));
    }
    // A failed read keeps the text just read: an empty Now and LastClip would
    // record that text a second time at the first pass.
    const QString current = s.clipboard.textOr(first);
    s.nowAgo.ShiftNowAgo(current);

    st.TrayTip = QStringLiteral("Nurevo Ver.") + st.VersionText;
    s.tray.add(st.TrayTip);
    m_main->hide();

    st.LastClip = current;
    m_watch.start();
    m_dataStore->resident();
    // Its connections to the desktop (the hotkey, paste-back) open once the icon is there.
    buildKeyboard();
    m_keyboard->grabHotkey();
    if (!s.tray.available()) {
        // A panel started in the same login may come up a moment later.
        QTimer::singleShot(NoTrayGraceMs, this, [this] {
            if (!m_session.tray.available()) {
                // No icon anywhere: a hidden window would leave no sign of the program.
                trayLeftPressed();
                m_session.boxes.notify(noTrayMessage(), 64);
            }
        });
    }
}

QString App::noTrayMessage()
{
    return QStringLiteral("このデスクトップにはタスクトレイ（通知領域）がないため、Nurevo のアイコンを表示できません。"
                          "ウインドウを隠した後は、次の方法で呼び出せます。") +
        QStringLiteral("\r\n\r\n") +
        QStringLiteral("・ホットキー、またはデスクトップの設定で「nurevo-session --popup」を割り当てたキー") +
        QStringLiteral("\r\n") +
        QStringLiteral("・GNOME では拡張機能「AppIndicator and KStatusNotifierItem Support」を入れると、"
                       "アイコンがトップバーに表示されます");
}

void App::trayLeftPressed()
{
    if (m_keyboard) {
        m_keyboard->shownOtherwise();
    }
    showMainOnTop();
}

void App::showMainOnTop()
{
    SetTopMost(m_main, Settings::checked(m_session.settings.W_temae_CHK) ? 1 : 0);
    m_main->show();
    m_main->raise();
    m_main->activateWindow();
    m_main->setFocus();
}

void App::trayRightPressed(const QPoint& pos)
{
    // Lets the pending events run once before the menu, as the tray expects.
    QCoreApplication::processEvents();
    popupTrayMenu(pos);
}

void App::popupTrayMenu(const QPoint& pos)
{
    NestingGuard::Scope scope(m_session.guard);
    if (!windowPositionsKnown() && !QApplication::activeWindow()) {
        // With no window of ours to hang it on, a Wayland compositor shows the
        // menu as a window of its own: one of a fixed size floats at its own
        // size instead of filling a tiling layout.
        m_mnuTray->setFixedSize(m_mnuTray->sizeHint());
    }
    m_mnuTray->exec(pos);
}

void App::raiseMainWindow()
{
    trayLeftPressed();
}

void App::stopEverything()
{
    m_watch.stop();
    m_main->Timer1()->stop();
    // Every other window's timers too: nothing may run while the program ends.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        for (QTimer* t : w->findChildren<QTimer*>()) {
            t->stop();
        }
    }
}

void App::hideMain()
{
    m_main->hide();
}

void App::hideAllWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->hide();
    }
}

QList<FileFailure> App::writeFiles()
{
    return m_dataStore->saveAll();
}

void App::endProcess(int exitCode)
{
    // Not quit(): that would return through every nested event loop first.
    ::_exit(exitCode);
}
