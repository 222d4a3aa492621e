#pragma once

#include <QSqlError>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Batches of rows handed from the thread that takes them from a database to
// the one that stores them, and back emptied: a handful go round, so
// neither thread frees what the other allocated (an allocator serves its
// own thread fastest), and the reader waits when the store is that many
// batches behind. `Batch` has `rows` and `Clear()`.
template <typename Batch> class TBatchPipe
{
public:
    static constexpr int kRows = 256;
    static constexpr size_t kBatches = 8;
    // Rows a read takes on the caller's thread before it starts a reader:
    // a look-up's few rows are not worth a thread.
    static constexpr int kRowsOnCaller = 512;

    // `read(*this)` on a thread of its own, which fills batches and ends
    // with Finish; `store(batch)` on this thread for every batch, in order.
    // Answers the read's error, if any. A failure of `store` is thrown
    // once the reader has let go of its database.
    template <typename Read, typename Store> QSqlError Run(Read read, Store store)
    {
        std::thread reader([this, &read] { read(*this); });
        try {
            while (std::unique_ptr<Batch> batch = Next()) {
                store(static_cast<const Batch &>(*batch));
                Stored(std::move(batch));
            }
        } catch (...) {
            Abandon();
            reader.join();
            throw;
        }
        reader.join();
        return m_error;
    }

    // The reader's: a batch to fill, once one is free; null when the
    // store gave up.
    std::unique_ptr<Batch> Empty()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_abandoned || !m_free.empty() || m_made < kBatches; });
        if (m_abandoned)
            return {};
        if (m_free.empty()) {
            ++m_made;
            return std::make_unique<Batch>();
        }
        std::unique_ptr<Batch> batch = std::move(m_free.back());
        m_free.pop_back();
        return batch;
    }
    void Filled(std::unique_ptr<Batch> batch)
    {
        const std::lock_guard lock(m_mutex);
        m_full.push_back(std::move(batch));
        m_changed.notify_all();
    }
    // The reader is done with the connection, with the read's error as
    // the driver would report it, if any.
    void Finish(QSqlError error)
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_error = std::move(error);
        m_changed.notify_all();
    }

private:
    // The store's: the next filled batch, or null once the reader is done.
    std::unique_ptr<Batch> Next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_full.empty() || m_finished; });
        if (m_full.empty())
            return {};
        std::unique_ptr<Batch> batch = std::move(m_full.front());
        m_full.pop_front();
        return batch;
    }
    void Stored(std::unique_ptr<Batch> batch)
    {
        batch->Clear();
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(batch));
        m_changed.notify_all();
    }
    // The store stops taking batches (it failed): the reader drops the
    // rest of the rows.
    void Abandon()
    {
        const std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_changed.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Batch>> m_full;
    std::vector<std::unique_ptr<Batch>> m_free;
    size_t m_made = 0;
    bool m_abandoned = false;
    bool m_finished = false;
    QSqlError m_error;
};
