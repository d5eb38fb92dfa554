#include "history/HistoryModel.h"

#include "core/HistoryList.h"

HistoryModel::HistoryModel(HistoryList& list, QObject* parent)
    : QAbstractListModel(parent)
    , m_list(list)
{
    // The list says only that something changed; a reset of at most a hundred
    // rows is cheap, as the rows are read lazily.
    connect(&m_list, &HistoryList::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.count();
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_list.count()) {
        return QVariant();
    }
    return displayLine(m_list.at(index.row()));
}

QString HistoryModel::displayLine(const QString& entry)
{
    qsizetype i = 0;
    int chars = 0;
    while (i < entry.size() && chars < MaxLineChars) {
        const QChar c = entry.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            break;
        }
        if (c.isHighSurrogate() && i + 1 < entry.size() && entry.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++i;
        ++chars;
    }
    QString line = entry.left(i);
    if (i < entry.size()) {
        line += QStringLiteral(" …");
    }
    return line;
}
