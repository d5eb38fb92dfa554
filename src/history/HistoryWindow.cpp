#include "history/HistoryWindow.h"

#include "core/HistoryList.h"
#include "core/AppState.h"
#include "core/Text.h"
#include "history/ButtonChooser.h"
#include "history/HistoryModel.h"
#include "history/HistoryOps.h"
#include "widgets/Fonts.h"
#include "platform/NestingGuard.h"
#include "widgets/Controls.h"
#include "widgets/Twips.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include <functional>

namespace {

// A plain character typed starts or goes on with a search; keys that move or act
// (arrows, Enter, Esc, the space bar, shortcuts) keep their meaning.
bool typesSearchText(const QKeyEvent* event)
{
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    return plain && !text.isEmpty() && text.at(0).isPrint() && text.at(0) != QLatin1Char(' ');
}

// The list's own press handling runs first, so that the status and the menu
// see the entry under the mouse as selected. A Shift+left press selects that
// entry and edits it; it never reaches the view, so the click that follows
// finds no pressed entry.
class HistoryListView : public QListView
{
public:
    using QListView::QListView;

    std::function<void(Qt::MouseButton button, const QPoint& globalPos)> pressed;
    std::function<void()> shiftLeftPressed;
    std::function<void(const QString& text)> typed;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A character typed on the list starts a search with it.
        if (event->matches(QKeySequence::Find)) {
            typed(QString());
            event->accept();
            return;
        }
        if (typesSearchText(event)) {
            typed(event->text());
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // Japanese typed through an input method arrives as committed text.
        if (!event->commitString().isEmpty()) {
            typed(event->commitString());
            event->accept();
            return;
        }
        QListView::inputMethodEvent(event);
    }

    bool event(QEvent* event) override
    {
        if (isMenuRequest(event)) {
            event->accept();
            const QRect current = visualRect(currentIndex());
            const QPoint at = current.isValid() ? viewport()->mapToGlobal(current.bottomLeft()) : menuPlace(this);
            pressed(Qt::RightButton, at);
            return true;
        }
        return QListView::event(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && HistoryOps::shiftAlone(event->modifiers())) {
            const QModelIndex index = indexAt(event->position().toPoint());
            if (index.isValid()) {
                setCurrentIndex(index);
            }
            event->accept();
            shiftLeftPressed();
            return;
        }
        QListView::mousePressEvent(event);
        pressed(event->button(), event->globalPosition().toPoint());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The second press of a Shift double-click would open a second editor.
        if (event->button() == Qt::LeftButton && HistoryOps::shiftAlone(event->modifiers())) {
            event->accept();
            return;
        }
        // Only a left double-click puts an entry back on the clipboard; the
        // second press of any other button is a press like the first.
        if (event->button() != Qt::LeftButton) {
            QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(),
                              event->globalPosition(), event->button(), event->buttons(), event->modifiers());
            mousePressEvent(&press);
            return;
        }
        QListView::mouseDoubleClickEvent(event);
    }
};

} // namespace

HistoryWindow::HistoryWindow(HistoryList& history, NestingGuard& guard, HistoryOps& ops, QWidget* parent)
    : QDialog(parent)
    , m_history(history)
    , m_guard(guard)
    , m_ops(ops)
{
    setObjectName(QStringLiteral("f_ITIRAN"));
    setWindowTitle(QStringLiteral("履歴一覧"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    Command2 = placedButton(this, QStringLiteral("Command2"), QStringLiteral("編集"), 60, 0, 600, 375);
    Command2->setDefault(true);
    Command3 = placedButton(this, QStringLiteral("Command3"), QStringLiteral("削除"), 660, 0, 600, 375);
    Command3->installEventFilter(this);
    Command1 = placedButton(this, QStringLiteral("Command1"), QStringLiteral("閉じる"), 1260, 0, 600, 375);
    QFont small = Command1->font();
    small.setFamilies(fonts::gothic());
    small.setPointSizeF(8.25);
    Command1->setFont(small);

    auto* view = new HistoryListView(this);
    List1 = view;
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twips::rect(0, ListTop, 1935, 2760));
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per entry, all of one height: the view never measures a text.
    List1->setUniformItemSizes(true);
    List1->setWordWrap(false);
    List1->setTextElideMode(Qt::ElideRight);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    List1->setContextMenuPolicy(Qt::PreventContextMenu);
    m_model = new HistoryModel(m_history, this);
    List1->setModel(m_model);
    List1->setAttribute(Qt::WA_InputMethodEnabled);
    List1->setAccessibleName(QStringLiteral("履歴一覧"));

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] { openSearch(); });

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(twips::rect(60, 3300, 2235, 195));

    buildMenu();

    connect(Command1, &QPushButton::clicked, &m_ops, &HistoryOps::CloseHistory);
    connect(Command2, &QPushButton::clicked, &m_ops, &HistoryOps::HistoryEdit);
    connect(Command3, &QPushButton::clicked, &m_ops, &HistoryOps::HistoryDelete);
    connect(List1, &QListView::doubleClicked, &m_ops, &HistoryOps::HistoryToClipboard);
    view->pressed = [this](Qt::MouseButton b, const QPoint& pos) { listPressed(b, pos); };
    view->typed = [this](const QString& text) { openSearch(text); };
    view->shiftLeftPressed = [this] {
        m_ops.updateStatus();
        m_ops.HistoryEdit();
    };
    connect(&m_ops, &HistoryOps::statusChanged, Label1, &QLabel::setText);
    connect(&m_ops, &HistoryOps::visibilityRequested, this, &HistoryWindow::setShown);

    connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing) {
            return;
        }
        const QModelIndexList rows = List1->selectionModel()->selectedRows();
        m_history.setSelected(rows.isEmpty() ? -1 : m_model->realRow(rows.first().row()));
    });
    connect(&m_history, &HistoryList::selectionChanged, this, &HistoryWindow::keepSelectionShown);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryWindow::keepSelectionShown);

    setMinimumSize(twips::toPx(MinOuterWidth - twips::FrameWidth), twips::toPx(MinOuterHeight - twips::FrameHeight));
    resize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    move(twips::toPx(DesignLeft), twips::toPx(DesignTop));
    // The list has the focus when the window opens, so typing searches at once.
    List1->setFocus();
    showSelection();
}

QLineEdit* HistoryWindow::txt_KENSAKU()
{
    // Built at its first use, not with the window: a line edit with a clear
    // button loads the whole font database, which start-up does not need.
    if (!m_search) {
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("txt_KENSAKU"));
        m_search->setPlaceholderText(QStringLiteral("履歴を検索"));
        m_search->setClearButtonEnabled(true);
        m_search->setAccessibleName(QStringLiteral("履歴を検索"));
        // The clear button shows only an icon.
        for (QToolButton* clear : m_search->findChildren<QToolButton*>()) {
            clear->setAccessibleName(QStringLiteral("検索語を消去"));
        }
        m_search->setGeometry(twips::rect(0, ListTop, 1935, SearchHeight));
        m_search->installEventFilter(this);
        m_search->hide();
        connect(m_search, &QLineEdit::textChanged, this, &HistoryWindow::searchChanged);
    }
    return m_search;
}

void HistoryWindow::buildMenu()
{
    mnuLIST_BOX = new QMenu(this);
    mnuLIST_BOX->setObjectName(QStringLiteral("mnuLIST_BOX"));
    mnuLIST_BOX->setTitle(QStringLiteral("一覧リストのﾒﾆｭｰ"));
    auto item = [this](const char* name, const QString& caption, void (HistoryOps::*op)()) {
        QAction* a = mnuLIST_BOX->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, &m_ops, op);
    };
    auto separator = [this](const char* name) {
        mnuLIST_BOX->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    // "$" is an ordinary character in these captions; "&" marks the access key.
    item("mnuCLOSE", QStringLiteral("閉じる($Q)"), &HistoryOps::CloseHistory);
    separator("mnuBlank2");
    item("mnuDEL", QStringLiteral("削除($D)"), &HistoryOps::HistoryDelete);
    item("mnuALL_Del", QStringLiteral("全て削除(&Z)"), &HistoryOps::HistoryClearAll);
    separator("mnuBlank1");
    item("mnuEDIT", QStringLiteral("編集(&E)"), &HistoryOps::HistoryEdit);
    QAction* toButton = mnuLIST_BOX->addAction(QStringLiteral("ボタンに登録…"));
    toButton->setObjectName(QStringLiteral("mnuTOUROKU"));
    connect(toButton, &QAction::triggered, this, &HistoryWindow::chooseButton);
}

void HistoryWindow::chooseButton()
{
    const int i = m_history.selected();
    if (i < 0 || i >= m_history.count()) {
        return;
    }
    std::array<std::array<QString, 10>, 4> captions;
    for (int set = 1; set <= 4; ++set) {
        for (int b = 1; b <= 10; ++b) {
            captions[size_t(set - 1)][size_t(b - 1)] =
                text::leftChars(m_ops.palette().ButtonText[PaletteState::buttonIndex(b, set)], 8);
        }
    }
    ButtonChooser chooser(captions, m_ops.palette().SetNo, this);
    int result = QDialog::Rejected;
    {
        NestingGuard::Scope scope(m_guard);
        result = chooser.exec();
    }
    if (result == QDialog::Accepted) {
        m_ops.HistoryToButton(chooser.set(), chooser.button());
    }
}

void HistoryWindow::openSearch(const QString& text)
{
    QLineEdit* const field = txt_KENSAKU();
    if (field->isHidden()) {
        field->show();
        List1->move(List1->x(), twips::toPx(ListTop + SearchHeight + 30));
        applyResizeRule();
    }
    field->setFocus();
    if (!text.isEmpty()) {
        field->insert(text);
    }
}

void HistoryWindow::closeSearch()
{
    if (!m_search || m_search->isHidden()) {
        return;
    }
    const bool hadFocus = m_search->hasFocus();
    m_search->hide();
    m_search->clear();
    m_model->endSearch();
    List1->move(List1->x(), twips::toPx(ListTop));
    applyResizeRule();
    if (hadFocus) {
        List1->setFocus();
    }
}

void HistoryWindow::searchChanged()
{
    m_model->setQuery(m_search ? m_search->text() : QString());
}

void HistoryWindow::keepSelectionShown()
{
    // Every command works on the entry the user sees selected: when the
    // search hides the selected entry, the next one shown (else the last
    // one shown) is selected instead.
    HistoryList& list = m_history;
    const int rows = m_model->rowCount();
    if (m_model->searching() && list.selected() >= 0 && m_model->shownRow(list.selected()) < 0) {
        int next = -1;
        for (int r = 0; r < rows; ++r) {
            if (m_model->realRow(r) > list.selected()) {
                next = m_model->realRow(r);
                break;
            }
        }
        if (next < 0 && rows > 0) {
            next = m_model->realRow(rows - 1);
        }
        list.setSelected(next);
        m_ops.updateStatus();
    }
    // Hits shown and none selected (a query with none, then one less
    // character): the first hit, so that Enter never edits a hidden entry.
    if (m_model->searching() && rows > 0 && list.selected() < 0) {
        list.setSelected(m_model->realRow(0));
        m_ops.updateStatus();
    }
    // No entry shown and selected: no command may act on one the user cannot see.
    const bool any = !m_model->searching() || (list.selected() >= 0 && m_model->shownRow(list.selected()) >= 0);
    Command2->setEnabled(any);
    Command3->setEnabled(any);
    for (const char* name : {"mnuDEL", "mnuALL_Del", "mnuEDIT", "mnuTOUROKU"}) {
        if (QAction* a = mnuLIST_BOX->findChild<QAction*>(QString::fromLatin1(name))) {
            a->setEnabled(any || qstrcmp(name, "mnuALL_Del") == 0);
        }
    }
    showSelection();
}

void HistoryWindow::listPressed(Qt::MouseButton button, const QPoint& globalPos)
{
    m_ops.updateStatus();
    if (button != Qt::RightButton) {
        return;
    }
    // Pending events run once before the menu opens.
    QCoreApplication::processEvents();
    NestingGuard::Scope scope(m_guard);
    mnuLIST_BOX->exec(globalPos);
}

void HistoryWindow::showSelection()
{
    m_syncing = true;
    const int i = m_history.selected();
    QItemSelectionModel* selection = List1->selectionModel();
    if (i < 0) {
        selection->clearSelection();
    } else {
        const int row = m_model->shownRow(i);
        if (row < 0) {
            selection->clearSelection();
        } else {
            const QModelIndex index = m_model->index(row);
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            List1->scrollTo(index);
        }
    }
    m_syncing = false;
}

void HistoryWindow::setShown(bool shown)
{
    if (!shown) {
        hide();
        return;
    }
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
    // The arrow keys move through the entries at once, Enter edits, Esc closes.
    List1->setFocus(Qt::ActiveWindowFocusReason);
}

void HistoryWindow::reject()
{
    m_ops.CloseHistory();
}

void HistoryWindow::closeEvent(QCloseEvent* event)
{
    // The close box only hides: the list is the program's history.
    event->ignore();
    m_ops.CloseHistory();
}

void HistoryWindow::keyPressEvent(QKeyEvent* event)
{
    // A character typed while a button has the focus searches too.
    if (typesSearchText(event)) {
        openSearch(event->text());
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HistoryWindow::hideEvent(QHideEvent* event)
{
    // A search lasts while the window shows: hidden, it gives its memory back.
    // Minimizing is the system's hide and keeps it.
    if (!event->spontaneous()) {
        closeSearch();
    }
    QDialog::hideEvent(event);
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            // Esc clears the search; only an Esc on the list closes the window.
            closeSearch();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QCoreApplication::sendEvent(List1, event);
            return true;
        default:
            break;
        }
    }
    if (watched == Command3 &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && HistoryOps::shiftAlone(mouse->modifiers())) {
            // The button never goes down, so the release that follows is no
            // click: a Cancel must not delete an entry after all.
            m_ops.HistoryClearAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void HistoryWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    Q_EMIT moved();
}

void HistoryWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    applyResizeRule();
}

void HistoryWindow::applyResizeRule()
{
    // The target's rule works on the outer size; ours adds its frame to the
    // client size, so the client layout is the designed one whatever our frame.
    const int clientWidth = twips::fromPx(width());
    const int clientHeight = twips::fromPx(height());
    const int outerWidth = clientWidth + twips::FrameWidth;
    const int outerHeight = clientHeight + twips::FrameHeight;
    const int labelHeight = twips::fromPx(Label1->height());
    const int listTop = twips::fromPx(List1->y());
    int listWidth = qMin(outerWidth - 110, clientWidth);
    // The target's list box dropped its partial last line, which kept the
    // label inside the window; we keep it inside by the same bound.
    // An open search field pushes the list down by its own height.
    const int searchShift = listTop - ListTop;
    int listHeight =
        qMin(outerHeight - 800 - labelHeight - searchShift, clientHeight - listTop - 30 - labelHeight);
    if (listWidth <= 0 || listHeight <= 0) {
        return;
    }
    List1->resize(twips::toPx(listWidth), twips::toPx(listHeight));
    Label1->move(Label1->x(), List1->y() + List1->height() + twips::toPx(30));
}
