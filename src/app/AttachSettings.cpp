#include "app/Attach.h"

#include "app/App.h"
#include "palette/MainWindow.h"
#include "platform/NestingGuard.h"
#include "platform/TopMost.h"
#include "settings/About.h"
#include "settings/HelpTexts.h"
#include "settings/HelpWindow.h"
#include "settings/SettingsDialog.h"

#include <QPushButton>

#include <memory>

namespace {

// The help window lives in the taskbar, so it has no parent; this owner keeps
// it between uses and takes it down with the main window.
class HelpOwner : public QObject
{
public:
    HelpOwner(Session& session, QObject* parent)
        : QObject(parent)
        , m_session(session)
    {
    }

    // "?": the file's text (or the reason it cannot be shown), modally.
    void showHelp()
    {
        if (m_window && m_window->isVisible()) {
            m_window->raise();
            m_window->activateWindow();
            return;
        }
        if (!m_window) {
            m_window = std::make_unique<HelpWindow>();
        }
        const std::optional<QString> text = helptexts::readHelpFile(helptexts::fileName());
        m_window->setHelpText(text ? *text : helptexts::failureText());
        {
            NestingGuard::Scope scope(m_session.guard);
            m_window->exec();
        }
        // The close box unloads the window; "Ｏ　Ｋ" only hides it.
        if (m_window && m_window->closed()) {
            m_window.reset();
        }
    }

    HelpWindow* window() const { return m_window.get(); }

private:
    Session& m_session;
    std::unique_ptr<HelpWindow> m_window;
};

} // namespace

void attachSettings(App& app)
{
    Session& session = app.session();
    MainWindow* main = app.F_main();

    // Loaded once for the whole run: it shows the options the session holds.
    auto* settings = new SettingsDialog(session, main);
    app.registerWindow(settings);

    auto* help = new HelpOwner(session, main);

    Hooks& h = session.hooks;
    h.showSettings = [settings] { settings->showModal(); };
    h.showAbout = [&session] { about::show(session); };

    QObject::connect(main->b_SETTEI, &QPushButton::clicked, settings, [settings, main, &session] {
        SetTopMost(main, 0);
        settings->showModal();
        SetTopMost(main, Settings::checked(session.settings.W_temae_CHK) ? 1 : 0);
    });
    QObject::connect(main->b_help, &QPushButton::clicked, help, [help] { help->showHelp(); });
}
