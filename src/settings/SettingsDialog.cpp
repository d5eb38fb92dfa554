#include "settings/SettingsDialog.h"

#include "core/Text.h"
#include "widgets/Controls.h"
#include "widgets/FocusReturn.h"
#include "platform/NestingGuard.h"
#include "widgets/Twips.h"
#include "settings/SettingsLogic.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

namespace {

constexpr int MaxTyped = 2;

// At most two characters reach the box by typing or pasting; a longer paste
// keeps what fits, as a length-limited box does. A longer text the settings
// file put there is shown whole (setText is not validated) and may only shrink.
class LengthLimit : public QValidator
{
public:
    LengthLimit(const QString& current, QObject* parent)
        : QValidator(parent)
        , m_current(current)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const qsizetype allowed = std::max<qsizetype>(MaxTyped, m_current.size());
        const qsizetype excess = input.size() - allowed;
        if (excess > 0 && excess < pos) {
            // Drop the end of what was just inserted before the cursor.
            qsizetype cut = excess;
            // Never leave half of a surrogate pair behind.
            if (input.at(pos - cut).isLowSurrogate() && pos - cut > 0) {
                ++cut;
            }
            input.remove(pos - cut, cut);
            pos -= int(cut);
        }
        return input.size() > allowed ? Invalid : Acceptable;
    }

private:
    const QString& m_current;
};

} // namespace

SettingsDialog::SettingsDialog(Settings& settings, HistoryState& state, HistoryList& history, NestingGuard& guard,
                               Ask& ask, MainHeightService& mainHeight, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_state(state)
    , m_history(history)
    , m_guard(guard)
    , m_ask(ask)
    , m_mainHeight(mainHeight)
{
    setObjectName(QStringLiteral("f_SETTEI"));
    setWindowTitle(QStringLiteral("Nurevoの設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(QIcon(QStringLiteral(":/nurevo.svg")));
    setFixedSize(twips::toPx(ClientWidth), twips::toPx(ClientHeight));
    move(twips::toPx(1020), twips::toPx(1530));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twips::rect(420, 300, 4575, 735));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setText(QStringLiteral("設定可能な項目を表示しています。") + QStringLiteral("\r\n")
                    + QStringLiteral("「設定の更新」ボタンにより反映されます。") + QStringLiteral("\r\n"));

    W_temae_CHK = checkBox("W_temae_CHK", QStringLiteral("メインウインドウを常に手前に表示"), 1260, 4395, 375,
                           &Settings::W_temae_CHK);
    NO_Scr_Save_CHK = checkBox("NO_Scr_Save_CHK", QStringLiteral("終了時に、ウインドウの表示位置を記録しない"), 1800,
                               4035, 375, &Settings::NO_Scr_Save_CHK);
    Right_CHK = checkBox("Right_CHK", QStringLiteral("ボタン上で右ｸﾘｯｸ時→登録内容をクリップボードへ"), 2340, 4335,
                         315, &Settings::Right_CHK);
    NoHideRIREKI_CHK = checkBox("NoHideRIREKI_CHK", QStringLiteral("ﾒｲﾝﾌｫｰﾑを閉じても履歴一覧は閉じない"), 2820,
                                4155, 315, &Settings::NoHideRIREKI_CHK);
    icon_MESS_CHK = checkBox("icon_MESS_CHK", QStringLiteral("常駐ｱｲｺﾝのﾒｯｾｰｼﾞに現ｸﾘｯﾌﾟ内容表示の反映をしない"), 3300,
                             4695, 315, &Settings::icon_MESS_CHK);

    Frame1 = new QGroupBox(QStringLiteral("ボタンの内容表示"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips::rect(360, 3900, 4035, 1095));
    Option1 = new QRadioButton(QStringLiteral("使用しない"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twips::rect(360, 300, 2655, 180));
    Option2 = new QRadioButton(QStringLiteral("常に表示する"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips::rect(360, 600, 2955, 195));
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading) {
            m_settings.Option1 = on;
            m_settings.markChanged();
        }
    });

    Label2 = new QLabel(QStringLiteral("クリップボード履歴の保存回数　："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twips::rect(360, 5280, 2595, 255));

    rireki_MAX = new QLineEdit(this);
    rireki_MAX->setObjectName(QStringLiteral("rireki_MAX"));
    rireki_MAX->setGeometry(twips::rect(3000, 5220, 375, 285));
    // Digits only: an input method would bring full-width digits and letters.
    rireki_MAX->setAttribute(Qt::WA_InputMethodEnabled, false);
    rireki_MAX->setInputMethodHints(Qt::ImhDigitsOnly);
    rireki_MAX->setValidator(new LengthLimit(m_settings.rireki_MAX, rireki_MAX));
    rireki_MAX->installEventFilter(this);
    connect(rireki_MAX, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading) {
            m_settings.rireki_MAX = text;
            m_settings.markChanged();
        }
    });

    Label2->setBuddy(rireki_MAX);
    rireki_MAX->setAccessibleName(QStringLiteral("クリップボード履歴の保存回数"));
    rireki_MAX->setAccessibleDescription(QStringLiteral("回　（５～９９まで）"));
    Label3 = new QLabel(QStringLiteral("回　（５～９９まで）"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(twips::rect(3420, 5280, 1635, 195));

    b_OK = new QPushButton(QStringLiteral("設定の更新"), this);
    b_OK->setObjectName(QStringLiteral("b_OK"));
    b_OK->setGeometry(twips::rect(2040, 6000, 1515, 495));
    // Not a default button: Enter in the limit box confirms nothing.
    b_OK->setAutoDefault(false);
    connect(b_OK, &QPushButton::clicked, this, &SettingsDialog::confirm);

    showModel();
    // Each text whole, whatever Japanese font the desktop has.
    fitTexts(this);
}

QCheckBox* SettingsDialog::checkBox(const char* name, const QString& caption, int top, int width, int height,
                                    int Settings::*field)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(twips::rect(540, top, width, height));
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        if (!m_loading) {
            m_settings.*field = on ? 1 : 0;
            m_settings.markChanged();
        }
    });
    m_checks.emplace_back(box, field);
    return box;
}

void SettingsDialog::showModel()
{
    m_loading = true;
    const Settings& s = m_settings;
    for (const auto& [box, field] : m_checks) {
        box->setChecked(Settings::checked(s.*field));
    }
    Option1->setChecked(s.Option1);
    Option2->setChecked(s.option2());
    if (rireki_MAX->text() != s.rireki_MAX) {
        rireki_MAX->setText(s.rireki_MAX);
    }
    m_loading = false;
}

void SettingsDialog::showModal()
{
    if (isVisible()) {
        // Already open (the tray menu while "!" has it up): bring it forward.
        raise();
        activateWindow();
        return;
    }
    showModel();
    FocusReturn focusBack;
    NestingGuard::Scope scope(m_guard);
    exec();
}

void SettingsDialog::confirm()
{
    if (settingslogic::confirm(m_settings, m_state, m_history, m_ask, m_mainHeight)) {
        hide();
    }
}

void SettingsDialog::reject()
{
    // No way out but the check: Esc acts as the close box does.
    confirm();
}

void SettingsDialog::closeEvent(QCloseEvent* event)
{
    confirm();
    // The dialog holds the options for the whole run: it is never closed.
    event->ignore();
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == rireki_MAX && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) {
            return false;
        }
        // Shortcuts (paste, select all) and keys without a character (arrows,
        // Delete) are no typed characters. With Alt held (Alt alone, or Ctrl+Alt
        // as AltGr) the box would insert the character, so it is judged.
        const Qt::KeyboardModifiers mods = key->modifiers();
        if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier)) {
            return false;
        }
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isPrint()) {
            return false;
        }
        for (QChar c : typed) {
            if (!settingslogic::acceptsTypedChar(c)) {
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
