/*
 * Picks, by the Qt platform plugin in use, how the global hotkey is held and how text is pasted
 * back, behind the GlobalHotkey and PasteBack interfaces. Each factory tries to open a backend and
 * hands it to an adapter that owns it, translates calls to it and relays its signals. When a
 * backend does not open, the factory falls through to an implementation that works without one, so
 * callers get an object in every case and need no null check.
 */
#include "platform/DesktopKeyboard.h"

#include "platform/portal/PortalShortcuts.h"
#include "platform/x11/X11Hotkey.h"
#include "platform/x11/X11PasteBack.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QGuiApplication>

namespace {

bool onX11()
{
    // "xcb" is Qt's X11 plugin, so a program run with it inside a Wayland session counts as X11
    // here.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool onWayland()
{
    // A prefix match, because Qt also has variants such as "wayland-egl".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class X11GlobalHotkey : public GlobalHotkey
{
public:
    X11GlobalHotkey(std::unique_ptr<X11Hotkey> x11, QObject* parent)
        : GlobalHotkey(parent)
        , m_x11(std::move(x11))
    {
        connect(m_x11.get(), &X11Hotkey::pressed, this, &GlobalHotkey::activated);
    }

    Result setKey(const QKeySequence& key) override
    {
        // Several chords cannot be grabbed as one key. The old grab is dropped first, so that a
        // failed call leaves no key held, as GlobalHotkey promises.
        if (key.count() > 1) {
            m_x11->setKey(false);
            return Result::Invalid;
        }
        // An empty sequence has no key[0] to read, so a default combination goes along with the
        // false that releases the grab.
        switch (m_x11->setKey(!key.isEmpty(), key.isEmpty() ? QKeyCombination() : key[0])) {
        case X11Hotkey::Grab::Ok:
            return Result::Ok;
        case X11Hotkey::Grab::Taken:
            return Result::Taken;
        case X11Hotkey::Grab::Invalid:
            break;
        }
        return Result::Invalid;
    }

private:
    std::unique_ptr<X11Hotkey> m_x11;
};

// Where the desktop portal offers global shortcuts (Plasma on Wayland): the
// desktop binds the key, after asking the user, and tells us when it is pressed.
class PortalGlobalHotkey : public GlobalHotkey
{
public:
    PortalGlobalHotkey(std::unique_ptr<PortalShortcuts> portal, QObject* parent)
        : GlobalHotkey(parent)
        , m_portal(std::move(portal))
    {
        connect(m_portal.get(), &PortalShortcuts::activated, this, &GlobalHotkey::activated);
        // The only way a refusal reaches the caller: by then setKey() has already returned Ok.
        connect(m_portal.get(), &PortalShortcuts::failed, this, &GlobalHotkey::failed);
    }

    Result setKey(const QKeySequence& key) override
    {
        if (key.isEmpty()) {
            m_portal->unbind();
            return Result::Ok;
        }
        if (key.count() != 1) {
            return Result::Invalid;
        }
        // The answer comes later: the desktop may ask the user, who may pick another key.
        m_portal->bind(QStringLiteral("Nurevo のパレットを開く"), portalTrigger(key[0]));
        // Ok here means that the request was handed over, not that the key is bound.
        return Result::Ok;
    }

private:
    std::unique_ptr<PortalShortcuts> m_portal;
};

class X11Paste : public PasteBack
{
public:
    X11Paste(std::unique_ptr<X11PasteBack> x11, QObject* parent)
        : PasteBack(parent)
        , m_x11(std::move(x11))
    {
        connect(m_x11.get(), &X11PasteBack::done, this, &PasteBack::done);
    }

    void remember() override { m_x11->remember(); }
    bool canType() const override { return true; }
    void pasteBack(Key key, const QString& text) override
    {
        // Auto depends on the window noted by remember(), which therefore has to run before this
        // call. An explicit CtrlV or ShiftInsert skips the terminal check.
        const bool shiftInsert = key == Key::ShiftInsert || (key == Key::Auto && m_x11->rememberedIsTerminal());
        if (shiftInsert) {
            // xterm and Konsole paste the primary selection with Shift+Insert,
            // other terminals the clipboard: both then hold the text.
            QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        }
        m_x11->pasteBack(shiftInsert ? X11PasteBack::Key::ShiftInsert : X11PasteBack::Key::CtrlV);
    }

private:
    std::unique_ptr<X11PasteBack> m_x11;
};

} // namespace

std::unique_ptr<GlobalHotkey> createGlobalHotkey(QObject* parent)
{
    if (onX11()) {
        if (auto x11 = X11Hotkey::open()) {
            return std::make_unique<X11GlobalHotkey>(std::move(x11), parent);
        }
    }
    if (onWayland()) {
        if (auto portal = PortalShortcuts::open(QDBusConnection::sessionBus())) {
            return std::make_unique<PortalGlobalHotkey>(std::move(portal), parent);
        }
    }
    // Also reached when a backend above did not open; setKey() then answers Unavailable for any
    // key but an empty sequence.
    return std::make_unique<NoGlobalHotkey>(parent);
}

QString portalTrigger(QKeyCombination key)
{
    // The portal's shortcut form: modifiers, then the key's keysym name.
    QStringList parts;
    // The order of these tests fixes the order in the result: Shift+Meta+PgUp becomes
    // "SHIFT+LOGO+Prior".
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    if (mods & Qt::ControlModifier) {
        parts << QStringLiteral("CTRL");
    }
    if (mods & Qt::AltModifier) {
        parts << QStringLiteral("ALT");
    }
    if (mods & Qt::ShiftModifier) {
        parts << QStringLiteral("SHIFT");
    }
    if (mods & Qt::MetaModifier) {
        parts << QStringLiteral("LOGO");
    }
    // PortableText is not translated, so the names compared below are the same in every locale.
    QString name = QKeySequence(key.key()).toString(QKeySequence::PortableText);
    // Qt names a letter key in upper case, while the unshifted keysym is lower case: "V" becomes
    // "v". Names that match no branch, such as "F5", pass unchanged.
    if (name.size() == 1) {
        name = name.toLower();
    } else if (name == QLatin1String("Space")) {
        name = QStringLiteral("space");
    } else if (name == QLatin1String("Ins")) {
        name = QStringLiteral("Insert");
    } else if (name == QLatin1String("Del")) {
        name = QStringLiteral("Delete");
    } else if (name == QLatin1String("PgUp")) {
        name = QStringLiteral("Prior");
    } else if (name == QLatin1String("PgDown")) {
        name = QStringLiteral("Next");
    }
    parts << name;
    return parts.join(QLatin1Char('+'));
}

std::unique_ptr<PasteBack> createPasteBack(QObject* parent)
{
    if (onX11()) {
        if (auto x11 = X11PasteBack::open()) {
            return std::make_unique<X11Paste>(std::move(x11), parent);
        }
    }
    return std::make_unique<ClipboardOnlyPasteBack>(parent);
}
