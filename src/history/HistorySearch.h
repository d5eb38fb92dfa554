#pragma once

#include "core/CompactText.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace search {

/** The form in which a search compares texts: compatibility forms composed
 *  (NFKC: full-width ＡＢＣ and half-width ｶﾀｶﾅ to their plain forms, ① to 1),
 *  then katakana as hiragana, then case folded. ICU's "NFKC; Katakana-Hiragana;
 *  Any-CaseFold" gives the same; Qt has no transliterator of its own. */
QString fold(const QString& text);
/** The same through Qt's normalization of the whole text: the reference
 *  `fold` is held to, a hundred times slower. */
QString foldByNormalization(const QString& text);

} // namespace search

// Finds the history entries that hold a search text anywhere, in folded form.
// Most texts consist of characters that fold one by one (ASCII, kana, the common
// ideographs, the full-width and half-width forms): those are compared as they
// are held, through a table, and nothing is kept for them but that finding, in
// the text itself (`CompactText::searchNote`), so that later searches skip the
// check. Only the others are
// folded, once while the search lasts, each by the identity of the entry's text,
// so that an entry that stays in the list (also when it moves) is folded once.
// `release` gives that memory back.
class HistorySearch
{
public:
    /** The positions in `entries` whose folded text holds the folded `query`,
     *  in order; every position when the query is empty. */
    QList<int> find(const CompactTexts& entries, const QString& query);
    /** Looks at each entry not looked at yet, in the background, so that the first
     *  keystroke of a search need not: for when entries arrive. A search meanwhile
     *  stays right; it looks at what is not done yet itself. */
    QFuture<void> prepare(const CompactTexts& entries);

    HistorySearch() = default;
    HistorySearch(const HistorySearch&) = delete;
    HistorySearch& operator=(const HistorySearch&) = delete;
    ~HistorySearch();
    /** Drops what the search keeps, e.g. when it closes. */
    void release();

private:
    struct Entry
    {
        enum Form : char { Unknown, OneByOne, Folded };
        CompactText original; // keeps the text's data, and with it its identity, alive
        Form form = Unknown;
        QString folded; // only for Folded
    };
    bool sameEntries(const CompactTexts& entries) const;
    void refresh(const CompactTexts& entries);

    QList<Entry> m_cache; // parallel to the entries of the last `find`
    QString m_lastQuery;
    QList<int> m_lastFound;
    QFuture<void> m_preparing;
};
