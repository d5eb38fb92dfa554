#include "history/HistoryModel.h"

#include "core/Cp932Table.h"
#include "core/HistoryList.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

HistoryModel::HistoryModel(HistoryList& list, QObject* parent)
    : QAbstractListModel(parent)
    , m_list(list)
{
    m_worker.setMaxThreadCount(1);
    // The list says only that something changed; a reset of at most a hundred
    // rows is cheap, as the rows are read lazily.
    connect(&m_list, &HistoryList::changed, this, &HistoryModel::listChanged);
    // New entries are looked at for the search as they arrive, off this thread.
    connect(&m_list, &HistoryList::changed, this, [this] { m_search.prepare(m_list.items()); });
    m_search.prepare(m_list.items());
    connect(&m_running, &QFutureWatcherBase::finished, this, &HistoryModel::searched);
}

HistoryModel::~HistoryModel()
{
    // The search running holds this model's HistorySearch.
    m_running.waitForFinished();
}

void HistoryModel::listChanged()
{
    if (!searching()) {
        beginResetModel();
        endResetModel();
    } else {
        // Until the search has run over the new list, the entries found before
        // that are still in it stay shown, where they are now; new ones follow.
        QHash<const void*, CompactText> found;
        for (const CompactText& t : m_shownTexts) {
            found.insert(t.identity(), t);
        }
        const CompactTexts& items = m_list.items();
        QList<int> rows;
        for (int i = 0; i < items.size(); ++i) {
            const auto it = found.constFind(items.at(i).identity());
            if (it != found.constEnd() && it->sharesWith(items.at(i))) {
                rows.append(i);
            }
        }
        show(m_shownQuery, items, rows);
    }
    m_stale = !m_query.isEmpty();
    search();
}

void HistoryModel::setQuery(const QString& query)
{
    if (query == m_query) {
        return;
    }
    m_query = query;
    if (query.isEmpty()) {
        show(QString(), m_list.items(), {});
        m_stale = false;
        Q_EMIT searchDone();
        return;
    }
    m_stale = true;
    search();
}

void HistoryModel::search()
{
    if (!m_stale || m_query.isEmpty() || m_out) {
        return; // a search running is followed by another when it ends
    }
    const CompactTexts& items = m_list.items();
    qsizetype total = 0;
    for (const CompactText& t : items) {
        total += t.size();
    }
    m_stale = false;
    if (total <= InlineUpTo) {
        show(m_query, items, m_search.find(items, m_query));
        Q_EMIT searchDone();
        return;
    }
    // The copy of the list keeps its texts alive and as they are while they are read.
    m_out = true;
    m_runningQuery = m_query;
    m_runningOver = items;
    m_running.setFuture(QtConcurrent::run(&m_worker, [this, over = m_runningOver, query = m_runningQuery] {
        return m_search.find(over, query);
    }));
}

void HistoryModel::searched()
{
    m_out = false;
    const QList<int> found = m_running.result();
    const QString query = m_runningQuery;
    const CompactTexts over = m_runningOver;
    m_runningOver.clear();
    if (m_query.isEmpty()) {
        // The search ended while this one ran.
        m_search.release();
        return;
    }
    if (m_stale) {
        search(); // a newer query or list: this result is of no use any more
        return;
    }
    show(query, over, found);
    Q_EMIT searchDone();
}

void HistoryModel::show(const QString& query, const CompactTexts& over, const QList<int>& found)
{
    beginResetModel();
    m_shownQuery = query;
    m_rows = query.isEmpty() ? QList<int>() : found;
    m_shownTexts.clear();
    for (int i : m_rows) {
        m_shownTexts.append(over.at(i));
    }
    endResetModel();
}

void HistoryModel::endSearch()
{
    setQuery(QString());
    if (!m_out) {
        m_search.release();
    }
}

int HistoryModel::realRow(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return -1;
    }
    return searching() ? m_rows.at(row) : row;
}

int HistoryModel::shownRow(int position) const
{
    if (!searching()) {
        return position >= 0 && position < m_list.count() ? position : -1;
    }
    const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), position);
    return it != m_rows.cend() && *it == position ? int(it - m_rows.cbegin()) : -1;
}

int HistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : (searching() ? int(m_rows.size()) : m_list.count());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const
{
    const int position = realRow(index.row());
    if (role != Qt::DisplayRole || !index.isValid() || position < 0 || position >= m_list.count()) {
        return QVariant();
    }
    return displayLine(m_list.text(position));
}

namespace {

// The entry's units, as it is held: Latin-1 bytes or UTF-16 units, one character
// (or surrogate half) each, so that a Latin-1 entry is never decoded whole to be shown.
template<typename Unit>
struct Units
{
    const Unit* p;
    qsizetype n;
    qsizetype size() const { return n; }
    QChar at(qsizetype i) const { return QChar(char16_t(p[i])); }
};

// A CP932 entry's units, decoded one by one as they are reached, in order (going
// back starts again at the first), so that it is never decoded whole to be shown.
struct Cp932Units
{
    const uchar* p;
    qsizetype n;
    mutable qsizetype unit = 0;
    mutable qsizetype byte = 0; // where `unit` starts
    qsizetype size() const { return n; }
    QChar at(qsizetype i) const
    {
        if (i < unit) {
            unit = 0;
            byte = 0;
        }
        for (; unit < i; ++unit) {
            byte += cp932::isLead(p[byte]) ? 2 : 1;
        }
        const uchar b = p[byte];
        if (b < 0x80) {
            return QChar(char16_t(b));
        }
        const cp932::Table& table = cp932::Table::instance();
        return QChar(cp932::isLead(b) ? table.pair(b, p[byte + 1]) : table.single(b));
    }
};

bool isBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Where the shown text begins: after the leading lines that hold only blanks,
// unless every line does.
template<typename Entry>
qsizetype firstShownLine(const Entry& entry)
{
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (isBreak(c)) {
            if (c == QLatin1Char('\r') && i + 1 < entry.size() && entry.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            lineStart = i + 1;
        } else if (!c.isSpace()) {
            return lineStart;
        }
    }
    return 0;
}

template<typename Entry>
QString lineOf(const Entry& entry)
{
    QString line;
    qsizetype i = firstShownLine(entry);
    int chars = 0;
    while (i < entry.size() && chars < HistoryModel::MaxLineChars) {
        const QChar c = entry.at(i);
        if (isBreak(c)) {
            // CR LF, a lone CR and a lone LF are one break each.
            if (c == QLatin1Char('\r') && i + 1 < entry.size() && entry.at(i + 1) == QLatin1Char('\n')) {
                ++i;
            }
            line += QChar(HistoryModel::BreakMark);
        } else {
            line += c;
            if (c.isHighSurrogate() && i + 1 < entry.size() && entry.at(i + 1).isLowSurrogate()) {
                line += entry.at(++i);
            }
        }
        ++i;
        ++chars;
    }
    if (i < entry.size()) {
        line += QStringLiteral(" …");
    }
    return line;
}

} // namespace

QString HistoryModel::displayLine(const QString& entry)
{
    return lineOf(Units<char16_t>{reinterpret_cast<const char16_t*>(entry.constData()), entry.size()});
}

QString HistoryModel::displayLine(const CompactText& entry)
{
    if (entry.isLatin1()) {
        return lineOf(Units<uchar>{reinterpret_cast<const uchar*>(entry.latin1().data()), entry.size()});
    }
    if (entry.isCp932()) {
        return lineOf(Cp932Units{reinterpret_cast<const uchar*>(entry.cp932().data()), entry.size()});
    }
    return lineOf(Units<char16_t>{entry.utf16().utf16(), entry.size()});
}
