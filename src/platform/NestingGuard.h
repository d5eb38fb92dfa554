#pragma once

#include <QObject>

// Counts the nested event loops a handler is inside (modal windows, message
// boxes, pop-up menus, the alarm wait). The clipboard watch ends no pass while
// the count is above zero.
class NestingGuard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    int depth() const { return m_depth; }
    void enter() { ++m_depth; }
    void leave()
    {
        if (m_depth > 0 && --m_depth == 0) {
            Q_EMIT outermostLeft();
        }
    }

    class Scope
    {
    public:
        explicit Scope(NestingGuard& guard)
            : m_guard(guard)
        {
            m_guard.enter();
        }
        ~Scope() { m_guard.leave(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        NestingGuard& m_guard;
    };

Q_SIGNALS:
    void outermostLeft();

private:
    int m_depth = 0;
};
