#pragma once

#include "history/HistorySearch.h"

#include <QAbstractListModel>

class HistoryList;

// Shows the history list one line per entry: the entry's lines joined by a
// visible mark, cut to a bounded prefix. The full texts stay in the list, so a
// huge entry costs the view no more than a short one. While a
// search is set, only the entries it finds are rows; each keeps its real
// place in the list, which realRow and shownRow translate.
class HistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Far wider than the window can show; a megabyte entry is never laid out.
    static constexpr int MaxLineChars = 256;

    explicit HistoryModel(HistoryList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /** Narrows the rows to the entries holding `query` (folded); empty shows all. */
    void setQuery(const QString& query);
    const QString& query() const { return m_query; }
    bool searching() const { return !m_query.isEmpty(); }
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

private:
    void refilter();

    HistoryList& m_list;
    HistorySearch m_search;
    QString m_query;
    QList<int> m_rows; // list positions of the rows while searching
};
