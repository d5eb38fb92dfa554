#pragma once

#include <QObject>
#include <QString>

// The Now and Ago texts the main window shows, and the window title that
// follows the Now text.
class NowAgo : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& now() const { return m_now; }
    const QString& ago() const { return m_ago; }
    const QString& title() const { return m_title; }

    void setNow(const QString& text);
    void setAgo(const QString& text);
    // The title rule: the first 28 characters of the Now text in double quotes.
    void retitle();
    void setTitle(const QString& title);
    /** Ago := Now, Now := `text`, then the title rule. */
    void ShiftNowAgo(const QString& text);

    static QString titleFor(const QString& nowText);

Q_SIGNALS:
    void nowChanged(const QString& text);
    void agoChanged(const QString& text);
    void titleChanged(const QString& title);

private:
    QString m_now;
    QString m_ago;
    QString m_title;
};
