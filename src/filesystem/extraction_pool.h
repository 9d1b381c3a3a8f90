#pragma once
// The threads that write an extraction's file contents while the calling thread goes on
// checking and creating the next entries. Jobs carry their entry's index; the outcome is the
// failure of the lowest failing index, which is the one a one-by-one extraction would have
// stopped at, whatever order the threads finished in.
//
// One extraction owns one pool; only the thread that made it calls its members.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "filesystem/entry_inflate.h"

namespace veldrin::filesystem {

// min(cores, 4): more threads bring little once the disk or the archive's reads lead.
unsigned default_extraction_threads();

class ExtractionPool {
 public:
  // The job's thread's inflater; the job's own index, to ask whether to stop.
  using Job = std::function<Status(EntryInflater&, std::uint64_t index)>;

  // threads == 0 runs every job on the calling thread as it is submitted.
  ExtractionPool(unsigned threads, std::size_t whole_buffer_limit);
  // Waits for the jobs still queued or running.
  ~ExtractionPool();
  ExtractionPool(const ExtractionPool&) = delete;
  ExtractionPool& operator=(const ExtractionPool&) = delete;

  // Queues job for the entry at index (rising from call to call); blocks while a few jobs
  // per thread are already waiting. False once a job has failed: the caller submits no more.
  bool submit(std::uint64_t index, Job job);

  // Waits until every submitted job has run.
  void drain();

  // Whether the job at index may give up: an earlier entry has already failed, so nothing
  // it could still do changes the outcome. Any thread may ask.
  bool should_stop(std::uint64_t index) const;

  // Drains and gives the failure of the lowest failing index, if any job failed.
  std::optional<std::string> finish();

 private:
  struct Queued {
    std::uint64_t index;
    Job job;
  };
  void work();
  void record(std::uint64_t index, Status status);

  std::size_t queue_limit_;
  EntryInflater inline_inflater_;  // threads == 0
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Queued> queue_;
  std::size_t running_ = 0;
  bool closing_ = false;
  std::optional<std::uint64_t> failed_index_;
  std::string failure_;
  std::vector<std::thread> threads_;
  std::size_t whole_buffer_limit_;
};

}  // namespace veldrin::filesystem
