#pragma once

#include <QObject>
#include <QString>

#include <array>

// The forty snippet texts, index 1..40 = button + (set - 1) * 10; index 0 is
// unused. set() says when one changed.
class ButtonTexts : public QObject
{
    Q_OBJECT
public:
    static constexpr int Count = 40;
    using Array = std::array<QString, Count + 1>;

    const QString& at(int n) const { return m_texts.at(n); }
    const QString& operator[](int n) const { return m_texts.at(n); }
    void set(int n, const QString& text)
    {
        if (m_texts.at(n) != text) {
            m_texts.at(n) = text;
            Q_EMIT changed();
        }
    }
    const Array& all() const { return m_texts; }
    /** The whole array, as the palette file reads into it; then markChanged(). */
    Array& edit() { return m_texts; }
    void markChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    Array m_texts;
};
