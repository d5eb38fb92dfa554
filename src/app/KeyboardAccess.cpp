#include "app/KeyboardAccess.h"

#include "app/App.h"
#include "app/Session.h"
#include "files/ExtraFile.h"
#include "palette/MainWindow.h"
#include "palette/PaletteKeyboard.h"
#include "palette/PaletteKeys.h"
#include "platform/GlobalHotkey.h"
#include "platform/MessageBoxes.h"
#include "platform/NestingGuard.h"
#include "platform/PasteBack.h"
#include "widgets/Twips.h"
#include "settings/ExtraSettingsDialog.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

Q_LOGGING_CATEGORY(lcKeyboard, "nurevo.keyboard")

namespace {

// The stored key, or the default when the file holds one we cannot read.
QKeySequence keyOf(const QString& text)
{
    if (text.isEmpty()) {
        return QKeySequence();
    }
    const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (key.count() != 1 || key[0].key() == Qt::Key_unknown) {
        return QKeySequence::fromString(ExtraSettings::defaultHotKey(), QKeySequence::PortableText);
    }
    return key;
}

QString takenMessage(const QKeySequence& key)
{
    return QStringLiteral("ホットキー（") + key.toString(QKeySequence::NativeText) +
        // Broken by hand between phrases: a wrap of its own would break inside a word.
        QStringLiteral("）は他のプログラムが使用しているため、\r\n登録できませんでした。\r\n") +
        QStringLiteral("タスクトレイのメニューの「拡張設定」で\r\n別のキーを選んでください。");
}

PasteBack::Key pasteKeyOf(ExtraSettings::PasteKey key)
{
    switch (key) {
    case ExtraSettings::PasteKey::CtrlV:
        return PasteBack::Key::CtrlV;
    case ExtraSettings::PasteKey::ShiftInsert:
        return PasteBack::Key::ShiftInsert;
    case ExtraSettings::PasteKey::Auto:
        break;
    }
    return PasteBack::Key::Auto;
}

} // namespace

KeyboardAccess::KeyboardAccess(App& app, std::unique_ptr<GlobalHotkey> hotkey, std::unique_ptr<PasteBack> paste)
    : QObject(&app)
    , m_app(app)
    , m_hotkey(std::move(hotkey))
    , m_paste(std::move(paste))
{
    setObjectName(QStringLiteral("KeyboardAccess"));
    m_settings = extrafile::load(extrafile::FileName);
    MainWindow* main = app.F_main();
    m_keys = new PaletteKeyboard(*main, this);
    main->installEventFilter(this);
    connect(m_hotkey.get(), &GlobalHotkey::activated, this, &KeyboardAccess::popup);
    connect(m_keys, &PaletteKeyboard::snippetChosen, this, [this](int button) {
        const AppState& st = m_app.session().state;
        if (m_fromHotkey && m_settings.pasteBack) {
            m_pastePending = true;
            m_pasteText = st.ButtonText[AppState::buttonIndex(button, st.SetNo)];
        }
    });
}

KeyboardAccess::~KeyboardAccess() = default;

void KeyboardAccess::grabHotkey()
{
    const QKeySequence key = keyOf(m_settings.hotKey);
    switch (m_hotkey->setKey(key)) {
    case GlobalHotkey::Result::Ok:
        break;
    case GlobalHotkey::Result::Taken:
        // Said once, in a box that waits for nobody: the program goes on
        // without its key and keeps recording the clipboard meanwhile.
        m_app.session().boxes.notify(takenMessage(key), 48);
        break;
    case GlobalHotkey::Result::Unavailable:
        m_canGrab = false;
        qCInfo(lcKeyboard) << "this desktop lets no program grab a key: bind `nurevo --popup` to one";
        break;
    case GlobalHotkey::Result::Invalid:
        qCWarning(lcKeyboard) << "the hotkey" << m_settings.hotKey << "cannot be grabbed here";
        break;
    }
}

void KeyboardAccess::placeAtPointer()
{
    MainWindow* main = m_app.F_main();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    // The frame is known once the window has been shown; before that, the target's.
    QPoint clientOffset = main->geometry().topLeft() - main->frameGeometry().topLeft();
    QSize outer = main->frameGeometry().size();
    if (outer == main->size()) {
        const int side = twips::toPx(twips::FrameWidth) / 2;
        clientOffset = QPoint(side, twips::toPx(twips::FrameHeight) - side);
        outer += QSize(twips::toPx(twips::FrameWidth), twips::toPx(twips::FrameHeight));
    }
    const QRect area = screen->availableGeometry();
    // The pointer over the snippet buttons' left part, the whole window on the screen.
    int x = pointer.x() - main->width() / 8 - clientOffset.x();
    int y = pointer.y() - main->height() / 3 - clientOffset.y();
    x = qBound(area.left(), x, qMax(area.left(), area.right() + 1 - outer.width()));
    y = qBound(area.top(), y, qMax(area.top(), area.bottom() + 1 - outer.height()));
    main->move(x, y);
}

void KeyboardAccess::popup()
{
    MainWindow* main = m_app.F_main();
    if (!main->isVisible()) {
        m_paste->remember();
    }
    placeAtPointer();
    m_app.trayLeftPressed();
    // Until the mouse moves over a control, the strip tells the keys.
    main->setStripText(palettekeys::hint());
    m_fromHotkey = true;
}

bool KeyboardAccess::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_app.F_main() && event->type() == QEvent::Hide) {
        m_fromHotkey = false;
        if (m_pastePending) {
            m_pastePending = false;
            const QString text = m_pasteText;
            m_pasteText.clear();
            // After the hide has reached the window manager.
            QTimer::singleShot(0, this, [this, text] { m_paste->pasteBack(pasteKeyOf(m_settings.pasteKey), text); });
        }
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardAccess::apply(const ExtraSettings& edited)
{
    MessageBoxes& boxes = m_app.session().boxes;
    if (edited.hotKey != m_settings.hotKey) {
        const QKeySequence key = edited.hotKey.isEmpty() ? QKeySequence() : QKeySequence::fromString(edited.hotKey, QKeySequence::PortableText);
        const GlobalHotkey::Result result = m_hotkey->setKey(key);
        if (result == GlobalHotkey::Result::Taken || result == GlobalHotkey::Result::Invalid) {
            boxes.show(result == GlobalHotkey::Result::Taken
                           ? QStringLiteral("このキーは他のプログラムが使用しています。別のキーを選んでください。")
                           : QStringLiteral("このキーはホットキーにできません。Ctrl や Alt と組み合わせたキーを選んでください。"),
                       48);
            // The key in use stays in use.
            m_hotkey->setKey(keyOf(m_settings.hotKey));
            return false;
        }
    }
    m_settings = edited;
    QString error;
    if (!extrafile::save(extrafile::FileName, m_settings, &error)) {
        boxes.show(QStringLiteral("拡張設定ファイル（") + extrafile::FileName +
                       QStringLiteral("）を保存できませんでした。設定はこのまま使われますが、次回の起動時には戻ります。") +
                       QStringLiteral("\r\n") + error,
                   48);
    }
    return true;
}

void KeyboardAccess::showExtraSettings()
{
    if (!m_dialog) {
        m_dialog = new ExtraSettingsDialog([this](const ExtraSettings& s) { return apply(s); }, m_app.F_main());
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_dialog->load(m_settings, m_canGrab, m_paste->canType());
    NestingGuard::Scope scope(m_app.session().guard);
    m_dialog->exec();
}
