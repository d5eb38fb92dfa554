// The smallest Qt 6 tray program with Nurevo's icon and fonts: what start-up
// costs before any of Nurevo's own work. A left press on the icon shows a window.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic")});
    font.setPointSizeF(9);
    QApplication::setFont(font);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare tray"));
    window.resize(483, 84);
    QSystemTrayIcon tray(QApplication::windowIcon());
    QObject::connect(&tray, &QSystemTrayIcon::activated, &window, [&window](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger) {
            window.show();
        }
    });
    tray.show();
    return QApplication::exec();
}
