#pragma once
// Writes handed to a store's own thread, which takes them in batches so that
// many requests share one commit. The caller waits for its write to be run,
// or gives up while it is still queued at its deadline.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "server/store/db.h"

namespace hqserver {

struct StoreJob {
  const std::function<void(Tx&)>* fn = nullptr;
  int64_t key = 0;  // the player whose rows the write touches, where it matters
  std::exception_ptr error;

  // By the store's thread once the job's batch has ended, committed or not.
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_one();  // the job is shared, so it outlives a caller that has already returned
  }

 private:
  friend class JobQueue;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
};

using JobBatch = std::vector<std::shared_ptr<StoreJob>>;

class JobQueue {
 public:
  explicit JobQueue(size_t maxQueued) : maxQueued_(maxQueued) {}

  // Queues the job and returns once it has run, rethrowing its error. "storage overloaded" when
  // the queue is full, or when the job has not begun by `deadline`: once taken it runs, and the
  // caller must learn how it ended.
  void SubmitAndWait(const std::shared_ptr<StoreJob>& job, std::chrono::steady_clock::time_point deadline) {
    {
      std::lock_guard lock(mutex_);
      if (queue_.size() >= maxQueued_) throw StoreUnavailable("storage overloaded");
      queue_.push_back(job);
    }
    cv_.notify_one();
    std::unique_lock lock(job->mutex_);
    bool mayGiveUp = true;
    while (!job->done_) {
      if (!mayGiveUp) {
        job->cv_.wait(lock);
        continue;
      }
      if (job->cv_.wait_until(lock, deadline) != std::cv_status::timeout || job->done_) continue;
      std::lock_guard queueLock(mutex_);
      auto it = std::find(queue_.begin(), queue_.end(), job);
      if (it != queue_.end()) {
        queue_.erase(it);
        throw StoreUnavailable("storage overloaded");
      }
      mayGiveUp = false;
    }
    if (job->error) std::rethrow_exception(job->error);
  }

  // For the store's thread: waits for work and takes up to `most` jobs in the order they came.
  // Empty once the queue is stopped and nothing is left to run.
  JobBatch Take(size_t most) {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    size_t n = std::min(queue_.size(), most);
    JobBatch batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
    return batch;
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_one();
  }

 private:
  const size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<StoreJob>> queue_;
  bool stopping_ = false;
};

}  // namespace hqserver
