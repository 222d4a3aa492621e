/*
 * Runs an action on a helper thread if its deadline passes before Disarm. Arm, Disarm and the
 * thread's loop share their state under one mutex, and each change wakes the loop to look again.
 * The destructor stops the loop and joins it.
 */
#include "data/StatementWatchdog.h"

TStatementWatchdog::~TStatementWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // Joined with the mutex released, since Watch must take it again to leave its wait.
    if (m_thread.joinable())
        m_thread.join();
}

void TStatementWatchdog::Arm(std::function<void()> interrupt, std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_mutex);
    m_fired = false;
    if (!interrupt || limit <= std::chrono::milliseconds::zero())
        return;
    m_interrupt = std::move(interrupt);
    m_deadline = std::chrono::steady_clock::now() + limit;
    m_armed = true;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Watch(); });
    m_changed.notify_all();
}

bool TStatementWatchdog::Disarm()
{
    std::lock_guard lock(m_mutex);
    // Under the lock: once this returns, the action is never run, so the
    // caller may close what it touches.
    m_armed = false;
    m_interrupt = nullptr;
    m_changed.notify_all();
    const bool fired = m_fired;
    m_fired = false;
    return fired;
}

void TStatementWatchdog::Watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        if (!m_armed) {
            m_changed.wait(lock);
            continue;
        }
        const auto deadline = m_deadline;
        // A wait that outlived a Disarm and a new Arm finds another deadline and goes round again.
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_armed && !m_stop && m_deadline == deadline &&
            std::chrono::steady_clock::now() >= deadline) {
            // Runs with the mutex held, so a concurrent Disarm waits for it; calling Arm or Disarm
            // from the action would deadlock.
            m_interrupt();
            m_fired = true;
            m_armed = false;
        }
    }
}
