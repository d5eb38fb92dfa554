#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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
// The folded entries are kept between keystrokes, each by the identity of the
// entry's text, so a keystroke only compares: an entry that stays in the list
// (also when it moves) is folded once. `release` gives the memory back.
class HistorySearch
{
public:
    /** The positions in `entries` whose folded text holds the folded `query`,
     *  in order; every position when the query is empty. */
    QList<int> find(const QStringList& entries, const QString& query);
    /** Drops the folded entries, e.g. when the search closes. */
    void release();

private:
    struct Folded
    {
        QString original; // keeps the text's data, and with it its identity, alive
        QString folded;
    };
    void refresh(const QStringList& entries);

    QList<Folded> m_cache; // parallel to the entries of the last `find`
    QString m_lastQuery;
    QList<int> m_lastFound;
};
