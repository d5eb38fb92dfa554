#pragma once

#include <QDialog>

class HistoryModel;
class HistoryOps;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class HistoryList;
class NestingGuard;

// f_ITIRAN, the history window: the list of past clipboard texts and its
// commands. It lives for the whole run and is only ever hidden; the commands
// themselves are HistoryOps.
class HistoryWindow : public QDialog
{
    Q_OBJECT
public:
    // Twips. The designed client area, and the smallest outer size the target
    // allowed, which our frame turns into a client minimum.
    static constexpr int ClientWidth = 1950;
    static constexpr int ClientHeight = 3570;
    static constexpr int MinOuterWidth = 2040;
    static constexpr int MinOuterHeight = 1425;
    static constexpr int DesignLeft = 1095;
    static constexpr int DesignTop = 3015;
    static constexpr int ListTop = 420;
    static constexpr int SearchHeight = 300;

    HistoryWindow(HistoryList& history, NestingGuard& guard, HistoryOps& ops, QWidget* parent = nullptr);

    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QListView* List1 = nullptr;
    QLabel* Label1 = nullptr;
    QMenu* mnuLIST_BOX = nullptr;
    /** The search field, shown above the list while a search narrows it. */
    QLineEdit* txt_KENSAKU();

    /** Opens the search field with `text` typed into it. */
    void openSearch(const QString& text = QString());
    /** Empties and closes the search field: the whole list shows again. */
    void closeSearch();

    /** Esc and the cancel button: CloseHistory, never a plain hide. */
    void reject() override;

Q_SIGNALS:
    /** The window moved; its place is stored at exit. */
    void moved();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void applyResizeRule();
    void showSelection();
    void listPressed(Qt::MouseButton button, const QPoint& globalPos);
    void setShown(bool shown);
    void searchChanged();
    void keepSelectionShown();
    void chooseButton();

    HistoryList& m_history;
    NestingGuard& m_guard;
    HistoryOps& m_ops;
    HistoryModel* m_model = nullptr;
    bool m_syncing = false;
    QLineEdit* m_search = nullptr;
};
