#include "app/Program.h"

#include "app/App.h"
#include "app/DesktopPlatform.h"
#include "app/KeyboardAccess.h"
#include "core/Exits.h"
#include "widgets/Fonts.h"
#include "platform/SignalBridge.h"
#include "platform/SingleInstance.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <unistd.h>

QString alreadyRunningMessage(const QString& folder)
{
    return QStringLiteral("このフォルダのNurevoは、すでに別のところ（別のログインや別のコンピュータ）で動いています。\r\n\r\n")
        + QDir::toNativeSeparators(folder)
        + QStringLiteral("\r\n\r\n同じデータファイルを二か所から書き込まないよう、ここでは起動しません。");
}

int runProgram(QApplication& application)
{
    // The icon lives in the static library's resources.
    Q_INIT_RESOURCE(resources);
    QApplication::setApplicationName(QStringLiteral("Nurevo"));
    // The menu entry's name: the desktop (its portal, its window rules) knows the program by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(NUREVO_APPID));
    QApplication::setApplicationVersion(QString::fromLatin1(App::Version));
    QApplication::setQuitOnLastWindowClosed(false);

    // `nurevo --popup`: what a desktop's own shortcut runs to bring up the palette.
    // The running copy is asked first: a start that only wakes it needs no
    // icon, fonts or translations.
    const bool popup = QCoreApplication::arguments().contains(QStringLiteral("--popup"));
    SingleInstance instance(QDir::currentPath());
    const bool first = instance.acquire();
    if (!first && instance.wakeRunning(popup ? SingleInstance::Request::Popup : SingleInstance::Request::Show)) {
        // Done: taking the application down would load the font database first.
        std::fflush(nullptr);
        ::_exit(0);
    }

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    QFont font = QApplication::font();
    font.setFamilies(fonts::gothic());
    font.setPointSizeF(9);
    QApplication::setFont(font);
    translations::installJapanese(application);

    if (!first) {
        // Running on this folder, but out of reach: from another runtime folder or
        // another machine sharing the folder. A second writer would overwrite its files.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Nurevo"), alreadyRunningMessage(QDir::currentPath()),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }

    // The session must not start a second copy after a logout.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartNever); });

    DesktopPlatform platform(instance);
    App app(platform.platform());
    QObject::connect(&instance, &SingleInstance::wakeRequested, &app, &App::raiseMainWindow);

    // An end from outside (kill, hang-up, Ctrl+C, logout) saves like the tray menu's
    // end, once, from the event loop; nobody is there to read a message then.
    Exits* exits = &app.exits();
    SignalBridge signalBridge;
    QObject::connect(&signalBridge, &SignalBridge::received, exits,
                     [exits] { exits->SaveAllAndEnd(Exits::Origin::Outside); });
    signalBridge.install({SIGTERM, SIGHUP, SIGINT});
    // Queued: the session manager gets its answer before the process ends.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, exits,
                     [exits] { exits->SaveAllAndEnd(Exits::Origin::Outside); }, Qt::QueuedConnection);
    app.StartUp();
    QObject::connect(&instance, &SingleInstance::popupRequested, &app.keyboard(), &KeyboardAccess::popup);
    if (popup) {
        // Not resident before: the palette comes up as the key asked, once start-up is done.
        QTimer::singleShot(0, &app.keyboard(), &KeyboardAccess::popup);
    }
    return QApplication::exec();
}
