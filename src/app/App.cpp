#include "app/App.h"

#include "app/Attach.h"
#include "core/Text.h"
#include "palette/MainWindow.h"
#include "platform/Clipboard.h"
#include "platform/NestingGuard.h"
#include "platform/TopMost.h"
#include "platform/Tray.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

App::App(const Platform& platform, QObject* parent)
    : QObject(parent)
    , m_session(platform)
    , m_watch(m_session)
{
    m_main = new MainWindow;
    Session& s = m_session;
    // The labels are a few characters wide: laying out a megabyte text there
    // would stall every change.
    connect(&s.nowAgo, &NowAgo::nowChanged, m_main->l_Now,
            [this](const QString& t) { m_main->l_Now->setText(text::leftChars(t, LabelPrefix)); });
    connect(&s.nowAgo, &NowAgo::agoChanged, m_main->l_Ago,
            [this](const QString& t) { m_main->l_Ago->setText(text::leftChars(t, LabelPrefix)); });
    connect(&s.nowAgo, &NowAgo::titleChanged, m_main, &QWidget::setWindowTitle);
    connect(m_main, &MainWindow::backgroundRightPressed, this, &App::popupTrayMenu);
    connect(&s.tray, &Tray::leftPressed, this, &App::trayLeftPressed);
    connect(&s.tray, &Tray::rightPressed, this, &App::trayRightPressed);
    buildTrayMenu();
    attachSubsystems();
}

App::~App()
{
    delete m_main;
}

void App::attachSubsystems()
{
    attachFiles(*this);
    attachPalette(*this);
    attachHistory(*this);
    attachDatestamp(*this);
    attachSettings(*this);
    attachAlarm(*this);
    attachExits(*this);
}

void App::buildTrayMenu()
{
    m_mnuTray = new QMenu(m_main);
    m_mnuTray->setObjectName(QStringLiteral("mnuTray"));
    m_mnuTray->setTitle(QStringLiteral("タスクトレイ用メニュー"));
    Hooks& h = m_session.hooks;
    auto entry = [this](const char* name, const QString& caption, std::function<void()> action) {
        QAction* a = m_mnuTray->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [action] { action(); });
        return a;
    };
    auto separator = [this](const char* name) { m_mnuTray->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    // Hooks are read when the entry runs: the subsystems fill them after this.
    auto call = [](std::function<void()>& hook) {
        return [&hook] {
            if (hook) {
                hook();
            }
        };
    };
    entry("mnuOPEN", QStringLiteral("開く  （&Q)"), [this] { m_main->show(); });
    entry("mnuITIRAN", QStringLiteral("過去の履歴を表示(&R)"), call(h.ToggleHistory));
    separator("mnuLINE3");
    entry("mnuEND", QStringLiteral("常駐解除 (&Z)"), call(h.SaveAllAndEnd));
    entry("mnuSET", QStringLiteral("設定　(&W)"), call(h.showSettings));
    separator("mnuLINE1");
    entry("mnuNo_SAVE_END", QStringLiteral("変更を保存せず常駐解除"), call(h.exitWithoutSaving));
    separator("mnuLINE2");
    entry("mnuVER", QStringLiteral("本ﾌﾟﾛｸﾞﾗﾑについて"), call(h.showAbout));
}

void App::StartUp()
{
    Session& s = m_session;
    AppState& st = s.state;

    st.VersionText = QString::fromLatin1(Version);
    s.nowAgo.setTitle(QStringLiteral("Nurevo  Ver ") + st.VersionText);

    if (s.hooks.LoadAll) {
        s.hooks.LoadAll();
    }
    if (s.settings.rireki_MAX.isEmpty()) {
        s.settings.rireki_MAX = QStringLiteral("50");
        st.RirekiMax = 50;
    }
    st.SetNo = 1;
    if (s.hooks.RefreshButtons) {
        s.hooks.RefreshButtons();
    }

    // A failed read at start-up gives the empty text.
    const QString first = s.clipboardText();
    s.history.insert(0, first);
    s.nowAgo.setNow(first);
    // The stored records and the new top entry would otherwise grow the
    // history by one entry at every start.
    if (st.RirekiMax >= 1) {
        s.history.truncate(st.RirekiMax);
    }

    if (s.hooks.CheckAlarm) {
        s.hooks.CheckAlarm();
    }
    if (!s.history.isEmpty()) {
        s.nowAgo.setNow(s.history.value(1));
    }
    // A failed read keeps the text just read: an empty Now and LastClip would
    // record that text a second time at the first pass.
    const QString current = s.clipboardText(first);
    s.ShiftNowAgo(current);

    st.TrayTip = QStringLiteral("Nurevo Ver.") + st.VersionText;
    s.tray.add(st.TrayTip);
    m_main->hide();

    st.LastClip = current;
    m_watch.start();
    if (s.hooks.resident) {
        s.hooks.resident();
    }
}

void App::trayLeftPressed()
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
    const Hooks& h = m_session.hooks;
    const std::pair<const char*, bool> wired[] = {
        {"mnuITIRAN", bool(h.ToggleHistory)}, {"mnuEND", bool(h.SaveAllAndEnd)},
        {"mnuSET", bool(h.showSettings)},     {"mnuNo_SAVE_END", bool(h.exitWithoutSaving)},
        {"mnuVER", bool(h.showAbout)},
    };
    for (const auto& [name, on] : wired) {
        if (QAction* a = m_mnuTray->findChild<QAction*>(QString::fromLatin1(name))) {
            a->setEnabled(on);
        }
    }
    NestingGuard::Scope scope(m_session.guard);
    m_mnuTray->exec(pos);
}

void App::registerWindow(QWidget* window)
{
    m_windows.append(window);
}

QWidget* App::window(const QString& objectName) const
{
    if (objectName == m_main->objectName()) {
        return m_main;
    }
    for (const QPointer<QWidget>& w : m_windows) {
        if (w && w->objectName() == objectName) {
            return w;
        }
    }
    return nullptr;
}

void App::raiseMainWindow()
{
    trayLeftPressed();
}
