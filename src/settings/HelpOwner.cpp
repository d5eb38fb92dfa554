/*
 * Shows the help window modally and keeps it for the next use unless its close box was used. The
 * file is read anew for each showing, which also replaces whatever was typed into the box.
 */
#include "settings/HelpOwner.h"

#include "widgets/FocusReturn.h"
#include "platform/NestingGuard.h"
#include "settings/HelpTexts.h"
#include "settings/HelpWindow.h"

HelpOwner::HelpOwner(NestingGuard& guard, QObject* parent)
    : QObject(parent)
    , m_guard(guard)
{
}

HelpOwner::~HelpOwner() = default;

void HelpOwner::showHelp()
{
    // A call can arrive while exec() below is still running. The open window is brought forward
    // instead of being run a second time.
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
        // The block ends both guards before the window can be destroyed below.
        FocusReturn focusBack;
        NestingGuard::Scope scope(m_guard);
        m_window->exec();
    }
    // The close box unloads the window; "Ｏ　Ｋ" only hides it.
    if (m_window && m_window->closed()) {
        m_window.reset();
    }
}
