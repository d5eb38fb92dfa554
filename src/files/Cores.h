#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads that take part, with the one that owns them, in one piece of work at a
// time: made once for all the passes of reading a file. Making a thread maps its
// stack, which waits for every page fault the threads already at work are taking.
class Cores
{
public:
    explicit Cores(int count)
    {
        for (int i = 1; i < count; ++i) {
            m_threads.emplace_back([this] { serve(); });
        }
    }
    Cores(const Cores&) = delete;
    Cores& operator=(const Cores&) = delete;
    ~Cores()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_start.notify_all();
        for (std::thread& t : m_threads) {
            t.join();
        }
    }

    /** The threads, this one among them. */
    int count() const { return int(m_threads.size()) + 1; }

    /** Runs `work` on every thread at once, this one too; returns when each has returned. */
    void run(const std::function<void()>& work)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            ++m_round;
            m_busy = m_threads.size();
        }
        m_start.notify_all();
        work();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_work = nullptr;
    }

private:
    void serve()
    {
        size_t seen = 0;
        for (;;) {
            const std::function<void()>* work = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, [&] { return m_stop || m_round != seen; });
                if (m_stop) {
                    return;
                }
                seen = m_round;
                work = m_work;
            }
            (*work)();
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_busy == 0) {
                m_done.notify_one();
            }
        }
    }

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::function<void()>* m_work = nullptr;
    size_t m_round = 0;
    size_t m_busy = 0;
    bool m_stop = false;
};
