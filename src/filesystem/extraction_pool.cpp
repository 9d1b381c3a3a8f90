/*
 * Runs jobs on worker threads fed from one mutex-guarded deque, each thread with its own
 * EntryInflater; with no threads, submit runs each job at once on inline_inflater_. One condition
 * variable wakes submitters waiting for room, workers waiting for work and drain waiting for an
 * empty queue.
 */
#include "filesystem/extraction_pool.h"

#include <algorithm>

namespace veldrin::filesystem {

namespace {

// Enough waiting work that no thread idles while the caller creates the next file, few
// enough open descriptors to be nothing.
constexpr std::size_t kQueuedPerThread = 4;

}  // namespace

unsigned default_extraction_threads() {
  // hardware_concurrency may report 0 when unknown, which the clamp turns into 1; 8 cores give 4.
  return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

ExtractionPool::ExtractionPool(unsigned threads, std::size_t whole_buffer_limit)
    : queue_limit_(std::max<std::size_t>(threads, 1) * kQueuedPerThread),
      inline_inflater_(whole_buffer_limit),
      whole_buffer_limit_(whole_buffer_limit) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ExtractionPool::~ExtractionPool() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool ExtractionPool::submit(std::uint64_t index, Job job) {
  // Inline mode skips the job entirely once any failure is recorded, like a threaded submit that
  // refuses after a failure.
  if (threads_.empty()) {
    if (!failed_index_) record(index, job(inline_inflater_, index));
    return !failed_index_;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() < queue_limit_ || failed_index_; });
  if (failed_index_) return false;
  queue_.push_back({index, std::move(job)});
  lock.unlock();
  changed_.notify_all();
  return true;
}

void ExtractionPool::drain() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.empty() && running_ == 0; });
}

bool ExtractionPool::should_stop(std::uint64_t index) const {
  std::lock_guard lock(mutex_);
  return failed_index_ && *failed_index_ < index;
}

std::optional<std::string> ExtractionPool::finish() {
  drain();
  std::lock_guard lock(mutex_);
  if (!failed_index_) return std::nullopt;
  return failure_;
}

void ExtractionPool::work() {
  EntryInflater inflater(whole_buffer_limit_);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
    // When closing, workers still empty the queue first, so queued jobs run before the
    // destructor's joins return.
    if (queue_.empty()) return;
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    changed_.notify_all();  // room in the queue
    // A skipped job counts as success, so it never displaces the earlier failure that caused the
    // skip.
    Status status = should_stop(next.index) ? Status() : next.job(inflater, next.index);
    next.job = nullptr;  // what the job owns (its open file) goes before the next one starts
    record(next.index, std::move(status));
    lock.lock();
    --running_;
    changed_.notify_all();
  }
}

void ExtractionPool::record(std::uint64_t index, Status status) {
  if (status) return;
  std::lock_guard lock(mutex_);
  // Failures may arrive out of order: if entry 7 fails and then entry 3, entry 3's message is
  // kept.
  if (!failed_index_ || index < *failed_index_) {
    failed_index_ = index;
    failure_ = std::move(status).error();
  }
}

}  // namespace veldrin::filesystem
