#include "FuzzMain.h"
#include "files/Journal.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

// Two histories made from the bytes (each byte an entry among a few texts, a zero
// byte between them): the changes the journal records from one to the other replay
// to exactly the other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
    static const QString texts[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                    QStringLiteral("d"), QStringLiteral(""),  QStringLiteral("長い履歴")};
    QStringList before;
    QStringList after;
    QStringList* into = &before;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            into = &after;
            continue;
        }
        into->append(texts[data[i] % std::size(texts)]);
    }
    const std::vector<Journal::Change> changes = Journal::historyChanges(before, after);
    QStringList replayed = before;
    require(Journal::applyHistory(replayed, changes), "changes fit the list they were made from");
    require(replayed == after, "changes replay to the list they were made to");
    return 0;
}
