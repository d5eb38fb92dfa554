/*
 * Builds the alarm settings dialog and keeps its controls and the shared alarm rows in step in
 * both directions. The connected lambdas write an edit to m_rows at once, and showModel copies the
 * rows back while m_loading mutes those lambdas. OpenAlarmSettings prepares row 0, starts the
 * label's timer and blocks in exec. OK, Esc and the close box all go through ApplyAlarmSettings,
 * which ends that loop only when the rows pass validation; the alarm check follows.
 */
#include "alarm/AlarmDialog.h"

#include "alarm/AlarmSettings.h"
#include "core/AlarmRows.h"
#include "core/AppState.h"
#include "core/Services.h"
#include "widgets/Controls.h"
#include "platform/Clock.h"
#include "widgets/Fonts.h"
#include "widgets/FocusReturn.h"
#include "platform/NestingGuard.h"
#include "widgets/Twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

// Tops of rows 1 to 5, 420 apart. Row 0 has its own layout in the constructor, so entry 0 is never
// read and only keeps the index equal to the row number.
constexpr int RowTop[] = {0, 1860, 2280, 2700, 3120, 3540};

QLabel* label(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* lab = new QLabel(caption, parent);
    lab->setObjectName(name);
    lab->setTextFormat(Qt::PlainText);
    lab->setGeometry(twips::rect(l, t, w, h));
    return lab;
}

QFont timeBoxFont()
{
    QFont font;
    font.setFamilies(fonts::gothic());
    font.setPointSizeF(11.25);
    return font;
}

// The keys a time box takes: digits, backspace, and the keys that move the
// focus or work the dialog's buttons.
bool keyAllowed(const QKeyEvent* key)
{
    // These keys can carry a control character as their text, which the digit test below would
    // refuse, so they are let through by key code first, with or without modifiers.
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    default:
        break;
    }
    const QString text = key->text();
    if (text.isEmpty()) {
        // Arrows, Home, End and the like type nothing.
        return !(key->modifiers() & Qt::ControlModifier);
    }
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
    }
    // Compared with the ASCII digits on purpose: QChar::isDigit would also accept full-width ones.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace

// The services are held by reference and must outlive the dialog. The controls are built and
// connected first, and showModel fills them at the end with the lambdas muted, so building the
// dialog does not mark the rows as changed.
AlarmDialog::AlarmDialog(AlarmState& state, AlarmRows& rows, Clock& clock, NestingGuard& guard, FileDialogs& dialogs,
                         Ask& ask, AlarmCheckService& check, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_rows(rows)
    , m_clock(clock)
    , m_guard(guard)
    , m_dialogs(dialogs)
    , m_ask(ask)
    , m_check(check)
{
    setObjectName(QStringLiteral("al_Form"));
    setWindowTitle(QStringLiteral("アラームのセット"));
    // A fixed dialog without minimize or maximize box; as a dialog of the main
    // window it stays out of the taskbar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    move(twips::toPx(Left), twips::toPx(Top));
    setSizeGripEnabled(false);

    Label1 = label(this, QStringLiteral("Label1"),
                   QStringLiteral("時計のアラームをセットします。２４時間時計で入力してください。"
                                  "チェックの付けた項目のアラームが有効になります。"),
                   180, 180, 3135, 795);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    for (int i = 0; i < 6; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        box->setGeometry(i == 0 ? twips::rect(360, 1260, 255, 255) : twips::rect(660, RowTop[i] + 60, 255, 255));
        // toggled also fires when showModel calls setChecked; without the m_loading test, showing
        // the rows would count as a user's edit.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (!m_loading) {
                m_rows.Check1[i] = on ? 1 : 0;
                m_rows.markChanged();
            }
        });
        Check1[i] = box;
    }
    // Up to the minutes box, so that "から" is not cut in fonts wider than
    // the designed one.
    Label4 = label(this, QStringLiteral("Label4"), QString(), 720, 1320, 1980 - 720, 195);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    // Enter in the box must not add what was typed to the list.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setGeometry(twips::rect(1980, 1260, 615, 300));
    // This signal covers both typing and a choice from the list, so one connection keeps the row
    // up to date.
    connect(Combo1, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!m_loading) {
            m_rows.Combo1 = t;
            m_rows.markChanged();
        }
    });
    Label5 = label(this, QStringLiteral("Label5"), QStringLiteral("分後"), 2700, 1320, 555, 195);

    // The boxes and check boxes show no words of their own: each is named by its row.
    Check1[0]->setAccessibleName(QStringLiteral("分後のアラーム 有効"));
    Combo1->setAccessibleName(QStringLiteral("分後"));
    Combo1->lineEdit()->setAccessibleName(QStringLiteral("分後"));
    Label5->setBuddy(Combo1);
    for (int i = 1; i < 6; ++i) {
        // The name is more than a label here: timeBox reads the column and the row number out of
        // it.
        Text1[i] = timeBox(QStringLiteral("Text1(%1)").arg(i), 1260, RowTop[i]);
        QLabel* hour =
            label(this, QStringLiteral("LabelHour(%1)").arg(i), QStringLiteral("時"), 1680, RowTop[i] + 120, 315, 195);
        Text2[i] = timeBox(QStringLiteral("Text2(%1)").arg(i), 2040, RowTop[i]);
        QLabel* minute =
            label(this, QStringLiteral("LabelMinute(%1)").arg(i), QStringLiteral("分"), 2460, RowTop[i] + 120, 255, 195);
        hour->setBuddy(Text1[i]);
        minute->setBuddy(Text2[i]);
        Check1[i]->setAccessibleName(QStringLiteral("アラーム %1 有効").arg(i));
        Text1[i]->setAccessibleName(QStringLiteral("アラーム %1 時").arg(i));
        Text2[i]->setAccessibleName(QStringLiteral("アラーム %1 分").arg(i));
    }
    // Row 0's boxes hold the computed time and are never shown.
    Text1[0] = timeBox(QStringLiteral("Text1(0)"), 240, 5400);
    Text2[0] = timeBox(QStringLiteral("Text2(0)"), 1020, 5400);
    // A child left unhidden would appear with the dialog, and Text2(0) would overlap the OK
    // button: it starts at 1020, 5400 and is 375 wide, while OK spans 1080 to 2415 across and 5100
    // to 5535 down.
    Text1[0]->hide();
    Text2[0]->hide();

    Frame1 = new QGroupBox(QStringLiteral("アラームのフルパス名"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips::rect(300, 4080, 2835, 675));
    wav_NAME = new QLineEdit(Frame1);
    wav_NAME->setObjectName(QStringLiteral("wav_NAME"));
    wav_NAME->setGeometry(twips::rect(180, 240, 2115, 330));
    connect(wav_NAME, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_loading) {
            m_rows.wav_NAME = t;
            m_rows.markChanged();
        }
    });
    Wav_OPEN = new QPushButton(QStringLiteral("…"), Frame1);
    Wav_OPEN->setObjectName(QStringLiteral("Wav_OPEN"));
    Wav_OPEN->setGeometry(twips::rect(2340, 240, 375, 330));
    // An auto-default button takes over Enter while it has the focus; switched off, Enter stays
    // with OK.
    Wav_OPEN->setAutoDefault(false);
    Wav_OPEN->setAccessibleName(QStringLiteral("参照"));
    wav_NAME->setAccessibleName(QStringLiteral("アラームのフルパス名"));
    connect(Wav_OPEN, &QPushButton::clicked, this, [this] {
        // The chooser changes only the model, so showModel has to bring a new path into the box.
        // After a cancel the texts are equal and nothing is set.
        AlarmSettings::ChooseWave(m_rows, m_dialogs, this);
        showModel();
    });

    Command1 = new QPushButton(QStringLiteral("Ｏ　Ｋ"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips::rect(1080, 5100, 1335, 435));
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &AlarmDialog::ApplyAlarmSettings);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // The label shows whole minutes, so a tick every 20 seconds keeps it at most about that far
    // behind the clock. The timer runs only from opening until a valid close.
    Timer2->setInterval(20000);
    connect(Timer2, &QTimer::timeout, this, &AlarmDialog::updateLabel4);

    // The chain follows the layout: row 0, then check box, hour and minute of each row, then the
    // path, its button and OK. `previous` carries the last widget from one row to the next.
    setTabOrder(Check1[0], Combo1);
    QWidget* previous = Combo1;
    for (int i = 1; i < 6; ++i) {
        for (QWidget* w : {static_cast<QWidget*>(Check1[i]), static_cast<QWidget*>(Text1[i]),
                           static_cast<QWidget*>(Text2[i])}) {
            setTabOrder(previous, w);
            previous = w;
        }
    }
    setTabOrder(previous, wav_NAME);
    setTabOrder(wav_NAME, Wav_OPEN);
    setTabOrder(Wav_OPEN, Command1);

    showModel();
    // Each text whole, whatever Japanese font the desktop has.
    fitTexts(this);
}

// Makes one hour or minute box, owned by the dialog and wired to its field in the rows. The name
// must have the form "Text1(3)" or "Text2(3)" with a one-digit row, because the target field is
// derived from it.
QLineEdit* AlarmDialog::timeBox(const QString& name, int left, int top)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    box->setGeometry(twips::rect(left, top, 375, 330));
    box->setAlignment(Qt::AlignCenter);
    box->setMaxLength(2);
    box->setFont(timeBoxFont());
    // Pasted text obeys the same rule as typed keys; no input method composes
    // full-width digits into the box.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), box));
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    box->installEventFilter(this);
    // For "Text1(3)" the prefix selects the hour column, and the character at index 6, just after
    // the parenthesis, gives row 3.
    const bool hour = name.startsWith(QLatin1String("Text1"));
    const int row = name.mid(6, 1).toInt();
    connect(box, &QLineEdit::textChanged, this, [this, hour, row](const QString& t) {
        if (!m_loading) {
            (hour ? m_rows.Text1 : m_rows.Text2)[row] = t;
            m_rows.markChanged();
        }
    });
    return box;
}

// Watches the time boxes for three things: refused keys are swallowed, shortcuts are turned into
// plain key presses, and a box that gains the focus gets its text selected.
bool AlarmDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::KeyPress && !keyAllowed(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (box && event->type() == QEvent::ShortcutOverride) {
        // Ctrl+V and the like would otherwise reach the box as editing shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!keyAllowed(key)) {
            // An accepted override makes Qt deliver the key as an ordinary key press instead of a
            // shortcut, and the test above then swallows that press.
            event->accept();
            return true;
        }
    }
    if (box && event->type() == QEvent::FocusIn) {
        // After the click that gave the focus has placed the cursor.
        QTimer::singleShot(0, box, [box] {
            // The focus may have moved on before this runs. Selecting everything lets the next
            // digit replace the old value; a box already holding two digits would otherwise take
            // no more.
            if (box->hasFocus()) {
                box->selectAll();
            }
        });
    }
    return QDialog::eventFilter(watched, event);
}

void AlarmDialog::showModel()
{
    const AlarmRows& rows = m_rows;
    // From here to the reset below the change signals still fire, but their lambdas write nothing
    // back to the rows.
    m_loading = true;
    for (int i = 0; i < 6; ++i) {
        Check1[i]->setChecked(rows.Check1[i] != 0);
        // Set only when different: setText moves the cursor and drops the selection, and showModel
        // can run while the user is typing, since the alarm clock's rowsChanged is connected to
        // it.
        if (Text1[i]->text() != rows.Text1[i]) {
            Text1[i]->setText(rows.Text1[i]);
        }
        if (Text2[i]->text() != rows.Text2[i]) {
            Text2[i]->setText(rows.Text2[i]);
        }
    }
    if (Combo1->currentText() != rows.Combo1) {
        Combo1->setEditText(rows.Combo1);
    }
    if (wav_NAME->text() != rows.wav_NAME) {
        wav_NAME->setText(rows.wav_NAME);
    }
    m_loading = false;
}

void AlarmDialog::fillMinutesList()
{
    const QStringList wanted = AlarmSettings::minutesList();
    QStringList held;
    for (int i = 0; i < Combo1->count(); ++i) {
        held << Combo1->itemText(i);
    }
    // Rebuilding an editable combo box also changes its edit text, so the list is left alone when
    // it already matches.
    if (held != wanted) {
        Combo1->clear();
        Combo1->addItems(wanted);
    }
}

void AlarmDialog::updateLabel4()
{
    Label4->setText(AlarmSettings::label4Text(m_clock.now()));
}

void AlarmDialog::OpenAlarmSettings()
{
    // Must come before the preset: refilling the list changes the edit text, which the lambda
    // stores in m_rows.Combo1, and the next line then overwrites it with 3.
    fillMinutesList();
    m_rows.Combo1 = QStringLiteral("3");
    // A pending minutes-ahead alarm is dropped unless the user checks it again.
    m_rows.Check1[0] = 0;
    m_rows.markChanged();
    showModel();
    // Entry 0 is "3", the preset above, so the list's current entry agrees with the text.
    Combo1->setCurrentIndex(0);
    Timer2->start();
    // The timer's first tick comes 20 seconds later, so the label is set once by hand.
    updateLabel4();
    {
        FocusReturn focusBack;
        NestingGuard::Scope scope(m_guard);
        // Blocks until the rows are accepted. The braces release the nesting scope and then the
        // focus helper before the check below, which may itself wait for an answer.
        exec();
    }
    m_check.CheckAlarm();
}

void AlarmDialog::ApplyAlarmSettings()
{
    const bool ok = AlarmSettings::ApplyAlarmSettings(m_state, m_rows, m_clock, m_ask);
    // Row 0's hidden boxes received the computed time.
    showModel();
    // On a failure the dialog stays open and Timer2 keeps the label current while the user
    // corrects the row.
    if (ok) {
        Timer2->stop();
        QDialog::accept();
    }
}

void AlarmDialog::reject()
{
    // Esc closes as the close box does: only with valid rows.
    ApplyAlarmSettings();
}

void AlarmDialog::closeEvent(QCloseEvent* event)
{
    // The dialog is never destroyed; a valid close hides it as OK does.
    event->ignore();
    // A close request can also reach a hidden dialog; applying the rows then could raise an error
    // message with no dialog behind it.
    if (isVisible()) {
        ApplyAlarmSettings();
    }
}
