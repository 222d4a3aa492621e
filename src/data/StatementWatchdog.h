#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends a call to a database server that does not answer in time. While a
// statement is armed, a helper thread waits for its deadline; if the call
// has not come back by then, the connection's socket is shut down, so the
// driver's blocked read returns and reports a lost connection. A server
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

    // Watches `socket` for `limit`; a socket below 0 or a limit of zero
    // watches nothing.
    void Arm(int socket, std::chrono::milliseconds limit);
    // The call came back; true when the deadline had passed and the socket
    // was shut down (told once: a second Disarm answers false).
    bool Disarm();

    // Arms for the life of a scope.
    class Scope
    {
    public:
        Scope(TStatementWatchdog &w, int socket, std::chrono::milliseconds limit) : m_w(w) { m_w.Arm(socket, limit); }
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
    int m_socket = -1;
    std::chrono::steady_clock::time_point m_deadline;
};
