#pragma once

#include "history/HistorySearch.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QThreadPool>

class HistoryList;

// Shows the history list one line per entry: the entry's lines joined by a
// visible mark, cut to a bounded prefix. The full texts stay in the list, so a
// huge entry costs the view no more than a short one. While a
// search is set, only the entries it finds are rows; each keeps its real
// place in the list, which realRow and shownRow translate.
// A search over much text runs on a thread of its own, so that typing never
// waits for it: the rows change when its result is ready, and only to the
// result of the latest query over the list as it is then; a keystroke or a
// change of the list meanwhile has the search run again once it ends. Until
// then the rows shown are the last result, kept on the entries it found.
class HistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Far wider than the window can show; a megabyte entry is never laid out.
    static constexpr int MaxLineChars = 256;

    // Up to this many units in all, the search runs at once: a fraction of a
    // millisecond for common text, and a short list is right at every keystroke.
    static constexpr qsizetype InlineUpTo = 1 << 16;

    explicit HistoryModel(HistoryList& list, QObject* parent = nullptr);
    ~HistoryModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /** Narrows the rows to the entries holding `query` (folded); empty shows all.
     *  Over much text the rows follow once the search has run (`searchDone`). */
    void setQuery(const QString& query);
    /** The query typed last. */
    const QString& query() const { return m_query; }
    /** Whether the rows are narrowed: to the hits of `shownQuery`. */
    bool searching() const { return !m_shownQuery.isEmpty(); }
    /** The query whose hits the rows are; empty when they are the whole list. */
    const QString& shownQuery() const { return m_shownQuery; }
    /** Whether the rows are still to follow the query typed last or the list. */
    bool searchPending() const { return m_stale || m_out; }
    /** The list position of row `row`; -1 when out of range. */
    int realRow(int row) const;
    /** The row showing list position `position`; -1 when the search hides it. */
    int shownRow(int position) const;
    /** Ends the search and gives back the memory of its folded texts. */
    void endSearch();

    // Stands for each line break, so that entries that differ after their first
    // line look different.
    static constexpr char16_t BreakMark = u'⏎';

    /** The one line shown for `entry`: its lines from the first one that is not
     *  blank, joined by BreakMark, at most MaxLineChars characters, and "…"
     *  when the entry goes on. An entry of blank lines alone keeps them. */
    static QString displayLine(const QString& entry);
    static QString displayLine(const CompactText& entry);

Q_SIGNALS:
    /** The rows show the hits of the query typed last, over the list as it is. */
    void searchDone();

private:
    void listChanged();
    void search();
    void show(const QString& query, const CompactTexts& over, const QList<int>& found);
    void searched();

    HistoryList& m_list;
    HistorySearch m_search; // used by one search at a time, on whichever thread runs it
    QString m_query;
    QString m_shownQuery;
    QList<int> m_rows; // list positions of the rows while searching
    CompactTexts m_shownTexts; // the texts of those rows, to find them again when the list changes
    bool m_stale = false; // the rows are behind the query or the list
    bool m_out = false; // a search runs, or its result is on its way to this thread
    QThreadPool m_worker; // one thread: the search itself spreads over the cores
    QFutureWatcher<QList<int>> m_running;
    QString m_runningQuery;
    CompactTexts m_runningOver;
};
