#include "platform/clipboard/ClipboardPolicy.h"

void ClipboardPolicy::readStarted()
{
    ++m_reading;
}

ClipboardPolicy::Read ClipboardPolicy::readEnded(Found found, const QString& text, bool secret, bool allowSecret,
                                                 Keeper keeper)
{
    if (m_reading > 0) {
        --m_reading;
    }
    Read result;
    if (secret) {
        // A password manager clears the clipboard by going away or emptying
        // it: that stays so, whatever was read before, and the secret itself
        // never comes back, also when the user took it on purpose.
        m_keep = nullptr;
        result = (found == Found::Failed || !allowSecret) ? Read{false, QString()}
                                                           : Read{true, found == Found::Text ? text : QString()};
    } else {
        switch (found) {
        case Found::Text:
            // An empty text is what a source that dies before it writes
            // leaves, too: the one before stays the one to keep.
            if (!text.isEmpty()) {
                if (keeper) {
                    m_keep = std::move(keeper);
                } else {
                    keep(text);
                }
            }
            result = {true, text};
            break;
        case Found::NoText:
            // A picture's program takes its picture along; no old text in its place.
            m_keep = nullptr;
            result = {true, QString()};
            break;
        case Found::Failed:
            // Nothing known of the new text: the one before stays the one to keep.
            result = {false, QString()};
            break;
        }
    }
    if (m_reading == 0 && m_emptiedWhileReading) {
        m_emptiedWhileReading = false;
        m_due = true;
    }
    return result;
}

bool ClipboardPolicy::emptied()
{
    if (m_ours) {
        return false;
    }
    if (m_reading > 0) {
        // The source may have left right after its one paste, which is this
        // read: its text, once whole, is the one to put back.
        m_emptiedWhileReading = true;
        return false;
    }
    m_due = true;
    return true;
}

std::optional<QString> ClipboardPolicy::putBack(bool stillEmpty)
{
    const Keeper keeper = putBackKept(stillEmpty);
    return keeper ? std::optional<QString>(keeper()) : std::nullopt;
}

ClipboardPolicy::Keeper ClipboardPolicy::putBackKept(bool stillEmpty)
{
    const bool due = m_due;
    m_due = false;
    if (!due || !stillEmpty || m_ours) {
        return nullptr;
    }
    return m_keep;
}

void ClipboardPolicy::wrote(const QString& text)
{
    keep(text);
    m_ours = true;
    m_due = false;
}

void ClipboardPolicy::wroteKept(Keeper keeper)
{
    m_keep = std::move(keeper);
    m_ours = true;
    m_due = false;
}

void ClipboardPolicy::cleared()
{
    m_keep = nullptr;
    m_ours = false;
    m_due = false;
    m_emptiedWhileReading = false;
}
