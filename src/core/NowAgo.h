#pragma once

#include "core/CompactText.h"

#include <QObject>
#include <QString>

// The Now and Ago texts the main window shows, and the window title that
// follows the Now text. The texts are held as the history holds them, sharing
// its data; what shows them decodes only what it shows.
class NowAgo : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const CompactText& nowText() const { return m_now; }
    const CompactText& agoText() const { return m_ago; }
    /** The whole texts, decoded. */
    QString now() const { return m_now.toString(); }
    QString ago() const { return m_ago.toString(); }
    const QString& title() const { return m_title; }

    void setNow(const CompactText& text);
    void setAgo(const CompactText& text);
    // The title rule: the first 28 characters of the Now text in double quotes.
    void retitle();
    void setTitle(const QString& title);
    /** Ago := Now, Now := `text`, then the title rule. */
    void ShiftNowAgo(const CompactText& text);

    static QString titleFor(const CompactText& nowText);

Q_SIGNALS:
    void nowChanged(const CompactText& text);
    void agoChanged(const CompactText& text);
    void titleChanged(const QString& title);

private:
    CompactText m_now;
    CompactText m_ago;
    QString m_title;
};
