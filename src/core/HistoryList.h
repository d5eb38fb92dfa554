#pragma once

#include "core/CompactText.h"

#include <QObject>
#include <QString>

// The clipboard history, position 0 the newest, with at most one selected entry
// (-1 when none). The history window shows it; the watch, the files and the
// history operations work on it. The texts are held compactly (see CompactText)
// and decoded where they are used whole.
class HistoryList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    /** The text at `i`, decoded. */
    QString at(int i) const { return m_items.at(i).toString(); }
    QString value(int i) const { return (i >= 0 && i < count()) ? at(i) : QString(); }
    /** The text at `i` as it is held. */
    const CompactText& text(int i) const { return m_items.at(i); }
    const CompactTexts& items() const { return m_items; }

    void insert(int i, const CompactText& text);
    /** The texts at positions i, i + 1 ...: one change for all of them. */
    void insertAll(int i, const CompactTexts& texts);
    void append(const CompactText& text) { insert(count(), text); }
    void removeAt(int i);
    void replace(int i, const CompactText& text);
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

    CompactTexts m_items;
    int m_selected = -1;
};
