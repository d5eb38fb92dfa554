/*
 * Makes Japan's locale the default and installs Qt's own base translation for it on the
 * application.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {
Q_LOGGING_CATEGORY(lcTranslations, "nurevo.platform.translations")
} // namespace

namespace translations {

bool installJapanese(QCoreApplication& application)
{
    const QLocale japan(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japan);
    auto* translator = new QTranslator(&application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The default locale is already changed by now and stays so when loading fails; only the
    // translator, otherwise owned by the application, is deleted.
    if (!translator->load(japan, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qCWarning(lcTranslations) << "no Japanese translation of Qt in" << folder;
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace translations
