#pragma once

#include <QObject>
#include <QString>

// The answer of the last message box ("1", "2") or alarm button ("cmd1", "cmd2").
// The alarm notification waits until it becomes non-empty, so it signals changes.
class Answer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& value() const { return m_value; }
    bool isEmpty() const { return m_value.isEmpty(); }
    void set(const QString& value)
    {
        m_value = value;
        Q_EMIT changed(m_value);
    }
    void setNumber(int buttonNumber) { set(QString::number(buttonNumber)); }
    void clear() { set(QString()); }

Q_SIGNALS:
    void changed(const QString& value);

private:
    QString m_value;
};
