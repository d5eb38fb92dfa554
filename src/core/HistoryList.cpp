/*
 * Edits the entries and keeps the selected index in step, with a signal for each of the two.
 * Insertions clamp a position that is out of range, while removals and replacements ignore it.
 */
#include "core/HistoryList.h"

#include <algorithm>

void HistoryList::insert(int i, const CompactText& text)
{
    const int at = qBound(0, i, count());
    m_items.insert(at, text);
    Q_EMIT changed();
    // The selection stays on the entry the user chose, not on its old index.
    if (m_selected >= at) {
        ++m_selected;
        Q_EMIT selectionChanged(m_selected);
    }
}

void HistoryList::insertAll(int i, const CompactTexts& texts)
{
    if (texts.isEmpty()) {
        return;
    }
    const int at = qBound(0, i, count());
    // Opens the gap in one go and then fills it, so the entries behind it move once, not once a
    // text.
    m_items.insert(at, texts.size(), CompactText());
    std::copy(texts.cbegin(), texts.cend(), m_items.begin() + at);
    Q_EMIT changed();
    // With entry 2 selected, three texts put at 0 make it 5; -1 is below every `at`, so no
    // selection stays none.
    if (m_selected >= at) {
        m_selected += int(texts.size());
        Q_EMIT selectionChanged(m_selected);
    }
}

void HistoryList::removeAt(int i)
{
    if (i < 0 || i >= count()) {
        return;
    }
    m_items.removeAt(i);
    // Comes before changed(), so that its listeners do not meet a selection past the end.
    fixSelection();
    Q_EMIT changed();
}

void HistoryList::replace(int i, const CompactText& text)
{
    if (i < 0 || i >= count()) {
        return;
    }
    m_items[i] = text;
    Q_EMIT changed();
}

void HistoryList::clear()
{
    m_items.clear();
    fixSelection();
    Q_EMIT changed();
}

void HistoryList::truncate(int n)
{
    if (n < 0 || n >= count()) {
        return;
    }
    m_items.erase(m_items.begin() + n, m_items.end());
    fixSelection();
    Q_EMIT changed();
}

void HistoryList::setSelected(int i)
{
    const int next = (i >= 0 && i < count()) ? i : -1;
    if (next == m_selected) {
        return;
    }
    m_selected = next;
    Q_EMIT selectionChanged(m_selected);
}

void HistoryList::fixSelection()
{
    if (m_selected >= count()) {
        m_selected = -1;
        Q_EMIT selectionChanged(m_selected);
    }
}
