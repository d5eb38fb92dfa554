#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

class QMenu;
class QSystemTrayIcon;

// The icon in the notification area.
class Tray : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /** Registers the icon with its tip. */
    virtual void add(const QString& tip) = 0;
    /** Removes the icon. */
    virtual void remove() = 0;
    /** Replaces the tip of a registered icon. */
    virtual void setTip(const QString& tip) = 0;
    virtual QString tip() const = 0;
    /** The tray menu, for a tray whose host draws the menu itself; the icon
     *  still reports a right press for a host that asks the program for it. */
    virtual void setMenu(QMenu* menu) { Q_UNUSED(menu) }
    /** Whether the desktop shows tray icons at all (an X11 tray or a
     *  StatusNotifier host); without, the icon is nowhere to be seen. */
    virtual bool available() const { return true; }

Q_SIGNALS:
    /** Left button pressed over the icon. */
    void leftPressed();
    /** Right button pressed over the icon, at this screen position. */
    void rightPressed(const QPoint& globalPos);
    /** Any mouse activity the tray reports over the icon. */
    void mouseActivity();
};

class QtTray : public Tray
{
    Q_OBJECT
public:
    explicit QtTray(const QIcon& icon, QObject* parent = nullptr);
    ~QtTray() override;

    void add(const QString& tip) override;
    void remove() override;
    void setTip(const QString& tip) override;
    QString tip() const override { return m_tip; }
    void setMenu(QMenu* menu) override;
    bool available() const override;

    /** The tool tip that shows `tip` as typed, line breaks included. */
    static QString toolTipFor(const QString& tip);

    /** Whether the icon is a StatusNotifierItem on the session bus (Plasma,
     *  GNOME's AppIndicator extension, waybar, every Wayland panel) rather
     *  than an icon embedded in an X11 tray. */
    bool isStatusNotifierItem() const { return m_statusNotifier; }

private:
    QSystemTrayIcon* m_icon;
    bool m_statusNotifier = false;
    QString m_tip;
};
