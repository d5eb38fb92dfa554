#include "app/KeyboardAccess.h"

#include "core/AppState.h"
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

// What a key that cannot be a hotkey is told with.
QString refusedMessage(const QString& key, bool fromFile)
{
    QString text = fromFile ? QStringLiteral("拡張設定ファイル（") + extrafile::FileName + QStringLiteral("）のホットキー「") +
                                  key + QStringLiteral("」は使えないため、") + ExtraSettings::defaultHotKey() +
                                  QStringLiteral(" を使います。")
                            : QStringLiteral("このキー（") + key + QStringLiteral("）はホットキーにできません。");
    return text + QStringLiteral("\r\n") +
        QStringLiteral("文字を入力するキーは他のプログラムで入力できなくなるため、Ctrl、Alt、Super のいずれかと"
                       "組み合わせたキーか、ファンクションキー（F1～F12 など）を選んでください。");
}

QString takenMessage(const QKeySequence& key)
{
    return QStringLiteral("ホットキー（") + key.toString(QKeySequence::NativeText) +
        // Broken by hand between phrases: a wrap of its own would break inside a word.
        QStringLiteral("）は他のプログラムが使用しているため、\r\n登録できませんでした。\r\n") +
        QStringLiteral("タスクトレイのメニューの「拡張設定」で\r\n別のキーを選んでください。");
}

// A desktop that binds keys itself (the portal) did not bind ours.
QString notBoundMessage(const QKeySequence& key)
{
    return QStringLiteral("ホットキー（") + key.toString(QKeySequence::NativeText) +
        QStringLiteral("）をデスクトップに登録できませんでした。\r\n") +
        QStringLiteral("デスクトップの設定で、お好みのキーに\r\nコマンド「nurevo-session --popup」を割り当ててください\r\n"
                       "（Plasma では「システム設定」→「ショートカット」→\r\n「新規追加」→「コマンドまたはスクリプト」）。");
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

KeyboardAccess::KeyboardAccess(const Services& services, const ExtraSettings& settings, const QString& refusedHotKey,
                               std::unique_ptr<GlobalHotkey> hotkey, std::unique_ptr<PasteBack> paste, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_hotkey(std::move(hotkey))
    , m_paste(std::move(paste))
    , m_settings(settings)
    , m_atStart(settings)
    , m_refusedHotKey(refusedHotKey)
{
    setObjectName(QStringLiteral("KeyboardAccess"));
    MainWindow& main = m_services.main;
    m_keys = new PaletteKeyboard(main, this);
    m_keys->setActive(false);
    main.installEventFilter(this);
    connect(m_hotkey.get(), &GlobalHotkey::activated, this, &KeyboardAccess::popup);
    connect(m_hotkey.get(), &GlobalHotkey::failed, this, [this] {
        // Said once a run, in the box that says a key is taken.
        if (!m_toldNotBound) {
            m_toldNotBound = true;
            m_services.boxes.notify(notBoundMessage(keyOf(m_settings.hotKey)), 48);
        }
    });
    connect(m_keys, &PaletteKeyboard::snippetChosen, this, [this](int button) {
        const PaletteState& st = m_services.palette;
        if (m_fromHotkey && m_settings.pasteBack) {
            m_pastePending = true;
            m_pasteText = st.ButtonText[PaletteState::buttonIndex(button, st.SetNo)];
        }
    });
    connect(m_paste.get(), &PasteBack::done, this, [](bool pasted) {
        if (!pasted) {
            qCInfo(lcKeyboard) << "nothing was pasted; the chosen text is on the clipboard";
        }
    });
}

KeyboardAccess::~KeyboardAccess() = default;

void KeyboardAccess::setFromHotkey(bool on)
{
    m_fromHotkey = on;
    m_keys->setActive(on);
    if (!on) {
        m_pastePending = false;
        m_pasteText.clear();
    }
}

void KeyboardAccess::grabHotkey()
{
    if (!m_refusedHotKey.isEmpty()) {
        m_services.boxes.notify(refusedMessage(m_refusedHotKey, true), 48);
        m_refusedHotKey.clear();
    }
    const QKeySequence key = keyOf(m_settings.hotKey);
    switch (m_hotkey->setKey(key)) {
    case GlobalHotkey::Result::Ok:
        break;
    case GlobalHotkey::Result::Taken:
        // Said once, in a box that waits for nobody: the program goes on
        // without its key and keeps recording the clipboard meanwhile.
        m_services.boxes.notify(takenMessage(key), 48);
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

QRect KeyboardAccess::placeAt(const QPoint& pointer, const QSize& client, const QMargins& frame, const QRect& area)
{
    const QSize outer = client.grownBy(frame);
    // The pointer over the snippet buttons' left part.
    int left = pointer.x() - client.width() / 8 - frame.left();
    int top = pointer.y() - client.height() / 3 - frame.top();
    left = qBound(area.left(), left, qMax(area.left(), area.right() + 1 - outer.width()));
    top = qBound(area.top(), top, qMax(area.top(), area.bottom() + 1 - outer.height()));
    return QRect(QPoint(left + frame.left(), top + frame.top()), client);
}

void KeyboardAccess::noteFrame()
{
    const QRect inner = m_services.main.geometry();
    const QRect outer = m_services.main.frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (!frame.isNull()) {
        m_frame = frame;
    }
}

void KeyboardAccess::placeAtPointer()
{
    MainWindow& main = m_services.main;
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    // The frame is known while the window shows, and kept from then on (a
    // hidden window forgets it); before it ever showed, the usual one.
    noteFrame();
    QMargins frame = m_frame;
    if (frame.isNull()) {
        const int side = twips::toPx(twips::FrameWidth) / 2;
        frame = QMargins(side, twips::toPx(twips::FrameHeight) - side, twips::toPx(twips::FrameWidth) - side, side);
    }
    // The client area is placed, not the frame: a window manager that has not
    // framed the window yet would put the client where the frame was meant to go.
    main.setGeometry(placeAt(pointer, main.size(), frame, screen->availableGeometry()));
}

void KeyboardAccess::popup()
{
    MainWindow& main = m_services.main;
    // A second press while the palette has the focus keeps the window noted
    // before; otherwise the window the user is in now is the one to go back to.
    if (!(m_fromHotkey && main.isVisible() && main.isActiveWindow())) {
        m_paste->remember();
    }
    placeAtPointer();
    m_services.raiseMain();
    // Until the mouse moves over a control, the strip tells the keys.
    m_services.main.setStripText(palettekeys::hint());
    setFromHotkey(true);
}

void KeyboardAccess::shownOtherwise()
{
    setFromHotkey(false);
}

bool KeyboardAccess::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_services.main && event->type() == QEvent::Hide) {
        noteFrame();
        const bool pending = m_pastePending;
        const QString text = m_pasteText;
        setFromHotkey(false);
        if (pending) {
            // After the hide has reached the window manager.
            QTimer::singleShot(0, this, [this, text] { m_paste->pasteBack(pasteKeyOf(m_settings.pasteKey), text); });
        }
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardAccess::apply(const ExtraSettings& edited)
{
    MessageBoxes& boxes = m_services.boxes;
    if (edited.hotKey != m_settings.hotKey) {
        if (!ExtraSettings::canBeHotKey(edited.hotKey)) {
            const QKeySequence typed = QKeySequence::fromString(edited.hotKey, QKeySequence::PortableText);
            boxes.show(refusedMessage(typed.toString(QKeySequence::NativeText), false), 48);
            return false;
        }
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
        m_dialog = new ExtraSettingsDialog([this](const ExtraSettings& s) { return apply(s); }, &m_services.main);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_dialog->sharingInUse(m_atStart.sharedFolder, m_atStart.sharedHistory);
    m_dialog->load(m_settings, m_canGrab, m_paste->canType());
    NestingGuard::Scope scope(m_services.guard);
    m_dialog->exec();
}
