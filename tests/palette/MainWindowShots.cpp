// Renders the main window in both display heights to PNG files, for the docs:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./palette_shots docs/
#include "Fakes.h"
#include "MouseEvents.h"
#include "palette/MainWindow.h"
#include "palette/PaletteControls.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    // Families are tried in order, so a machine without the Windows fonts still draws Japanese
    // text from IPA or Noto.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")});
    font.setPointSizeF(9);
    QApplication::setFont(font);
    // Nothing here creates the directory, so if it is absent both saves fail and the exit code is
    // 1.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));

    FakeSession fs;
    Session& s = fs.session;
    const char16_t* const snippets[] = {u"(^_^)", u"よろしく", u"お疲れさまです", u"m(_ _)m", u"(*^-^*)",
                                        u"ありがとう", u"了解です", u"＼(^o^)／", u"Re: 会議", u"東京都"};
    for (int i = 0; i < 10; ++i) {
        // Entries are numbered from 1: snippets[0] goes to entry 1 and snippets[9] to entry 10.
        s.state.ButtonText[i + 1] = QString::fromUtf16(snippets[i]);
    }
    s.state.SetNo = 1;
    s.settings.rireki_MAX = QStringLiteral("50");

    MainWindow window;
    new PaletteControls(s, window);
    s.hooks.RefreshButtons();
    window.setWindowTitle(QStringLiteral("\"今日の議事録\"  …  Nurevo"));
    window.l_Now->setText(QStringLiteral("今日の議事録"));
    window.l_Ago->setText(QStringLiteral("https://example.jp/"));
    window.b_Time->setText(QStringLiteral("12:34"));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    // No real pointer is needed: the event goes straight to button 3, aimed at its centre.
    mouse::move(window.command(3));

    bool ok = window.grab().save(out.filePath(QStringLiteral("main-window.png")));
    s.settings.Option1 = true;
    s.hooks.applyMainHeight();
    // Runs the event loop for 50 ms so that pending layout and paint events of the new height are
    // handled before the grab.
    QTest::qWait(50);
    // The save stands left of && so that it runs even when the first one failed.
    ok = window.grab().save(out.filePath(QStringLiteral("main-window-short.png"))) && ok;
    return ok ? 0 : 1;
}
