/*
 * Sorts the command line into a request to run, show the help, show the version or report a wrong
 * argument, and prints the text for the last three. The arguments are first turned into strings,
 * then classified without any output, and only answering a request writes text and gives an exit
 * code. Options meant for Qt are let through by name, so they are not reported as wrong. Help and
 * error texts follow the user's language; the version line has one form.
 */
#include "app/CommandLine.h"

#include "app/App.h"

#include <QLocale>

#include <cstdio>

namespace commandline {

namespace {

// Options Qt's application objects and the X11 plug-in take out of the arguments
// themselves, with one dash or two.
const QStringList& qtOptionsWithValue()
{
    // Names stand without dashes, because read() strips one or two before it looks them up. A name
    // that may carry a joined value must be here as well as in read()'s joinable list, or its
    // joined form ends as Wrong.
    static const QStringList options = {
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),          QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon"),     QStringLiteral("geometry"),           QStringLiteral("title"),
        QStringLiteral("icon"),            QStringLiteral("display"),            QStringLiteral("name"),
        QStringLiteral("visual"),          QStringLiteral("session"),            QStringLiteral("style"),
        QStringLiteral("stylesheet"),      QStringLiteral("qmljsdebugger"),
    };
    return options;
}

const QStringList& qtFlags()
{
    static const QStringList flags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("testability"), QStringLiteral("sync"),
                                      QStringLiteral("nograb"), QStringLiteral("dograb")};
    return flags;
}

} // namespace

// Works from left to right, and the first help, version or wrong argument settles the result.
// "--popup --help" gives Help and drops the popup, while "--bogus --help" gives Wrong for
// "--bogus".
Request read(const QStringList& arguments)
{
    Request request;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            return {Action::Help, false, QString()};
        }
        if (argument == QStringLiteral("--version")) {
            return {Action::Version, false, QString()};
        }
        if (argument == QStringLiteral("--popup")) {
            request.popup = true;
            continue;
        }
        // A lone "-" fails the size test and falls through to Wrong.
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            // For "--style=fusion" the name starts as "style=fusion", the equals sign is found at
            // 5, and truncating there leaves "style".
            QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
            const qsizetype equals = name.indexOf(QLatin1Char('='));
            const bool joined = equals >= 0;
            if (joined) {
                name.truncate(equals);
            }
            // Qt reads a joined value for these alone.
            static const QStringList joinable = {QStringLiteral("style"), QStringLiteral("stylesheet"),
                                                 QStringLiteral("qmljsdebugger")};
            // "--platform=xcb" ends here, and the whole argument is kept for the message, not just
            // its name.
            if (joined && !joinable.contains(name)) {
                return {Action::Wrong, false, argument};
            }
            if (qtOptionsWithValue().contains(name)) {
                if (!joined) {
                    // Steps over the value, so "-title --help" takes "--help" as the title. If the
                    // option comes last, the index passes the end and the loop simply stops.
                    ++i;
                }
                continue;
            }
            if (!joined && qtFlags().contains(name)) {
                continue;
            }
        }
        // Reached by plain words, an empty argument and options found in neither list.
        return {Action::Wrong, false, argument};
    }
    return request;
}

QStringList arguments(int argc, char** argv)
{
    QStringList list;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i) {
        list.append(QString::fromLocal8Bit(argv[i]));
    }
    return list;
}

bool japanese()
{
    // The language the user reads messages in (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    const QStringList languages = QLocale::system().uiLanguages();
    // Only the first, most preferred language counts, and the prefix also matches forms with a
    // region such as "ja-JP".
    return !languages.isEmpty() && languages.first().startsWith(QStringLiteral("ja"));
}

QString helpText(bool japanese)
{
    if (japanese) {
        return QStringLiteral(
            "使い方: nurevo [オプション]\n"
            "常駐してクリップボードの履歴を残す、アラーム時計付きのクリップボード拡張ソフトです。\n"
            "データファイルは起動したフォルダに置きます。メニューから起動すると、\n"
            "nurevo-session が ~/.local/share/nurevo で起動します。\n"
            "\n"
            "  --popup      メインウインドウをマウスの位置に開きます（デスクトップのショートカット用）\n"
            "  -h, --help   この説明を表示して終了します\n"
            "  --version    バージョンを表示して終了します\n");
    }
    return QStringLiteral(
        "Usage: nurevo [OPTION]\n"
        "A resident clipboard history with snippets, date stamps and an alarm clock.\n"
        "It keeps its data files in the folder it is started in; started from the menu,\n"
        "nurevo-session starts it in ~/.local/share/nurevo.\n"
        "\n"
        "  --popup      open the main window at the mouse pointer (for a desktop shortcut)\n"
        "  -h, --help   show this help and exit\n"
        "  --version    show the version and exit\n");
}

QString versionText()
{
    return QStringLiteral("Nurevo %1\n").arg(QString::fromLatin1(App::Version));
}

QString wrongText(const QString& argument, bool japanese)
{
    // The leading dash only picks the wording: "--bogus" is called an unknown option, "file.txt"
    // an unexpected argument.
    const bool option = argument.startsWith(QLatin1Char('-'));
    if (japanese) {
        return (option ? QStringLiteral("nurevo: 不明なオプションです: %1\n")
                       : QStringLiteral("nurevo: 引数は受け付けません: %1\n"))
                   .arg(argument)
            + QStringLiteral("使い方は「nurevo --help」で表示されます。\n");
    }
    return (option ? QStringLiteral("nurevo: unknown option: %1\n") : QStringLiteral("nurevo: unexpected argument: %1\n"))
               .arg(argument)
        + QStringLiteral("Try 'nurevo --help' for the options.\n");
}

// Run prints nothing and gives 0, the same as Help and Version, so a caller must look at the
// action, not the code, to know whether to go on.
int answer(const Request& request)
{
    const auto put = [](std::FILE* stream, const QString& text) {
        std::fputs(text.toLocal8Bit().constData(), stream);
        std::fflush(stream);
    };
    switch (request.action) {
    case Action::Help:
        put(stdout, helpText(japanese()));
        return 0;
    case Action::Version:
        put(stdout, versionText());
        return 0;
    case Action::Wrong:
        put(stderr, wrongText(request.wrong, japanese()));
        return 2;
    case Action::Run:
        break;
    }
    return 0;
}

} // namespace commandline
