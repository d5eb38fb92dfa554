#pragma once

class QCoreApplication;

// Qt's own parts of our windows (the file dialogs, a text box's context menu)
// speak Japanese as ours do, whatever the user's locale.
namespace translations {

/** Loads Qt's Japanese translations and makes Japan's locale the default;
 *  false, with a warning, when Qt's translation file is missing. */
bool installJapanese(QCoreApplication& application);

} // namespace translations
