#pragma once

#include <QAbstractListModel>

class HistoryList;

// Shows the history list one line per entry: the entry's first line, cut to a
// bounded prefix, with a mark when more follows. The full texts stay in the
// list, so a huge entry costs the view no more than a short one.
class HistoryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Far wider than the window can show; a megabyte entry is never laid out.
    static constexpr int MaxLineChars = 256;

    explicit HistoryModel(HistoryList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    /** The one line shown for `entry`: up to its first line break, at most
     *  MaxLineChars characters, and " …" when the entry goes on. */
    static QString displayLine(const QString& entry);

private:
    HistoryList& m_list;
};
