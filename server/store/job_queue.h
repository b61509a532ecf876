#pragma once
// Writes handed to a store's own thread, which takes them in batches so that
// many requests share one commit. The caller waits for its write to be run,
// or gives up while it is still queued at its deadline; or it hands the write
// over and learns how it ended from a callback.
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

// Waits on `cv` until `ready()` (called with `lock` held), first spinning for up to `spin`:
// waking a sleeping thread costs tens of microseconds, more than a batch of small writes, and a
// thread that is spinning costs the one waking it no system call.
template <typename Ready>
void AwaitSpinning(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::chrono::microseconds spin,
                   Ready ready) {
  auto until = std::chrono::steady_clock::now() + spin;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= until) return cv.wait(lock, ready);
    lock.unlock();
    for (int i = 0; i < 64; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    lock.lock();
  }
}

struct StoreJob {
  const std::function<void(Tx&)>* fn = nullptr;
  int64_t key = 0;  // the player whose rows the write touches, where it matters
  std::exception_ptr error;
  // A job nobody waits for owns its work and is answered through `done` (on the store's
  // thread, so `done` should only hand the outcome on). It is dropped, unrun, if it is still
  // queued at `deadline`.
  std::function<void(Tx&)> ownFn;
  std::function<void(std::exception_ptr)> done;
  std::chrono::steady_clock::time_point deadline;
  SharedWrite together;  // may be done with the batch's other writes of its kind

  // By the store's thread once the job's batch has ended, committed or not.
  void Finish() {
    if (done) {
      auto call = std::move(done);
      call(error);
      return;
    }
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

// A job nobody waits for: `fn` runs in a batch, then `done` learns how it ended.
inline std::shared_ptr<StoreJob> MakeAsyncJob(int64_t key, std::function<void(Tx&)> fn,
                                              std::function<void(std::exception_ptr)> done,
                                              std::chrono::steady_clock::time_point deadline,
                                              SharedWrite together = {}) {
  auto job = std::make_shared<StoreJob>();
  job->together = std::move(together);
  job->key = key;
  job->ownFn = std::move(fn);
  job->fn = &job->ownFn;
  job->done = std::move(done);
  job->deadline = deadline;
  return job;
}

using JobBatch = std::vector<std::shared_ptr<StoreJob>>;

class JobQueue {
 public:
  // `spin`: how long the store's thread spins for the next job before it sleeps.
  explicit JobQueue(size_t maxQueued, std::chrono::microseconds spin = {}) : maxQueued_(maxQueued), spin_(spin) {}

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

  // Queues a job made by MakeAsyncJob and returns at once; "storage overloaded" when the queue is full.
  void Submit(std::shared_ptr<StoreJob> job) {
    {
      std::lock_guard lock(mutex_);
      if (queue_.size() >= maxQueued_) throw StoreUnavailable("storage overloaded");
      queue_.push_back(std::move(job));
    }
    cv_.notify_one();
  }

  // For the store's thread: waits for work and takes up to `most` jobs in the order they came.
  // Jobs nobody waits for that are past their deadline are answered "storage overloaded"
  // instead. Empty once the queue is stopped and nothing is left to run.
  JobBatch Take(size_t most) {
    for (;;) {
      JobBatch batch, expired;
      {
        std::unique_lock lock(mutex_);
        AwaitSpinning(lock, cv_, spin_, [&] { return stopping_ || !queue_.empty(); });
        auto now = std::chrono::steady_clock::now();
        while (!queue_.empty() && batch.size() < most) {
          auto& job = queue_.front();
          (job->done && job->deadline < now ? expired : batch).push_back(std::move(job));
          queue_.pop_front();
        }
      }
      for (auto& j : expired) {
        j->error = std::make_exception_ptr(StoreUnavailable("storage overloaded"));
        j->Finish();
      }
      if (!batch.empty() || expired.empty()) return batch;
    }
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
  const std::chrono::microseconds spin_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<StoreJob>> queue_;
  bool stopping_ = false;
};

}  // namespace hqserver
