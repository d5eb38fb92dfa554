/*
 * Decides whether the bytes of a data file are complete and merges them with what this run holds.
 * The whole-file checks turn bytes into slots or entries and give nullopt otherwise, so a caller
 * can tell a half-written file from one with less in it. Palette and settings then go through a
 * merge by position, the history through one that counts equal texts. Nothing here keeps state
 * between calls or writes to disk; the last functions only make names for a version kept aside and
 * for notices.
 */
#include "files/OutsideMerge.h"

#include "core/AppState.h"
#include "core/HistoryList.h"
#include "files/HistoryFile.h"
#include "files/SettingsFile.h"
#include "files/TextCodec.h"
#include "files/TextFile.h"
#include "platform/Machine.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <limits>

namespace outsidemerge {

// Starts from ours and replaces a slot where theirs alone moved away from the base. With base
// A,B,C, ours A,X,Y and theirs Z,B,W the result is Z,X,Y, with slot 0 in taken and slot 2 in
// conflicts.
Result threeWay(const QStringList& base, const QStringList& ours, const QStringList& theirs,
                const std::function<bool(int)>& local)
{
    Result r;
    r.merged = ours;
    const int n = int(ours.size());
    for (int i = 0; i < n; ++i) {
        const QString& b = i < base.size() ? base.at(i) : QString();
        // A slot theirs lacks counts as unchanged there, so a shorter list cannot blank one of
        // ours.
        const QString& t = i < theirs.size() ? theirs.at(i) : b;
        if (t == b || t == ours.at(i) || (local && local(i))) {
            continue;
        }
        if (ours.at(i) == b) {
            r.merged[i] = t;
            r.taken.append(i);
        } else {
            r.conflicts.append(i);
        }
    }
    return r;
}

std::optional<palettefile::Buttons> wholePalette(const QByteArray& bytes)
{
    const QString text = textcodec::decode(bytes);
    if (text.contains(QChar(0))) {
        return std::nullopt;
    }
    // Every separator in its order, then the closing line: a file cut anywhere lacks one.
    const QList<QStringView> lines = textfile::lineViews(text);
    int next = 0;
    bool closed = false;
    for (const QStringView line : lines) {
        if (line.contains(palettefile::Marker)) {
            // The expected separator follows from the count so far: after 13 of them it is set 2,
            // button 4. One that is skipped, repeated or altered, or comes after the closing line,
            // rejects the file.
            if (closed || next >= AppState::ButtonCount
                || line != palettefile::separator(next / 10 + 1, next % 10 + 1)) {
                return std::nullopt;
            }
            ++next;
        } else if (next == AppState::ButtonCount && line == palettefile::Footer) {
            closed = true;
        }
    }
    if (!closed) {
        return std::nullopt;
    }
    palettefile::Buttons buttons;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    palettefile::read(buffer, buttons);
    return buttons;
}

std::optional<QStringList> wholeHistory(const QByteArray& bytes)
{
    const QString text = textcodec::decode(bytes);
    if (text.contains(QChar(0)) || !text.endsWith(textfile::Crlf)) {
        return std::nullopt;
    }
    const QList<QStringView> lines = textfile::lineViews(text);
    qsizetype separators = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        separators += lines.at(i).contains(historyfile::Separator) ? 1 : 0;
    }
    // Cut after a record's text, before its separator: the reader would drop that record.
    if (lines.isEmpty() || (lines.size() > 1 && !lines.last().contains(historyfile::Separator))) {
        return std::nullopt;
    }
    HistoryList read;
    // Read without a limit, since entries dropped for it would make the count below differ from
    // the separators.
    historyfile::read(QByteArrayView(bytes), read, std::numeric_limits<int>::max());
    // The reader stops at a separator with nothing before it: not a file the program wrote.
    if (read.count() != separators) {
        return std::nullopt;
    }
    return compacttext::toStrings(read.items());
}

// Compares counts, not positions, because a text can stand in a history several times. Removals
// come first, then additions are placed among what is left.
QStringList history(const QStringList& base, const QStringList& ours, const QStringList& theirs, int limit)
{
    QHash<QString, int> inBase;
    QHash<QString, int> inOurs;
    QHash<QString, int> inTheirs;
    for (const QString& text : base) {
        ++inBase[text];
    }
    for (const QString& text : ours) {
        ++inOurs[text];
    }
    for (const QString& text : theirs) {
        ++inTheirs[text];
    }
    // Removed there (deleted, or gone past their limit): the oldest of ours of that text go.
    QHash<QString, int> gone;
    for (auto it = inBase.cbegin(); it != inBase.cend(); ++it) {
        if (it.value() > inTheirs.value(it.key())) {
            gone[it.key()] = it.value() - inTheirs.value(it.key());
        }
    }
    QStringList merged;
    // Walks from the oldest end so that newer copies survive: base A,A,B against theirs A,B gives
    // gone[A] = 1, and ours N,A,A,B loses its lower A.
    for (qsizetype i = ours.size() - 1; i >= 0; --i) {
        int& left = gone[ours.at(i)];
        if (left > 0) {
            --left;
            continue;
        }
        merged.prepend(ours.at(i));
    }
    // Added there, and not by us as well: the newest of theirs of that text.
    QHash<QString, int> added;
    for (auto it = inTheirs.cbegin(); it != inTheirs.cend(); ++it) {
        const int base = inBase.value(it.key());
        const int there = it.value() - base;
        // With one copy in the base, two in ours and three in theirs, there is 2 and here 1, so
        // one is added. The floor of 0 keeps our own removals from raising that number.
        const int here = qMax(0, inOurs.value(it.key()) - base);
        if (there > here) {
            added[it.key()] = there - here;
        }
    }
    // Each run of their new entries goes above the older entry it was recorded above.
    QStringList pending;
    qsizetype from = 0;
    for (const QString& text : theirs) {
        int& left = added[text];
        if (left > 0) {
            --left;
            pending.append(text);
            continue;
        }
        // Searching below the last match keeps their order and pairs repeated texts one by one.
        // When ours lacks the older entry, the pending run waits for the next one found.
        const qsizetype at = merged.indexOf(text, from);
        if (at < 0) {
            continue;
        }
        // Base B,A, ours X,B,A, theirs Y,B,A: Y waits until B is found at 1, giving X,Y,B,A, and
        // the search goes on at 3.
        for (qsizetype k = 0; k < pending.size(); ++k) {
            merged.insert(at + k, pending.at(k));
        }
        from = at + pending.size() + 1;
        pending.clear();
    }
    merged.append(pending);
    // A limit of 0 or less still leaves the newest entry.
    if (merged.size() > qMax(1, limit)) {
        merged.resize(qMax(1, limit));
    }
    return merged;
}

std::optional<QStringList> wholeSettings(const QByteArray& bytes)
{
    const QString text = textcodec::decode(bytes);
    if (!settingsfile::isWhole(text)) {
        return std::nullopt;
    }
    QStringList lines;
    for (const QStringView line : textfile::lineViews(text)) {
        lines.append(line.toString());
    }
    return lines;
}

QStringList slots(const palettefile::Buttons& buttons)
{
    QStringList out;
    for (int n = 1; n <= AppState::ButtonCount; ++n) {
        out.append(buttons[size_t(n)]);
    }
    return out;
}

palettefile::Buttons buttons(const QStringList& slots)
{
    palettefile::Buttons out;
    for (int n = 1; n <= AppState::ButtonCount && n <= slots.size(); ++n) {
        out[size_t(n)] = slots.at(n - 1);
    }
    return out;
}

QString theirsName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = name.left(dot) + QLatin1Char('_') + machine::name() + QLatin1Char('_') + stamp;
    const QString ext = name.mid(dot);
    QString aside = stem + ext;
    // exists() follows links and says no for a dangling one, hence the separate link test. A
    // second version kept within the same second gets _2.
    for (int n = 2; QFileInfo::exists(dir.filePath(aside)) || QFileInfo(dir.filePath(aside)).isSymLink(); ++n) {
        aside = stem + QLatin1Char('_') + QString::number(n) + ext;
    }
    return aside;
}

QString buttonName(int slot)
{
    return QStringLiteral("セット%1のボタン%2").arg(slot / 10 + 1).arg(slot % 10 + 1);
}

// The label is the line before the value: slot 5 takes lines.at(4), without its quotes. Slot 0 or
// an empty label gives the line number counted from 1.
QString settingName(const QStringList& lines, int slot)
{
    QString label = slot >= 1 && slot <= lines.size() ? lines.at(slot - 1) : QString();
    if (label.size() >= 2 && label.startsWith(QLatin1Char('"')) && label.endsWith(QLatin1Char('"'))) {
        label = label.mid(1, label.size() - 2);
    }
    return label.isEmpty() ? QStringLiteral("%1行目").arg(slot + 1) : label;
}

} // namespace outsidemerge
