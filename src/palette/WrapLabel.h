#pragma once

#include <QLabel>

// A plain-text label that wraps at word boundaries and breaks a long token
// (a hash, a base64 text, an ID) anywhere, so that the beginning of every text
// is what shows. Lays out from the top; text() stays the text as given.
class WrapLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_laidOut;
    QString m_source;
    int m_width = -1;
    QFont m_font;
};
