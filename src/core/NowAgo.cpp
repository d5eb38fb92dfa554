/*
 * Keeps the two texts and the title, and announces every assignment, even of an equal text.
 */
#include "core/NowAgo.h"

#include "core/Text.h"

void NowAgo::setNow(const CompactText& text)
{
    m_now = text;
    Q_EMIT nowChanged(m_now);
}

void NowAgo::setAgo(const CompactText& text)
{
    m_ago = text;
    Q_EMIT agoChanged(m_ago);
}

void NowAgo::retitle()
{
    setTitle(titleFor(m_now));
}

void NowAgo::setTitle(const QString& title)
{
    m_title = title;
    Q_EMIT titleChanged(m_title);
}

void NowAgo::ShiftNowAgo(const CompactText& text)
{
    // Ago goes first: once setNow has run, the old Now is gone.
    setAgo(m_now);
    setNow(text);
    retitle();
}

QString NowAgo::titleFor(const CompactText& nowText)
{
    return QLatin1Char('"') + text::leftChars(nowText, 28) + QLatin1Char('"') + QStringLiteral("  …  Nurevo");
}
