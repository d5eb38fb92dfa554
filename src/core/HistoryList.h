#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The clipboard history, position 0 the newest, with at most one selected entry
// (-1 when none). The history window shows it; the watch, the files and the
// history operations work on it.
class HistoryList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QString& at(int i) const { return m_items.at(i); }
    QString value(int i) const { return (i >= 0 && i < count()) ? m_items.at(i) : QString(); }
    const QStringList& items() const { return m_items; }

    void insert(int i, const QString& text);
    /** The texts at positions i, i + 1 ...: one change for all of them. */
    void insertAll(int i, const QStringList& texts);
    void append(const QString& text) { insert(count(), text); }
    void removeAt(int i);
    void replace(int i, const QString& text);
    void clear();
    // Keeps the entries 0 .. n-1.
    void truncate(int n);

    int selected() const { return m_selected; }
    void setSelected(int i);

Q_SIGNALS:
    // Any change of the entries; the selection has its own signal.
    void changed();
    void selectionChanged(int index);

private:
    void fixSelection();

    QStringList m_items;
    int m_selected = -1;
};
