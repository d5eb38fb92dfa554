/*
 * Edits a copy of the options in widgets: load() fills them, edited() reads them back, and
 * accept() passes the result to the apply callback. The login box stands apart from ExtraSettings:
 * it is read from m_autostart and written back through applyLoginStart(), after apply has agreed.
 * sharingInUse() and load() may come in either order, since both bring the sharing note up to
 * date.
 */
#include "settings/ExtraSettingsDialog.h"

#include "widgets/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

ExtraSettingsDialog::ExtraSettingsDialog(Apply apply, QWidget* parent)
    : QDialog(parent)
    , m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("f_KAKUCHO"));
    setWindowTitle(QStringLiteral("拡張設定"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* intro = new QLabel(QStringLiteral("キーボードから呼び出すための設定です。"), this);
    intro->setObjectName(QStringLiteral("Label1"));

    HotKey_EDIT = new QKeySequenceEdit(this);
    HotKey_EDIT->setObjectName(QStringLiteral("HotKey_EDIT"));
    HotKey_EDIT->setAccessibleName(QStringLiteral("呼び出しキー"));
    // The field a reader stops at is the line edit inside.
    if (auto* field = HotKey_EDIT->findChild<QLineEdit*>()) {
        field->setAccessibleName(QStringLiteral("呼び出しキー"));
    }
    // One key combination: a second one typed replaces the first.
    connect(HotKey_EDIT, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& key) {
        // Ctrl+A followed by Ctrl+B gives a count of 2, and key[1], Ctrl+B, is kept. Setting it
        // emits the signal again, now with a count of 1, so the handler does not go round a third
        // time.
        if (key.count() > 1) {
            HotKey_EDIT->setKeySequence(QKeySequence(key[key.count() - 1]));
        }
    });
    b_NO_HOTKEY = new QPushButton(QStringLiteral("なし"), this);
    b_NO_HOTKEY->setObjectName(QStringLiteral("b_NO_HOTKEY"));
    // Push buttons in a dialog are auto-default: with the focus here, Enter would clear the key
    // instead of confirming the dialog.
    b_NO_HOTKEY->setAutoDefault(false);
    connect(b_NO_HOTKEY, &QPushButton::clicked, HotKey_EDIT, &QKeySequenceEdit::clear);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(HotKey_EDIT, 1);
    keyRow->addWidget(b_NO_HOTKEY);

    l_HOTKEY_NOTE = new QLabel(this);
    l_HOTKEY_NOTE->setObjectName(QStringLiteral("l_HOTKEY_NOTE"));
    l_HOTKEY_NOTE->setWordWrap(true);
    l_HOTKEY_NOTE->setTextFormat(Qt::PlainText);

    PasteBack_CHK = new QCheckBox(QStringLiteral("ホットキーで選んだ内容を、元のウインドウに貼り付ける"), this);
    PasteBack_CHK->setObjectName(QStringLiteral("PasteBack_CHK"));
    PasteKey_CMB = new QComboBox(this);
    PasteKey_CMB->setObjectName(QStringLiteral("PasteKey_CMB"));
    PasteKey_CMB->setAccessibleName(QStringLiteral("貼り付けのキー"));
    // Each row carries its enum value as data. load() and edited() go by that value, so rows can
    // be reordered without changing what is stored.
    PasteKey_CMB->addItem(QStringLiteral("自動（端末はShift+Insert、ほかはCtrl+V）"), int(ExtraSettings::PasteKey::Auto));
    PasteKey_CMB->addItem(QStringLiteral("Ctrl+V"), int(ExtraSettings::PasteKey::CtrlV));
    PasteKey_CMB->addItem(QStringLiteral("Shift+Insert"), int(ExtraSettings::PasteKey::ShiftInsert));
    connect(PasteBack_CHK, &QCheckBox::toggled, PasteKey_CMB, &QWidget::setEnabled);
    l_PASTE_NOTE = new QLabel(this);
    l_PASTE_NOTE->setObjectName(QStringLiteral("l_PASTE_NOTE"));
    l_PASTE_NOTE->setWordWrap(true);
    l_PASTE_NOTE->setTextFormat(Qt::PlainText);

    LoginStart_CHK = new QCheckBox(QStringLiteral("ログイン時に起動"), this);
    LoginStart_CHK->setObjectName(QStringLiteral("LoginStart_CHK"));

    Shared_CHK = new QCheckBox(QStringLiteral("このフォルダをほかのマシンと共有する（履歴はマシンごとに分ける）"), this);
    Shared_CHK->setObjectName(QStringLiteral("Shared_CHK"));
    SharedHistory_CHK = new QCheckBox(QStringLiteral("履歴もほかのマシンと共有する（各マシンで増えた分を合わせる）"), this);
    SharedHistory_CHK->setObjectName(QStringLiteral("SharedHistory_CHK"));
    l_SHARED_NOTE = new QLabel(QStringLiteral("共有の設定は、次に起動したときから有効になります。"), this);
    l_SHARED_NOTE->setObjectName(QStringLiteral("l_SHARED_NOTE"));
    l_SHARED_NOTE->setWordWrap(true);
    l_SHARED_NOTE->setTextFormat(Qt::PlainText);
    l_SHARED_NOTE->setVisible(false);
    connect(Shared_CHK, &QCheckBox::toggled, this, &ExtraSettingsDialog::showSharedNote);
    connect(SharedHistory_CHK, &QCheckBox::toggled, this, &ExtraSettingsDialog::showSharedNote);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("呼び出しキー："), keyRow);
    form->addRow(QString(), l_HOTKEY_NOTE);
    form->addRow(PasteBack_CHK);
    form->addRow(QStringLiteral("貼り付けのキー："), PasteKey_CMB);
    form->addRow(QString(), l_PASTE_NOTE);

    const OkCancelRow buttons = okCancelRow(this);
    b_OK = buttons.ok;
    b_CANCEL = buttons.cancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    // Apart from the keyboard's options: it is about the session, not the key.
    layout->addSpacing(6);
    layout->addWidget(LoginStart_CHK);
    layout->addWidget(Shared_CHK);
    layout->addWidget(SharedHistory_CHK);
    layout->addWidget(l_SHARED_NOTE);
    layout->addLayout(buttons.row);
    setMinimumWidth(420);
}

void ExtraSettingsDialog::load(const ExtraSettings& settings, bool canGrab, bool canType)
{
    // The portable form does not depend on the language or platform; edited() must write the same
    // form for the key to survive a round trip.
    HotKey_EDIT->setKeySequence(QKeySequence::fromString(settings.hotKey, QKeySequence::PortableText));
    PasteBack_CHK->setChecked(settings.pasteBack);
    // findData gives -1 for a value that has no row. qMax turns that into row 0, the automatic
    // choice, so the combo box never ends up without a selection.
    PasteKey_CMB->setCurrentIndex(qMax(0, PasteKey_CMB->findData(int(settings.pasteKey))));
    // toggled fires only on a change. In a new dialog the box is already unchecked, so loading
    // pasteBack = false emits nothing and the combo box would stay enabled without this line.
    PasteKey_CMB->setEnabled(settings.pasteBack);
    l_HOTKEY_NOTE->setText(canGrab ? QStringLiteral("どのウインドウにいても、このキーでメインウインドウがマウスの位置に開きます。")
                                   : QStringLiteral("この環境ではキーを登録できません。デスクトップのショートカット設定で"
                                                    "「nurevo --popup」を割り当ててください。"));
    l_PASTE_NOTE->setText(canType ? QString()
                                  : QStringLiteral("この環境では他のプログラムに入力できないため、"
                                                   "選んだ内容はクリップボードに入るだけです。"));
    l_PASTE_NOTE->setVisible(!canType);
    LoginStart_CHK->setChecked(m_autostart.isOn());
    Shared_CHK->setChecked(settings.sharedFolder);
    SharedHistory_CHK->setChecked(settings.sharedHistory);
    // The setChecked calls above may have run this with only one box filled in, or not at all when
    // neither box changed. Both boxes are final here.
    showSharedNote();
    // The key field records every key, Esc too: it takes them only when clicked.
    b_OK->setFocus();
}

// Starts from a default ExtraSettings, so an option without a widget here comes back with its
// default, not with the value given to load(). The login box is left out because accept() handles
// it separately.
ExtraSettings ExtraSettingsDialog::edited() const
{
    ExtraSettings s;
    s.hotKey = HotKey_EDIT->keySequence().toString(QKeySequence::PortableText);
    s.pasteBack = PasteBack_CHK->isChecked();
    s.pasteKey = ExtraSettings::PasteKey(PasteKey_CMB->currentData().toInt());
    s.sharedFolder = Shared_CHK->isChecked();
    s.sharedHistory = SharedHistory_CHK->isChecked();
    return s;
}

// Until this is called both values are false, so a ticked sharing box counts as a change and shows
// the note.
void ExtraSettingsDialog::sharingInUse(bool folder, bool history)
{
    m_sharedFolder = folder;
    m_sharedHistory = history;
    showSharedNote();
}

// Compares with the running choice, not with the loaded settings. If the run shares the folder but
// not the history, ticking the history box shows the note and unticking it hides the note again.
void ExtraSettingsDialog::showSharedNote()
{
    // The history file is chosen once per run: a changed box acts only after a restart.
    l_SHARED_NOTE->setVisible(Shared_CHK->isChecked() != m_sharedFolder
                              || SharedHistory_CHK->isChecked() != m_sharedHistory);
}

void ExtraSettingsDialog::accept()
{
    // The order matters: when apply refuses, the login entry is not touched. When apply agrees but
    // the login entry fails, the options are already in use and the dialog stays open, so apply
    // must stand being called again on the next OK. A missing callback counts as agreement.
    if ((!m_apply || m_apply(edited())) && applyLoginStart()) {
        QDialog::accept();
    }
}

// Returns true when the login entry matches the box, false after telling the user why it could not
// be changed. The false keeps the dialog open through accept().
bool ExtraSettingsDialog::applyLoginStart()
{
    const bool on = LoginStart_CHK->isChecked();
    QString error;
    // An entry that already has the wanted state is not written again, so a failing write cannot
    // block OK when the box was left alone.
    if (on == m_autostart.isOn() || m_autostart.setOn(on, &error)) {
        return true;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Nurevo"),
                    QStringLiteral("ログイン時に起動の設定を変更できませんでした。\r\n\r\n")
                        + QDir::toNativeSeparators(m_autostart.path()) + QStringLiteral("\r\n") + error,
                    QMessageBox::Ok, this);
    // The path and the error text are shown literally; automatic detection could take a "<" in
    // them for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}
