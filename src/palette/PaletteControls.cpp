/*
 * Connects the main window's controls to m_palette and carries the palette's output back to the
 * window. The constructor fills m_targets, which maps a watched control to its hover target and
 * index; eventFilter() looks controls up there and passes moves, presses and menu requests on.
 * m_palette decides what they mean and answers through the PaletteView overrides, which set
 * captions, focus, the red line and the strip, or open the menu. The menu's commands take no
 * button number: the palette remembers the button from the press or menu request that opened the
 * menu.
 */
#include "palette/PaletteControls.h"

#include "core/Settings.h"
#include "palette/MainWindow.h"
#include "widgets/Controls.h"
#include "platform/NestingGuard.h"
#include "platform/Tray.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

// m_palette receives *this as its view while this object is still being built. That works because
// its constructor just stores the references; a call to the view from there would run before
// m_targets exists.
PaletteControls::PaletteControls(const PaletteModels& models, NestingGuard& guard, Tray& tray, MainWindow& window,
                                 EditorService& editor, DateWindowService& dateWindow)
    : QObject(&window)
    , m_settings(models.settings)
    , m_guard(guard)
    , m_window(window)
    , m_dateWindow(dateWindow)
    , m_palette(models, *this, editor)
{
    using hover::Target;
    // The Now and Ago labels share the target of their buttons, so both show the same hover text.
    // These targets have no number, hence index 0 below.
    const std::pair<QWidget*, Target> fixed[] = {
        {window.b_itiran(), Target::Itiran}, {window.b_help(), Target::Help},     {window.b_SETTEI(), Target::Settei},
        {window.b_end(), Target::End},       {window.b_Now(), Target::Now},       {window.l_Now(), Target::Now},
        {window.b_Aao(), Target::Ago},       {window.l_Ago(), Target::Ago},       {window.b_Time(), Target::Time},
        {window.b_HIDUKE(), Target::Hiduke}, {window.l_NAIYO(), Target::Strip},
    };
    for (const auto& [w, target] : fixed) {
        m_targets.insert(w, {target, 0});
    }
    // Set and snippet numbers count from 1, as the window's accessors expect; the same number goes
    // into the map and into the click handler.
    for (int i = 1; i <= 4; ++i) {
        m_targets.insert(window.seting(i), {Target::Set, i});
        connect(window.seting(i), &QPushButton::clicked, this, [this, i] { m_palette.setClicked(i); });
    }
    for (int i = 1; i <= 10; ++i) {
        m_targets.insert(window.command(i), {Target::Command, i});
        connect(window.command(i), &QPushButton::clicked, this, [this, i] { m_palette.click(i); });
    }
    // Runs after the map is complete, so a control added to m_targets further up is watched
    // without more code.
    for (auto it = m_targets.cbegin(); it != m_targets.cend(); ++it) {
        it.key()->installEventFilter(this);
    }
    // The window is watched as well but is not in m_targets: eventFilter() handles its Show event
    // and lets its other events pass.
    window.installEventFilter(this);
    connect(&window, &MainWindow::backgroundMouseMoved, this,
            [this] { m_palette.hover(hover::Target::Background); });
    connect(&tray, &Tray::mouseActivity, this, [this] { m_palette.trayActivity(); });
    buildMenu();
}

void PaletteControls::applyMainHeight()
{
    m_window.applyHeight(m_settings.option2());
}

void PaletteControls::buildMenu()
{
    m_menu = new QMenu(&m_window);
    m_menu->setObjectName(QStringLiteral("mnuRIGHT_Button"));
    m_menu->setTitle(QStringLiteral("ボタンの右クリック用ﾒﾆｭｰ"));
    const std::pair<const char*, QString> entries[] = {
        {"mnuCLIP_in", QStringLiteral("クリップボードへ")},
        {"mnuButton_TOUROKU", QStringLiteral("現内容をボタンに登録")},
        {"mnuBUTTON_clear", QStringLiteral("ボタン内容消去")},
        {"mnuButton_EDIT", QStringLiteral("編集")},
    };
    // Paired with entries by position: a command inserted in one array needs its counterpart at
    // the same place in the other, and the loop bound of 4 must follow.
    void (SnippetPalette::*const commands[])() = {&SnippetPalette::mnuCLIP_in, &SnippetPalette::mnuButton_TOUROKU,
                                                  &SnippetPalette::mnuBUTTON_clear, &SnippetPalette::mnuButton_EDIT};
    for (int i = 0; i < 4; ++i) {
        QAction* a = m_menu->addAction(entries[i].second);
        a->setObjectName(QString::fromLatin1(entries[i].first));
        const auto command = commands[i];
        // The member pointer is captured by value because the loop variable is gone by the time
        // the action fires.
        connect(a, &QAction::triggered, this, [this, command] { (m_palette.*command)(); });
    }
}

bool PaletteControls::eventFilter(QObject* watched, QEvent* event)
{
    // Refreshes the descriptions at each showing, since the texts behind them may have changed
    // meanwhile. False lets the window handle the event as usual.
    if (watched == &m_window && event->type() == QEvent::Show) {
        describeAll();
        return false;
    }
    const auto it = m_targets.constFind(watched);
    if (it == m_targets.cend()) {
        return false;
    }
    const Hovered hovered = it.value();
    // Just the snippet buttons have this menu; a menu request on another control falls through to
    // the switch and passes on.
    if (hovered.target == hover::Target::Command && isMenuRequest(event)) {
        m_palette.menuKey(hovered.index, menuPlace(static_cast<QWidget*>(watched)));
        event->accept();
        return true;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        // A screen reader reads the hover text as the description of the control in focus:
        // the text follows the date, the clipboard and the snippet, so it is taken now.
        static_cast<QWidget*>(watched)->setAccessibleDescription(m_palette.description(hovered.target, hovered.index));
        break;
    case QEvent::MouseMove:
        m_palette.hover(hovered.target, hovered.index);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (hovered.target == hover::Target::Command) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The palette's answer decides whether the button sees the press. True withholds it,
            // so no click follows; false lets the button go down and click as normal.
            return m_palette.press(hovered.index, mouse->button(), mouse->modifiers(),
                                   mouse->globalPosition().toPoint());
        }
        break;
    default:
        break;
    }
    return false;
}

void PaletteControls::describeAll()
{
    for (auto it = m_targets.cbegin(); it != m_targets.cend(); ++it) {
        // The cast holds because the constructor puts nothing but widgets into the map.
        auto* w = static_cast<QWidget*>(it.key());
        w->setAccessibleDescription(m_palette.description(it.value().target, it.value().index));
    }
}

void PaletteControls::setCommandCaption(int button, const QString& caption)
{
    QPushButton* b = m_window.command(button);
    b->setText(caption);
    // A button with a caption is read by it; an empty one would be read as nothing.
    b->setAccessibleName(caption.isEmpty() ? QStringLiteral("定型文ボタン %1 (空き)").arg(button) : QString());
}

void PaletteControls::focusCommand(int button)
{
    m_window.command(button)->setFocus();
}

void PaletteControls::focusSet(int set)
{
    m_window.seting(set)->setFocus();
}

void PaletteControls::placeLine1(int x1, int x2)
{
    m_window.placeLine1(x1, x2);
}

void PaletteControls::setStripText(const QString& text)
{
    m_window.setStripText(text);
}

void PaletteControls::popupButtonMenu(const QPoint& globalPos)
{
    // The date stamp window hosts this menu: it exists, hidden, from its first showing on.
    m_dateWindow.ensureDateWindow();
    // Opened after the date window call, so the scope covers just the menu's nested event loop,
    // which ends when the menu closes.
    NestingGuard::Scope scope(m_guard);
    m_menu->exec(globalPos);
}
