#include "app/Attach.h"

#include "app/App.h"
#include "files/DataFiles.h"
#include "files/Journal.h"
#include "files/SafeFile.h"
#include "files/WindowPlaces.h"
#include "palette/MainWindow.h"

#include <QTimer>

namespace {

QString recoveredMessage()
{
    return QStringLiteral("前回はNurevoが正しく終了しなかったため、") + QStringLiteral("\r\n")
        + QStringLiteral("自動保存されていた内容（ボタンの登録内容・履歴・設定）を復元しました。");
}

} // namespace

void attachFiles(App& app)
{
    Session& s = app.session();
    auto* journal = new Journal(
        s, [&app] { return windowplaces::windowsOf(app.F_main(), app.window(QStringLiteral("f_ITIRAN"))); }, &app);
    auto recovered = std::make_shared<bool>(false);

    s.hooks.LoadAll = [&app, journal, recovered] {
        settingsfile::Effects effects;
        effects.moveMain = [&app](int left, int top) { windowplaces::moveTo(app.F_main(), left, top); };
        // The history window may not exist yet; it then opens at its designed place.
        effects.moveHistory = [&app](int left, int top) {
            windowplaces::moveTo(app.window(QStringLiteral("f_ITIRAN")), left, top);
        };
        effects.applyMainHeight = [&app] {
            if (app.session().hooks.applyMainHeight) {
                app.session().hooks.applyMainHeight();
            }
        };
        // A journal left behind means the last run ended without writing its
        // files: its contents are newer than theirs.
        QByteArray left;
        if (safefile::readAll(Journal::fileName(), &left) == safefile::Read::Ok
            && Journal::restore(left, app.session(), effects)) {
            *recovered = true;
            return;
        }
        datafiles::loadAll(app.session(), effects);
    };
    s.hooks.resident = [&app, journal, recovered] {
        journal->start();
        if (*recovered) {
            QTimer::singleShot(0, journal, [&app] { app.session().messageBox(recoveredMessage(), 64); });
        }
    };
    s.hooks.journalFlush = [journal] {
        journal->stop();
        // A write still running may yet fail: its outcome decides whether to write again.
        journal->waitForWrites();
        journal->writeNow();
        journal->waitForWrites();
    };
    s.hooks.journalRemove = [journal] { journal->remove(); };
}
