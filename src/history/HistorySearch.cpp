#include "history/HistorySearch.h"

#include "core/Cp932Table.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Katakana to hiragana, as ICU's transliterator maps them: the letters
// U+30A1..U+30F6 and the iteration marks one block down; ヷヸヹヺ, which have no
// hiragana of their own, as the hiragana letter and the voiced mark.
QString kataToHira(const QString& text)
{
    QString out;
    const QChar* begin = text.constData();
    const qsizetype n = text.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = begin[i].unicode();
        if (c < 0x30A1 || c > 0x30FE) {
            continue;
        }
        char16_t mapped = 0;
        char16_t base = 0;
        if (c <= 0x30F6) {
            mapped = char16_t(c - 0x60);
        } else if (c >= 0x30F7 && c <= 0x30FA) {
            static const char16_t wa[] = {0x308F, 0x3090, 0x3091, 0x3092};
            base = wa[c - 0x30F7];
        } else if (c == 0x30FD || c == 0x30FE) {
            mapped = char16_t(c - 0x60);
        } else {
            continue; // ・ and ー stay
        }
        if (out.isNull()) {
            out.reserve(n + 16);
        }
        out.append(begin + copied, i - copied);
        if (mapped) {
            out.append(QChar(mapped));
        } else {
            out.append(QChar(base));
            out.append(QChar(char16_t(0x3099)));
        }
        copied = i + 1;
    }
    if (out.isNull()) {
        return text; // shared, no copy
    }
    out.append(begin + copied, n - copied);
    return out;
}

// Half-width katakana and punctuation U+FF61..U+FF9D, folded one by one; the
// two sound marks after them compose and take the normalizing path.
struct HalfWidth
{
    char16_t folded[0xFF9E - 0xFF61] = {};
    HalfWidth()
    {
        for (char16_t c = 0xFF61; c < 0xFF9E; ++c) {
            const QString n = kataToHira(QString(QChar(c)).normalized(QString::NormalizationForm_KC));
            folded[c - 0xFF61] = n.size() == 1 ? n.at(0).unicode() : 0;
        }
    }
};

// The characters most texts consist of, with their folded form: ASCII, the
// ideographic space, Japanese punctuation, kana, the common ideographs and the
// full-width ASCII forms. NFKC maps each of them on its own, as below, as long
// as no combining mark follows; 0 for any other character.
inline char16_t quickFold(char16_t c)
{
    if (c < 0x80) {
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    }
    if (c >= 0x4E00 && c <= 0x9FFF) {
        return c;
    }
    if (c >= 0x3041 && c <= 0x3096) {
        return c;
    }
    if (c >= 0x30A1 && c <= 0x30F6) {
        return char16_t(c - 0x60);
    }
    if (c >= 0xFF01 && c <= 0xFF5E) {
        const char16_t a = char16_t(c - 0xFEE0);
        return (a >= u'A' && a <= u'Z') ? char16_t(a + 0x20) : a;
    }
    if (c >= 0xFF61 && c < 0xFF9E) {
        static const HalfWidth halfWidth;
        return halfWidth.folded[c - 0xFF61];
    }
    switch (c) {
    case 0x3000:
        return u' ';
    case 0x3001: case 0x3002: case 0x3003: case 0x3005: case 0x3006: case 0x3007: case 0x3008: case 0x3009:
    case 0x300A: case 0x300B: case 0x300C: case 0x300D: case 0x300E: case 0x300F: case 0x3010: case 0x3011:
    case 0x309D: case 0x309E: case 0x30FB: case 0x30FC:
        return c;
    case 0x30FD: case 0x30FE:
        return char16_t(c - 0x60);
    default:
        return 0;
    }
}

// quickFold of every UTF-16 unit.
struct FoldTable
{
    char16_t unit[0x10000];
    FoldTable()
    {
        for (int c = 0; c < 0x10000; ++c) {
            unit[c] = quickFold(char16_t(c));
        }
    }
};

const char16_t* foldTable()
{
    static const FoldTable table;
    return table.unit;
}

// Whether every unit folds on its own, so that the folded text is the table's
// image of the text, unit for unit (what `fold` makes of it, line by line).
template<typename Unit>
bool foldsOneByOne(const Unit* p, qsizetype n, const char16_t* table)
{
    qsizetype i = 0;
#ifdef __SSE2__
    if constexpr (sizeof(Unit) == 2) {
        // Eight units at a time where all of them stand in the ranges most texts
        // are made of, each of which folds one by one (quickFold).
        const auto within = [](__m128i v, char16_t from, char16_t to) {
            // (v - from) <= (to - from), unsigned: the saturating difference is then 0.
            const __m128i d = _mm_sub_epi16(v, _mm_set1_epi16(short(from)));
            return _mm_cmpeq_epi16(_mm_subs_epu16(d, _mm_set1_epi16(short(to - from))), _mm_setzero_si128());
        };
        for (; i + 8 <= n; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i ok = within(v, 0x0000, 0x007F);
            ok = _mm_or_si128(ok, within(v, 0x4E00, 0x9FFF));
            ok = _mm_or_si128(ok, within(v, 0x3041, 0x3096));
            ok = _mm_or_si128(ok, within(v, 0x30A1, 0x30F6));
            ok = _mm_or_si128(ok, within(v, 0xFF01, 0xFF5E));
            ok = _mm_or_si128(ok, within(v, 0xFF61, 0xFF9D));
            if (_mm_movemask_epi8(ok) != 0xFFFF) {
                for (qsizetype k = i; k < i + 8; ++k) {
                    if (p[k] >= 0x80 && !table[p[k]]) {
                        return false;
                    }
                }
            }
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x80 && !table[c]) {
            return false;
        }
    }
    return true;
}

// quickFold of every CP932 code: of a byte below 0x100 at the byte, of a pair at
// 0x100 + (lead - 0x80) * 256 + trail. A text held in CP932 is compared through it
// as it is held, byte for byte, never decoded.
struct Cp932FoldTable
{
    char16_t unit[0x100 + 0x80 * 0x100] = {};
    explicit Cp932FoldTable(const char16_t* table)
    {
        const cp932::Table& codes = cp932::Table::instance();
        for (int b = 0; b < 0x100; ++b) {
            const auto lead = uchar(b);
            if (b < 0x80) {
                unit[b] = table[b];
            } else if (!cp932::isLead(lead)) {
                unit[b] = table[codes.single(lead)];
            } else {
                for (int t = 0; t < 0x100; ++t) {
                    unit[0x100 + (b - 0x80) * 0x100 + t] = table[codes.pair(lead, uchar(t))];
                }
            }
        }
    }
};

const char16_t* cp932FoldTable()
{
    static const Cp932FoldTable table(foldTable());
    return table.unit;
}

// The fold of the code at `p` (a CP932 text's own bytes), and its length.
inline char16_t cp932Fold(const uchar* p, const char16_t* folds, qsizetype* length)
{
    const uchar b = *p;
    if (!cp932::isLead(b)) {
        *length = 1;
        return folds[b];
    }
    *length = 2;
    return folds[0x100 + (b - 0x80) * 0x100 + p[1]];
}

// Whether byte `at` of a CP932 text starts a code, told from the bytes before it
// down to `known`, a start already found (and moved up to `at` or the byte before).
// A byte that is no lead byte ends a code; the lead bytes after it pair up. Each
// byte is looked at once over a search, as `known` only moves on.
inline bool cp932StartsAt(const uchar* hay, qsizetype at, qsizetype* known)
{
    qsizetype from = at;
    while (from > *known && cp932::isLead(hay[from - 1])) {
        --from;
    }
    const bool starts = (at - from) % 2 == 0;
    *known = starts ? at : at - 1;
    return starts;
}

// Whether the code that starts at `at` folds one by one.
inline bool cp932FoldsAt(const uchar* p, qsizetype at, const char16_t* folds)
{
    qsizetype length = 0;
    return p[at] < 0x80 || cp932Fold(p + at, folds, &length) != 0;
}

#ifdef __SSE2__
// The bytes that may start a code that does not fold one by one, found sixteen at a
// time: single bytes and lead bytes that have such a code (only codes a CP932 text
// can hold count: the second codes of a character never stand in one). Where most
// codes of a lead byte fold one by one and those that do not lie in one range of
// second bytes (katakana and Greek share a lead byte), the second byte is looked
// at too. Only the places found are looked at code by code.
struct Cp932Check
{
    struct Range
    {
        __m128i from, span; // bytes from `from` to `from + span`
    };
    struct Lead
    {
        __m128i lead;
        Range trails;
    };
    static constexpr int MaxRanges = 16;
    static constexpr int MaxLeads = 4;
    Range ranges[MaxRanges];
    int nRanges = 0;
    Lead leads[MaxLeads];
    int nLeads = 0;
    bool usable = true;

    explicit Cp932Check(const char16_t* folds)
    {
        const cp932::Table& codes = cp932::Table::instance();
        auto held = [&](char16_t u, std::uint16_t code) { return u != 0 && codes.code(u) == code; };
        bool always[0x100] = {};
        for (int b = 0x80; b < 0x100; ++b) {
            const auto v = uchar(b);
            if (!cp932::isLead(v)) {
                always[b] = held(codes.single(v), v) && folds[b] == 0;
                continue;
            }
            int lo = 0x100;
            int hi = -1;
            for (int t = 0; t < 0x100; ++t) {
                if (held(codes.pair(v, uchar(t)), std::uint16_t(b << 8 | t))
                    && folds[0x100 + (b - 0x80) * 0x100 + t] == 0) {
                    lo = std::min(lo, t);
                    hi = std::max(hi, t);
                }
            }
            if (hi < 0) {
                continue;
            }
            int goodOutside = 0;
            for (int t = 0; t < 0x100; ++t) {
                goodOutside += (t < lo || t > hi) && held(codes.pair(v, uchar(t)), std::uint16_t(b << 8 | t)) ? 1 : 0;
            }
            if (goodOutside >= 32 && nLeads < MaxLeads) {
                leads[nLeads++] = {_mm_set1_epi8(char(b)), range(lo, hi)};
            } else {
                always[b] = true;
            }
        }
        for (int b = 0x80; b < 0x100;) {
            if (!always[b]) {
                ++b;
                continue;
            }
            int e = b;
            while (e + 1 < 0x100 && always[e + 1]) {
                ++e;
            }
            if (nRanges == MaxRanges) {
                usable = false;
                return;
            }
            ranges[nRanges++] = range(b, e);
            b = e + 1;
        }
    }
    static Range range(int from, int to)
    {
        return {_mm_set1_epi8(char(from)), _mm_set1_epi8(char(to - from))};
    }
    static __m128i within(__m128i v, const Range& r)
    {
        return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, r.from), r.span), _mm_setzero_si128());
    }
    // The places in the sixteen bytes at `a` (`b`: the sixteen after the first) to look at.
    unsigned at(__m128i a, __m128i b) const
    {
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < nRanges; ++k) {
            any = _mm_or_si128(any, within(a, ranges[k]));
        }
        for (int k = 0; k < nLeads; ++k) {
            any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(a, leads[k].lead), within(b, leads[k].trails)));
        }
        return unsigned(_mm_movemask_epi8(any));
    }
};
#endif

#ifdef __SSE2__
// Which of 64 bytes are the second of a pair, from which are lead bytes by value
// (`lead`) and whether the first is a second byte (`*carry`, passed on to the next
// 64): a lead byte that starts a code makes the next byte its second, so in a run
// of lead bytes every other one is. The run's parity comes from one subtraction,
// as a JSON scanner finds the characters a run of backslashes escapes.
inline std::uint64_t secondBytes(std::uint64_t lead, std::uint64_t* carry)
{
    constexpr std::uint64_t Odd = 0xAAAAAAAAAAAAAAAAull;
    const std::uint64_t starts = lead & ~*carry;
    const std::uint64_t code = (((starts << 1) | Odd) - starts) ^ Odd;
    const std::uint64_t second = code ^ (lead | *carry);
    *carry = (code & lead) >> 63;
    return second;
}
#endif

bool cp932FoldsOneByOne(const uchar* p, qsizetype n, const char16_t* folds)
{
    qsizetype i = 0;
#ifdef __SSE2__
    static const Cp932Check check(folds);
    if (check.usable) {
        const Cp932Check::Range leadRanges[] = {Cp932Check::range(0x81, 0x9F), Cp932Check::range(0xE0, 0xFC)};
        std::uint64_t carry = 0;
        for (; i + 65 <= n; i += 64) {
            std::uint64_t lead = 0;
            std::uint64_t look = 0;
            for (int k = 0; k < 4; ++k) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
                if (_mm_movemask_epi8(a) == 0) {
                    continue; // ASCII
                }
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k + 1));
                const __m128i isLead =
                    _mm_or_si128(Cp932Check::within(a, leadRanges[0]), Cp932Check::within(a, leadRanges[1]));
                lead |= std::uint64_t(unsigned(_mm_movemask_epi8(isLead))) << (16 * k);
                look |= std::uint64_t(check.at(a, b)) << (16 * k);
            }
            look &= ~secondBytes(lead, &carry);
            while (look) {
                const qsizetype at = i + __builtin_ctzll(look);
                look &= look - 1;
                if (!cp932FoldsAt(p, at, folds)) {
                    return false;
                }
            }
        }
        i += qsizetype(carry); // the second byte of a pair that began before
    }
#endif
    // The rest code by code, from the start of one.
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
        if (!cp932Fold(p + i, folds, &length)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Whether the text folds one by one, looked at once in the text's life (as a UTF-16
// text is): the check reads every byte, as much as a search itself.
bool foldsOneByOneNoted(const CompactText& text, const char16_t* table)
{
    enum : char { Unknown, OneByOne, NotOneByOne };
    const char note = text.searchNote();
    if (note != Unknown) {
        return note == OneByOne;
    }
    const bool oneByOne =
        text.isCp932()
            ? cp932FoldsOneByOne(reinterpret_cast<const uchar*>(text.cp932().data()), text.cp932().size(),
                                 cp932FoldTable())
            : foldsOneByOne(text.utf16().utf16(), text.size(), table);
    text.setSearchNote(oneByOne ? OneByOne : NotOneByOne);
    return oneByOne;
}

// Whether the folded text of CP932 bytes holds the needle at byte `at`, the start of a code.
bool cp932FoldedAt(const uchar* hay, qsizetype n, qsizetype at, QStringView needle, const char16_t* folds)
{
    const char16_t* const want = needle.utf16();
    for (qsizetype k = 0, m = needle.size(); k < m; ++k) {
        qsizetype length = 0;
        if (at >= n || (cp932::isLead(hay[at]) && at + 1 >= n) || cp932Fold(hay + at, folds, &length) != want[k]) {
            return false;
        }
        at += length;
    }
    return true;
}

// `holdsOneByOne` over CP932 bytes, code by code.
bool holdsCp932ByCode(const uchar* hay, qsizetype n, QStringView needle, const char16_t* folds)
{
    const char16_t first = needle.front().unicode();
    for (qsizetype i = 0; i < n;) {
        qsizetype length = 0;
        if (cp932Fold(hay + i, folds, &length) == first && cp932FoldedAt(hay, n, i, needle, folds)) {
            return true;
        }
        i += length;
    }
    return false;
}

// `holds` over the folded text of a text that folds one by one, without making it.
// Whether the folded text holds the needle at `at` (the needle fits there).
template<typename Unit>
bool foldedAt(const Unit* hay, qsizetype at, QStringView needle, const char16_t* table)
{
    const char16_t* const want = needle.utf16();
    for (qsizetype k = 0, m = needle.size(); k < m; ++k) {
        if (table[hay[at + k]] != want[k]) {
            return false;
        }
    }
    return true;
}

template<typename Unit>
bool holdsOneByOne(const Unit* hay, qsizetype n, QStringView needle, const char16_t* table)
{
    const char16_t first = needle.front().unicode();
    for (qsizetype i = 0, last = n - needle.size(); i <= last; ++i) {
        if (table[hay[i]] == first && foldedAt(hay, i, needle, table)) {
            return true;
        }
    }
    return false;
}

#ifdef __SSE2__
// `holdsOneByOne` over ASCII bytes, sixteen at a time: the places where the
// needle's first and last characters stand (either case of a letter) are found
// by comparing sixteen bytes at once, and only those are compared in full.
bool holdsAscii(const uchar* hay, qsizetype n, QStringView needle, const char16_t* table)
{
    const qsizetype m = needle.size();
    for (const QChar c : needle) {
        if (c.unicode() >= 0x80) {
            return false; // ASCII folds to ASCII
        }
    }
    if (m > n) {
        return false;
    }
    const auto lane = [](char16_t c, __m128i* value, __m128i* caseBit) {
        const bool letter = c >= u'a' && c <= u'z';
        *value = _mm_set1_epi8(char(c));
        *caseBit = _mm_set1_epi8(letter ? 0x20 : 0);
    };
    __m128i first, firstCase, last, lastCase;
    lane(needle.front().unicode(), &first, &firstCase);
    lane(needle.back().unicode(), &last, &lastCase);
    qsizetype i = 0;
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstCase), first),
                                           _mm_cmpeq_epi8(_mm_or_si128(b, lastCase), last));
        unsigned mask = unsigned(_mm_movemask_epi8(hits));
        while (mask) {
            const qsizetype at = i + __builtin_ctz(mask);
            mask &= mask - 1;
            if (foldedAt(hay, at, needle, table)) {
                return true;
            }
        }
    }
    return holdsOneByOne(hay + i, n - i, needle, table);
}

// The units that fold to one unit, as many as a character commonly has (a, A, ａ, Ａ;
// は, ハ, ﾊ); `n` is 0 when there are more, or none.
struct Sources
{
    static constexpr int Max = 8;
    __m128i unit[Max];
    int n = 0;
    Sources(char16_t folded, const char16_t* table)
    {
        if (folded == 0) {
            return;
        }
        for (int c = 0; c < 0x10000; ++c) {
            if (table[c] == folded) {
                if (n == Max) {
                    n = 0;
                    return;
                }
                unit[n++] = _mm_set1_epi16(short(c));
            }
        }
    }
    __m128i in(__m128i v) const
    {
        __m128i any = _mm_cmpeq_epi16(v, unit[0]);
        for (int k = 1; k < n; ++k) {
            any = _mm_or_si128(any, _mm_cmpeq_epi16(v, unit[k]));
        }
        return any;
    }
};

// `holdsOneByOne` over UTF-16, eight units at a time: the places where a unit that
// folds to the needle's first one stands, and one that folds to its last one where
// the needle would end, are found by comparing eight units at once.
bool holdsUtf16(const char16_t* hay, qsizetype n, QStringView needle, const char16_t* table, const Sources& first,
                const Sources& last)
{
    const qsizetype m = needle.size();
    if (m > n) {
        return false;
    }
    qsizetype i = 0;
    if (first.n && last.n) {
        for (; i + m - 1 + 8 <= n; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + m - 1));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(first.in(a), last.in(b)))) & 0x5555u;
            while (mask) {
                const qsizetype at = i + __builtin_ctz(mask) / 2;
                mask &= mask - 1;
                if (foldedAt(hay, at, needle, table)) {
                    return true;
                }
            }
        }
    }
    return holdsOneByOne(hay + i, n - i, needle, table);
}

// The CP932 codes of the units that fold to one unit, each as its first byte and,
// for a pair, its second; `n` is -1 when there are more than `Sources` takes.
struct Cp932Sources
{
    static constexpr int Max = Sources::Max;
    __m128i first[Max];
    __m128i second[Max];
    bool pair[Max] = {};
    int n = 0;
    Cp932Sources(char16_t folded, const char16_t* table)
    {
        if (folded == 0) {
            n = -1;
            return;
        }
        const cp932::Table& codes = cp932::Table::instance();
        int units = 0;
        for (int c = 0; c < 0x10000; ++c) {
            if (table[c] != folded) {
                continue;
            }
            if (++units > Max) {
                n = -1;
                return;
            }
            // A unit with no code of its own is in no CP932 text.
            const std::uint16_t code = c < 0x80 ? std::uint16_t(c) : codes.code(char16_t(c));
            if (code == 0) {
                continue;
            }
            pair[n] = code > 0xFF;
            first[n] = _mm_set1_epi8(char(pair[n] ? code >> 8 : code));
            second[n] = _mm_set1_epi8(char(code & 0xFF));
            ++n;
        }
    }
    // Where the codes start in the sixteen bytes at `a` (and the sixteen after the first).
    unsigned at(__m128i a, __m128i b) const
    {
        __m128i any = _mm_setzero_si128();
        for (int k = 0; k < n; ++k) {
            __m128i hit = _mm_cmpeq_epi8(a, first[k]);
            if (pair[k]) {
                hit = _mm_and_si128(hit, _mm_cmpeq_epi8(b, second[k]));
            }
            any = _mm_or_si128(any, hit);
        }
        return unsigned(_mm_movemask_epi8(any));
    }
};

// `holdsOneByOne` over CP932 bytes, sixteen at a time: the places where a code of a
// unit that folds to the needle's first one stands are found by comparing sixteen
// bytes at once, and only those that start a code are compared in full.
bool holdsCp932(const uchar* hay, qsizetype n, QStringView needle, const char16_t* folds, const Cp932Sources& first)
{
    if (first.n < 0) {
        return holdsCp932ByCode(hay, n, needle, folds);
    }
    if (first.n == 0) {
        return false; // no code folds to the needle's first unit
    }
    qsizetype known = 0;
    qsizetype i = 0;
    for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + 1));
        unsigned mask = first.at(a, b);
        while (mask) {
            const qsizetype at = i + __builtin_ctz(mask);
            mask &= mask - 1;
            if (cp932StartsAt(hay, at, &known) && cp932FoldedAt(hay, n, at, needle, folds)) {
                return true;
            }
        }
    }
    for (; i < n; ++i) {
        if (cp932StartsAt(hay, i, &known) && cp932FoldedAt(hay, n, i, needle, folds)) {
            return true;
        }
    }
    return false;
}
#endif

// Looks for the needle's first character with the vectorised search of a
// single character, then compares the rest there.
bool holds(QStringView hay, QStringView needle)
{
    const QChar first = needle.front();
    const QStringView rest = needle.mid(1);
    const qsizetype last = hay.size() - needle.size();
    qsizetype at = 0;
    while (at <= last) {
        at = hay.indexOf(first, at);
        if (at < 0 || at > last) {
            return false;
        }
        if (hay.mid(at + 1, rest.size()) == rest) {
            return true;
        }
        ++at;
    }
    return false;
}

// Above this many characters in all, a search spreads over the processor's cores.
constexpr qsizetype ParallelFrom = 1 << 20;

} // namespace

namespace search {

QString foldByNormalization(const QString& text)
{
    return kataToHira(text.normalized(QString::NormalizationForm_KC)).toCaseFolded();
}

QString fold(const QString& text)
{
    // Line by line: a line break is a character nothing composes with, so the
    // lines fold independently, and a line of common characters needs no
    // normalization pass (which costs a quarter of a second a megabyte).
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    QString out;
    char16_t* w = nullptr;
    qsizetype written = 0;
    bool changed = false;
    qsizetype line = 0;
    while (line < n) {
        qsizetype end = line;
        bool quick = true;
        while (end < n) {
            const char16_t c = p[end++];
            if (c == u'\n' || c == u'\r') {
                break;
            }
            if (quick && c >= 0x80 && !quickFold(c)) {
                quick = false;
            }
        }
        if (quick) {
            for (qsizetype i = line; i < end; ++i) {
                const char16_t f = quickFold(p[i]);
                if (f != p[i] && !changed) {
                    changed = true;
                    out.resize(n);
                    w = reinterpret_cast<char16_t*>(out.data());
                    std::copy(p, p + i, w);
                    written = i;
                }
                if (changed) {
                    w[written++] = f;
                }
            }
        } else {
            const QString folded = foldByNormalization(QString(text.constData() + line, end - line));
            if (!changed) {
                changed = true;
                out.resize(n);
                w = reinterpret_cast<char16_t*>(out.data());
                std::copy(p, p + line, w);
                written = line;
            }
            if (written + folded.size() > out.size()) {
                out.resize(written + folded.size() + (n - end));
                w = reinterpret_cast<char16_t*>(out.data());
            }
            std::copy(reinterpret_cast<const char16_t*>(folded.constData()),
                      reinterpret_cast<const char16_t*>(folded.constData()) + folded.size(), w + written);
            written += folded.size();
        }
        line = end;
    }
    if (!changed) {
        return text; // shared: an unchanged entry costs no memory
    }
    out.truncate(written);
    return out;
}

} // namespace search

bool HistorySearch::sameEntries(const CompactTexts& entries) const
{
    if (m_cache.size() != entries.size()) {
        return false;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!m_cache.at(i).original.sharesWith(entries.at(i))) {
            return false;
        }
    }
    return true;
}

void HistorySearch::refresh(const CompactTexts& entries)
{
    // The text data identifies an entry: a kept copy holds a reference, so that
    // data cannot change or be reused while it is kept.
    QHash<const void*, qsizetype> known;
    known.reserve(m_cache.size());
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        known.insert(m_cache.at(i).original.identity(), i);
    }
    QList<Entry> next(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CompactText& e = entries.at(i);
        const auto it = known.constFind(e.identity());
        if (it != known.constEnd() && m_cache.at(*it).original.sharesWith(e)) {
            next[i] = m_cache.at(*it);
        } else {
            next[i].original = e;
        }
    }
    m_cache = std::move(next);
}

QList<int> HistorySearch::find(const CompactTexts& entries, const QString& query)
{
    QList<int> all;
    if (query.isEmpty()) {
        all.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            all.append(i);
        }
        return all;
    }
    const bool same = sameEntries(entries);
    if (!same) {
        refresh(entries);
    }
    const QString needle = search::fold(query);
    // Typing on narrows the last result: only its entries can hold the longer text.
    QList<int> candidates;
    if (same && !m_lastQuery.isEmpty() && needle.contains(m_lastQuery)) {
        candidates = m_lastFound;
    } else {
        candidates.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            candidates.append(i);
        }
    }
    qsizetype total = 0;
    for (int i : candidates) {
        total += m_cache.at(i).original.size();
    }
    const char16_t* const table = foldTable();
#ifdef __SSE2__
    const Sources first(needle.isEmpty() ? 0 : needle.front().unicode(), table);
    const Sources last(needle.isEmpty() ? 0 : needle.back().unicode(), table);
    const Cp932Sources cp932First(needle.isEmpty() ? 0 : needle.front().unicode(), table);
#endif
    const char16_t* const cp932Folds = cp932FoldTable();
    Entry* const cache = m_cache.data(); // detached here, not by the threads
    QList<char> hit(candidates.size(), 0);
    char* const hits = hit.data();
    auto test = [&](qsizetype k) {
        Entry& e = cache[candidates.at(k)];
        const CompactText& t = e.original;
        if (e.form == Entry::Unknown) {
            const bool oneByOne = t.isAscii() || (!t.isLatin1() && foldsOneByOneNoted(t, table));
            e.form = oneByOne ? Entry::OneByOne : Entry::Folded;
            if (!oneByOne) {
                e.folded = search::fold(t.toString());
            }
        }
        bool found = false;
        if (needle.isEmpty()) {
            found = true; // a query that folds to nothing is in every text
        } else if (e.form == Entry::Folded) {
            found = holds(e.folded, needle);
        } else if (t.isLatin1()) {
#ifdef __SSE2__
            found = holdsAscii(reinterpret_cast<const uchar*>(t.latin1().data()), t.size(), needle, table);
#else
            found = holdsOneByOne(reinterpret_cast<const uchar*>(t.latin1().data()), t.size(), needle, table);
#endif
        } else if (t.isCp932()) {
            const auto* hay = reinterpret_cast<const uchar*>(t.cp932().data());
#ifdef __SSE2__
            found = holdsCp932(hay, t.cp932().size(), needle, cp932Folds, cp932First);
#else
            found = holdsCp932ByCode(hay, t.cp932().size(), needle, cp932Folds);
#endif
        } else {
#ifdef __SSE2__
            found = holdsUtf16(t.utf16().utf16(), t.size(), needle, table, first, last);
#else
            found = holdsOneByOne(t.utf16().utf16(), t.size(), needle, table);
#endif
        }
        hits[k] = found ? 1 : 0;
    };
    if (total >= ParallelFrom && candidates.size() > 1) {
        QList<qsizetype> ks(candidates.size());
        for (qsizetype k = 0; k < ks.size(); ++k) {
            ks[k] = k;
        }
        QtConcurrent::blockingMap(ks, test);
    } else {
        for (qsizetype k = 0; k < candidates.size(); ++k) {
            test(k);
        }
    }
    QList<int> found;
    for (qsizetype k = 0; k < candidates.size(); ++k) {
        if (hit.at(k)) {
            found.append(candidates.at(k));
        }
    }
    m_lastQuery = needle;
    m_lastFound = found;
    return found;
}

QFuture<void> HistorySearch::prepare(const CompactTexts& entries)
{
    bool any = false;
    for (const CompactText& t : entries) {
        any = any || (!t.isLatin1() && t.searchNote() == 0);
    }
    if (!any) {
        return QtFuture::makeReadyFuture();
    }
    // The copy keeps the texts alive while they are looked at; their notes are
    // shared with the list's own copies.
    m_preparing = QtConcurrent::run([entries] {
        const char16_t* const table = foldTable();
        for (const CompactText& t : entries) {
            if (!t.isLatin1()) {
                foldsOneByOneNoted(t, table);
            }
        }
    });
    return m_preparing;
}

HistorySearch::~HistorySearch()
{
    m_preparing.waitForFinished();
}

void HistorySearch::release()
{
    m_cache.clear();
    m_cache.squeeze();
    m_lastQuery.clear();
    m_lastFound.clear();
}
