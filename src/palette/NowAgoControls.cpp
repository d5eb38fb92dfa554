/*
 * Turns clicks and presses on two buttons into work on the Now and Ago texts, the history list and
 * the clipboard. attach() wires the clicks to ShowInfo() and SwapNowAgo(), while eventFilter()
 * sees presses before the buttons do and sends them through pressed(), which selects history entry
 * 0 or 1 and then opens the editor or the menu. The menu's actions carry no entry, so that
 * selection is what ties them to the button pressed. The info window and the menu are shown
 * through m_view, which is this object itself unless the caller supplied another view.
 */
#include "palette/NowAgoControls.h"

#include "core/AppState.h"
#include "core/HistoryList.h"
#include "core/NowAgo.h"
#include "core/TrayTip.h"
#include "core/Text.h"
#include "history/HistoryOps.h"
#include "palette/InfoWindow.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "widgets/Controls.h"
#include "widgets/FocusReturn.h"
#include "platform/NestingGuard.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

NowAgoControls::NowAgoControls(const NowAgoModels& models, HistoryOps& ops, QWidget* menuParent, QObject* parent)
    : NowAgoControls(models, ops, menuParent, nullptr, parent)
{
}

NowAgoControls::NowAgoControls(const NowAgoModels& models, HistoryOps& ops, NowAgoView& view, QObject* parent)
    : NowAgoControls(models, ops, nullptr, &view, parent)
{
}

// m_view may be bound to *this in the initializer list because the NowAgoView base is constructed
// before the members.
NowAgoControls::NowAgoControls(const NowAgoModels& models, HistoryOps& ops, QWidget* menuParent, NowAgoView* view,
                               QObject* parent)
    : QObject(parent)
    , m_models(models)
    , m_ops(ops)
    , m_view(view ? *view : *this)
    , m_menuParent(menuParent)
{
    m_menu = new QMenu(menuParent);
    // A parented menu is deleted by its parent, possibly before this object goes, so the
    // destructor may delete the menu only when it has no parent.
    m_ownsMenu = menuParent == nullptr;
    m_menu->setObjectName(QStringLiteral("mnuRIGHT_Button"));
    m_menu->setTitle(QStringLiteral("ＮｏｗとＡｇｏボタンの右ｸﾘｯｸﾒﾆｭｰ"));
    auto item = [this](const char* name, const QString& caption, void (HistoryOps::*op)()) {
        QAction* a = m_menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, &m_ops, op);
    };
    item("mnuCLIP_IN", QStringLiteral("クリップボードへ"), &HistoryOps::HistoryToClipboard);
    item("mnuDEL", QStringLiteral("削除"), &HistoryOps::HistoryDelete);
    m_menu->addSeparator()->setObjectName(QStringLiteral("mnuLINE1"));
    item("mnuEDIT", QStringLiteral("編集"), &HistoryOps::HistoryEdit);
}

void NowAgoControls::popupMenu(const QPoint& globalPos)
{
    // exec() runs a nested event loop until the menu closes; the scope covers that whole time.
    NestingGuard::Scope scope(m_models.guard);
    m_menu->exec(globalPos);
}

void NowAgoControls::showInfoWindow(const NowAgoInfo& texts)
{
    // Locals end in reverse order: the nesting scope first, then focusBack, and the window last.
    // Keep the declarations in this order.
    InfoWindow window(texts.uptime, texts.count, texts.folder, m_menuParent);
    FocusReturn focusBack;
    NestingGuard::Scope scope(m_models.guard);
    window.exec();
}

NowAgoControls::~NowAgoControls()
{
    if (m_ownsMenu) {
        delete m_menu;
    }
}

void NowAgoControls::attach(QPushButton* b_Now, QPushButton* b_Aao)
{
    // eventFilter() tells the two buttons apart by these pointers. Call attach() once: a second
    // call with the same buttons would connect the clicks twice, and one click on Ago would swap
    // and swap back.
    m_now = b_Now;
    m_ago = b_Aao;
    connect(b_Now, &QPushButton::clicked, this, &NowAgoControls::ShowInfo);
    connect(b_Aao, &QPushButton::clicked, this, &NowAgoControls::SwapNowAgo);
    b_Now->installEventFilter(this);
    b_Aao->installEventFilter(this);
}

QString NowAgoControls::uptimeText(quint32 ticks)
{
    // Up to 15 significant digits, no exponent for any 32-bit tick count.
    QString digits = QString::number(double(ticks) / 1000.0, 'g', 15);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        // The cut keeps the point and three digits: 83456 ticks give "83.456", with the point at 2
        // and the cut at 6. A shorter fraction such as "1.5" is left alone, and whole seconds have
        // no point to cut at.
        digits.truncate(point + 4);
    }
    return text::fullWidth(digits) + QStringLiteral(" 秒");
}

QString NowAgoControls::countText(int count)
{
    return QString::number(count) + QStringLiteral("個");
}

NowAgoInfo NowAgoControls::infoTexts() const
{
    return NowAgoInfo{uptimeText(m_models.clock.tickCount()), countText(m_models.history.count()),
                     QDir::toNativeSeparators(QDir::currentPath())};
}

void NowAgoControls::ShowInfo()
{
    // The default read: a password manager's secret shows as the empty text.
    m_models.nowAgo.setNow(m_models.clipboard.textOr());
    // The texts are a snapshot taken before the window opens; uptime and count do not advance
    // while it is shown.
    const NowAgoInfo texts = infoTexts();
    m_view.showInfoWindow(texts);
}

void NowAgoControls::SwapNowAgo()
{
    // Both texts are copied before either setter runs, otherwise the first write would lose one of
    // them.
    const CompactText formerNow = m_models.nowAgo.nowText();
    const CompactText t = m_models.nowAgo.agoText();
    m_models.nowAgo.setNow(t);
    m_models.nowAgo.setAgo(formerNow);
    // LastClip first: our own write must never be recorded as a new text.
    m_models.state.LastClip = t;
    m_models.clipboard.setText(t.toString());
    // The swap leaves the selected position as it was, even where the entry
    // removed below was the selected one.
    const int selected = m_models.history.selected();
    // Moves the Ago text to the top by removing entry 1 and inserting at 0: A, B, C becomes B, A,
    // C. With a single entry nothing is removed, so A becomes B, A.
    if (m_models.history.count() > 1) {
        m_models.history.removeAt(1);
    }
    m_models.history.insert(0, t);
    m_models.history.setSelected(selected);
    m_models.nowAgo.retitle();
    m_models.tip.UpdateTrayTip(t);
}

bool NowAgoControls::nowPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& globalPos)
{
    return pressed(0, button, modifiers, globalPos);
}

bool NowAgoControls::agoPressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& globalPos)
{
    return pressed(1, button, modifiers, globalPos);
}

bool NowAgoControls::pressed(int entry, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                             const QPoint& globalPos)
{
    // Shift+left edits and a right press opens the menu. Other presses, a plain left one included,
    // return false, so the button still gets them and can emit its click.
    const bool edit = button == Qt::LeftButton && HistoryOps::shiftAlone(modifiers);
    if (!edit && button != Qt::RightButton) {
        return false;
    }
    // The list is made long enough for the entry the press works on: Now puts
    // an empty entry on top of an empty list, Ago appends what entry 1 needs.
    HistoryList& list = m_models.history;
    if (entry == 0) {
        if (list.isEmpty()) {
            list.insert(0, QString());
        }
    } else {
        // An empty list gets two empty entries here and a list of one gets one, so that index 1
        // exists before it is selected.
        while (list.count() < 2) {
            list.append(QString());
        }
    }
    // Must come before the editor or the menu, since neither is told which entry was pressed.
    list.setSelected(entry);
    if (edit) {
        m_ops.HistoryEdit();
    } else {
        m_view.popupMenu(globalPos);
    }
    return true;
}

QAction* NowAgoControls::menuAction(const QString& objectName) const
{
    // Finds an action by the object name given in the constructor; an unknown name gives null.
    return m_menu->findChild<QAction*>(objectName);
}

bool NowAgoControls::eventFilter(QObject* watched, QEvent* event)
{
    // A menu request becomes a right press without modifiers, so it takes the same path as the
    // mouse, list filling and selection included.
    if ((watched == m_now || watched == m_ago) && isMenuRequest(event)) {
        event->accept();
        const QPoint pos = menuPlace(static_cast<QWidget*>(watched));
        return watched == m_now ? nowPressed(Qt::RightButton, Qt::NoModifier, pos)
                                : agoPressed(Qt::RightButton, Qt::NoModifier, pos);
    }
    // Qt sends a double click in place of the second press of a quick pair, so it must count as a
    // press too, or that one would slip through to the button.
    if ((watched == m_now || watched == m_ago) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->globalPosition().toPoint();
        return watched == m_now ? nowPressed(mouse->button(), mouse->modifiers(), pos)
                                : agoPressed(mouse->button(), mouse->modifiers(), pos);
    }
    return QObject::eventFilter(watched, event);
}
