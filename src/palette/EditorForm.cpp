#include "palette/EditorForm.h"

#include "core/AppState.h"
#include "palette/EditorLogic.h"
#include "widgets/Controls.h"
#include "widgets/Fonts.h"
#include "widgets/Twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace {

// The editor's own frame on the target (its minimum outer size 7320 x 1980
// is the designed client area plus this frame). The rules below are written
// for outer sizes; subtracting it keeps the designed client layout.
constexpr int FrameWidth = 120;
constexpr int FrameHeight = 405;

} // namespace

EditorForm::EditorForm(PaletteState& state, Clock& clock, FileDialogs& dialogs, Ask& ask, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_clock(clock)
    , m_dialogs(dialogs)
    , m_ask(ask)
{
    setObjectName(QStringLiteral("EDIT_form"));
    setWindowTitle(QStringLiteral("内容変更"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    setSizeGripEnabled(false);

    Label1 = new QLabel(QStringLiteral("登録内容を変更します。　変更が終わったらOＫを押してね。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::rect(240, 120, 4575, 255));

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("登録内容"));
    Text1->setGeometry(twips::rect(120, 420, 5415, 1035));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons, as in any form's text box.
    Text1->setTabChangesFocus(true);
    QFont mono = font();
    mono.setFamilies(fonts::fixedGothic());
    mono.setPointSizeF(9);
    Text1->setFont(mono);

    // Enter belongs to the text box and Esc does nothing: no default button.
    b_OK = placedButton(this, QStringLiteral("b_OK"), QStringLiteral("O　K"), 5760, 120, 1335, 375);
    b_ESC = placedButton(this, QStringLiteral("b_ESC"), QStringLiteral("やめた！"), 5760, 540, 1335, 375);
    b_Chg_NameSAVE =
        placedButton(this, QStringLiteral("b_Chg_NameSAVE"), QStringLiteral("別名で保存 >>"), 5760, 1140, 1335, 315);
    setTabOrder(Text1, b_OK);
    setTabOrder(b_OK, b_ESC);
    setTabOrder(b_ESC, b_Chg_NameSAVE);

    connect(b_OK, &QPushButton::clicked, this, &EditorForm::ok);
    connect(b_ESC, &QPushButton::clicked, this, &EditorForm::cancel);
    connect(b_Chg_NameSAVE, &QPushButton::clicked, this,
            [this] { editor::exportText(m_clock, m_dialogs, m_ask, this, text()); });

    setMinimumSize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    resize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    move(twips::toPx(DesignLeft), twips::toPx(DesignTop));
    layOut();
    Text1->setFocus();
    // Each text whole, whatever Japanese font the desktop has.
    fitTexts(this);
}

void EditorForm::setText(const QString& text)
{
    m_original = text;
    Text1->setPlainText(text);
    m_shownRaw = Text1->document()->toRawText();
}

QString EditorForm::text() const
{
    // The raw text keeps no-break spaces that toPlainText() would turn into spaces.
    const QString raw = Text1->document()->toRawText();
    if (raw == m_shownRaw) {
        // Untouched: give back exactly what came in, line ends included.
        return m_original;
    }
    return editor::joinLines(raw, m_original);
}

void EditorForm::ok()
{
    m_state.EditOK = true;
    b_OK->setFocus();
    done(Accepted);
}

void EditorForm::cancel()
{
    Text1->setFocus();
    m_state.EditOK = false;
    done(Rejected);
}

void EditorForm::reject()
{
}

void EditorForm::mousePressEvent(QMouseEvent* event)
{
    // Only the background itself: a right press on Label1 or in the text box does not cancel.
    if (event->button() == Qt::RightButton && !childAt(event->position().toPoint())) {
        cancel();
        return;
    }
    QDialog::mousePressEvent(event);
}

void EditorForm::closeEvent(QCloseEvent* event)
{
    m_closedByBox = true;
    m_state.EditOK = false;
    event->accept();
    QDialog::done(Rejected);
}

void EditorForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void EditorForm::layOut()
{
    // Outer width and height as the target measures them.
    const int w = twips::fromPx(width()) + FrameWidth;
    const int h = twips::fromPx(height()) + FrameHeight;
    if (w < ClientWidth + FrameWidth || h < ClientHeight + FrameHeight) {
        return;
    }
    Text1->resize(twips::toPx(w - 1965), twips::toPx(h - 900));
    const int left = twips::toPx(w - 1600);
    for (QPushButton* b : {b_OK, b_ESC, b_Chg_NameSAVE}) {
        b->move(left, b->y());
    }
}
