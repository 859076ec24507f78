#include "converter/gif/frame_workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace gleam::gif {
namespace {

std::atomic<int> requested_workers{0};

// One call of ForEachFrame: indices are handed out one at a time to whichever thread asks.
struct FrameJob {
  int count = 0;
  const std::function<void(int)>* work = nullptr;
  std::atomic<int> next{0};
  std::mutex failure_lock;
  int failed_index = 0;
  std::exception_ptr failure;

  void Run() {
    for (int i = next++; i < count; i = next++) {
      try {
        (*work)(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failure_lock);
        if (i < failed_index) {
          failed_index = i;
          failure = std::current_exception();
        }
      }
    }
  }
};

thread_local bool on_pool_thread = false;

// Threads kept for the whole process, so that a run of many short jobs does not start (and
// fault in the stacks and per-thread tables of) new threads for each one. One job at a time;
// a caller that finds the pool busy, or is itself one of its threads, works alone.
class WorkerPool {
 public:
  ~WorkerPool() {
    {
      const std::lock_guard<std::mutex> lock(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    threads_.clear();  // joins
  }

  bool TryRun(FrameJob& job, int helpers) {
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || on_pool_thread) return false;
    {
      std::lock_guard<std::mutex> lock(lock_);
      while (static_cast<int>(threads_.size()) < helpers) {
        const int id = static_cast<int>(threads_.size());
        threads_.emplace_back([this, id] { Serve(id); });
      }
      job_ = &job;
      helpers_ = helpers;
      running_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    job.Run();
    std::unique_lock<std::mutex> lock(lock_);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
    return true;
  }

 private:
  void Serve(int id) {
    on_pool_thread = true;
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      if (id >= helpers_) continue;
      FrameJob* job = job_;
      lock.unlock();
      job->Run();
      lock.lock();
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::mutex busy_;  // held by the caller of the job in progress
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::jthread> threads_;
  FrameJob* job_ = nullptr;
  int helpers_ = 0;
  int running_ = 0;
  unsigned long long generation_ = 0;
  bool stopping_ = false;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void SetFrameWorkerCount(int count) {
  requested_workers = std::max(0, count);
}

int FrameWorkerCount() {
  const int requested = requested_workers;
  if (requested > 0) return requested;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ForEachFrame(int count, const std::function<void(int)>& work) {
  const int threads = std::min(FrameWorkerCount(), count);
  FrameJob job;
  job.count = count;
  job.work = &work;
  job.failed_index = count;
  if (threads <= 1 || !Pool().TryRun(job, threads - 1)) job.Run();
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace gleam::gif
