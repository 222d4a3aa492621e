#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Ends a call to a database server that does not answer in time. While a
// statement is armed, a helper thread waits for its deadline; if the call
// has not come back by then, it runs the engine's way of ending it (the
// dialect's interrupter: shutting the connection's socket down, cancelling
// the ODBC statement), so the driver's blocked call returns. A server
// that is alive but slow stops the statement itself, by its own statement
// timeout, before this; the watchdog is for a server that does not answer
// at all (stopped, frozen, or cut off without the network saying so).
class TStatementWatchdog
{
public:
    TStatementWatchdog() = default;
    ~TStatementWatchdog();
    TStatementWatchdog(const TStatementWatchdog &) = delete;
    TStatementWatchdog &operator=(const TStatementWatchdog &) = delete;

    // Runs `interrupt` on the watchdog's thread once `limit` has passed; an
    // empty action or a limit of zero watches nothing.
    void Arm(std::function<void()> interrupt, std::chrono::milliseconds limit);
    // The call came back; true when the deadline had passed and the call
    // was interrupted (told once: a second Disarm answers false).
    bool Disarm();

    // Arms for the life of a scope.
    class Scope
    {
    public:
        Scope(TStatementWatchdog &w, std::function<void()> interrupt, std::chrono::milliseconds limit) : m_w(w)
        {
            m_w.Arm(std::move(interrupt), limit);
        }
        ~Scope() { m_w.Disarm(); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        TStatementWatchdog &m_w;
    };

private:
    void Watch();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread m_thread;
    bool m_stop = false;
    bool m_armed = false;
    bool m_fired = false;
    std::function<void()> m_interrupt;
    std::chrono::steady_clock::time_point m_deadline;
};
