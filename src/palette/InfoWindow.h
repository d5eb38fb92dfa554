#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

// f_Now, the information window: uptime, history count and the data folder.
// Made anew for every showing and destroyed when it closes.
class InfoWindow : public QDialog
{
    Q_OBJECT
public:
    // Twips.
    static constexpr int ClientWidth = 6060;
    static constexpr int ClientHeight = 2805;
    static constexpr int DesignLeft = 1320;
    static constexpr int DesignTop = 2460;

    InfoWindow(const QString& uptime, const QString& count, const QString& folder, QWidget* parent = nullptr);

    QLabel* l_MIDASI0 = nullptr;
    QLabel* l_NAIYO0 = nullptr;
    QLabel* l_MIDASI1 = nullptr;
    QLabel* l_NAIYO1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command1 = nullptr;
};
