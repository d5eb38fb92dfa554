// Another program's text field for the end-to-end tests: a window titled
// "pastetarget" with one line edit that has the focus. It prints "key K" for
// each paste key it gets (Ctrl+V, Shift+Insert) and "text T" whenever its text
// changes, one line each, flushed at once. Start it with RESOURCE_NAME=xterm
// to look like a terminal by its window class.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>

namespace {

class Field : public QLineEdit
{
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_V && event->modifiers() == Qt::ControlModifier) {
            std::printf("key Ctrl+V\n");
        } else if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier) {
            std::printf("key Shift+Insert\n");
        }
        std::fflush(stdout);
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Field field;
    field.setWindowTitle(QStringLiteral("pastetarget"));
    field.resize(400, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("text %s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    field.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
