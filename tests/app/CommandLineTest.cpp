/*
 * Checks how the command line is turned into a request, and the texts printed for help, version
 * and refusals. The table feeds argument lists, without the program name, to commandline::read and
 * compares the action, the popup flag and the refused argument. The text tests then cover both
 * languages, selected by a flag.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>

using commandline::Action;

namespace {

// One argument list with the expected request. `wrong` holds the refused argument exactly as typed
// and stays empty for the other actions.
struct Case
{
    QStringList arguments;
    Action action;
    bool popup;
    QString wrong;
};

// GoogleTest prints the parameter with this, so a failing case shows its arguments as a user would
// type them.
std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.arguments.join(QLatin1Char(' ')).toStdString();
}

class Read : public testing::TestWithParam<Case>
{
};

// All three fields are compared each time, so a leftover is noticed too: "--popup --version" must
// give Version with popup false again.
TEST_P(Read, TellsRunFromAnswersAndRefusals)
{
    const Case& c = GetParam();
    const commandline::Request r = commandline::read(c.arguments);
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.popup, c.popup);
    EXPECT_EQ(r.wrong, c.wrong);
}

// Arguments count from left to right, and the first answer or refusal decides. A value following a
// Qt option is consumed with it: in "--platform xcb --popup" the xcb is skipped, though alone it
// would be refused like notes.txt. The form with an equals sign passes for -style but is refused
// for -platform and -reverse.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Read,
    testing::Values(
        Case{{}, Action::Run, false, {}},
        Case{{QStringLiteral("--popup")}, Action::Run, true, {}},
        Case{{QStringLiteral("--help")}, Action::Help, false, {}},
        Case{{QStringLiteral("-h")}, Action::Help, false, {}},
        Case{{QStringLiteral("--version")}, Action::Version, false, {}},
        // An answer wins over what comes before it.
        Case{{QStringLiteral("--popup"), QStringLiteral("--version")}, Action::Version, false, {}},
        Case{{QStringLiteral("--bogus")}, Action::Wrong, false, QStringLiteral("--bogus")},
        Case{{QStringLiteral("-x")}, Action::Wrong, false, QStringLiteral("-x")},
        Case{{QStringLiteral("--help=all")}, Action::Wrong, false, QStringLiteral("--help=all")},
        Case{{QStringLiteral("-")}, Action::Wrong, false, QStringLiteral("-")},
        Case{{QStringLiteral("notes.txt")}, Action::Wrong, false, QStringLiteral("notes.txt")},
        // A refusal comes before a later answer: the user mistyped something.
        Case{{QStringLiteral("--popu"), QStringLiteral("--help")}, Action::Wrong, false, QStringLiteral("--popu")},
        // Qt's own options and their values pass, with one dash or two.
        Case{{QStringLiteral("-platform"), QStringLiteral("offscreen")}, Action::Run, false, {}},
        Case{{QStringLiteral("--platform"), QStringLiteral("xcb"), QStringLiteral("--popup")}, Action::Run, true, {}},
        Case{{QStringLiteral("-display"), QStringLiteral(":5"), QStringLiteral("-reverse")}, Action::Run, false, {}},
        Case{{QStringLiteral("-style=Fusion")}, Action::Run, false, {}},
        Case{{QStringLiteral("-platform=xcb")}, Action::Wrong, false, QStringLiteral("-platform=xcb")},
        Case{{QStringLiteral("-reverse=1")}, Action::Wrong, false, QStringLiteral("-reverse=1")}));

TEST(CommandLineTexts, SayTheOptionsInTheUsersLanguage)
{
    // The option names are the same in both languages, while each heading may appear only in its
    // own; comparing with `japanese` checks presence and absence in one line.
    for (const bool japanese : {false, true}) {
        const QString help = commandline::helpText(japanese);
        for (const char* option : {"--popup", "--help", "--version"}) {
            EXPECT_TRUE(help.contains(QLatin1String(option))) << option << " japanese=" << japanese;
        }
        EXPECT_EQ(help.contains(QStringLiteral("使い方")), japanese);
        EXPECT_EQ(help.contains(QStringLiteral("Usage")), !japanese);
    }
    // The wording depends on the argument: "--bogus" starts with a dash and is called an unknown
    // option, while "a.txt" below is an unexpected argument. Both lines and their line ends are
    // compared here.
    EXPECT_EQ(commandline::wrongText(QStringLiteral("--bogus"), false),
              QStringLiteral("nurevo: unknown option: --bogus\nTry 'nurevo --help' for the options.\n"));
    EXPECT_EQ(commandline::wrongText(QStringLiteral("--bogus"), true),
              QStringLiteral("nurevo: 不明なオプションです: --bogus\n使い方は「nurevo --help」で表示されます。\n"));
    EXPECT_TRUE(commandline::wrongText(QStringLiteral("a.txt"), false).startsWith(
        QStringLiteral("nurevo: unexpected argument: a.txt\n")));
    // The version text takes no language flag and ends with a line break, ready to print.
    EXPECT_EQ(commandline::versionText(), QStringLiteral("Nurevo 0.04\n"));
}

} // namespace
