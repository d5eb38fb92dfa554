#pragma once

#include <QAbstractListModel>

class HistoryList;

// Shows the history list one line per entry: the entry's lines joined by a
// visible mark, cut to a bounded prefix. The full texts stay in the list, so a
// huge entry costs the view no more than a short one.
class HistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Far wider than the window can show; a megabyte entry is never laid out.
    static constexpr int MaxLineChars = 256;

    explicit HistoryModel(HistoryList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Stands for each line break, so that entries that differ after their first
    // line look different.
    static constexpr char16_t BreakMark = u'⏎';

    /** The one line shown for `entry`: its lines from the first one that is not
     *  blank, joined by BreakMark, at most MaxLineChars characters, and "…"
     *  when the entry goes on. An entry of blank lines alone keeps them. */
    static QString displayLine(const QString& entry);

private:
    HistoryList& m_list;
};
