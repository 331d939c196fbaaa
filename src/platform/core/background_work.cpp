// Work on the other cores: a queue taken in the order the work was started, by one worker for
// each core. Where there are no threads (the web page) the work runs when it is started.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/additions.h"
#include "platform/core/window_system.h"
#include "platform/driver_events.h"

namespace {

struct Job {
  std::uint64_t Ticket;
  void (*Work)(void*);
  void* Context;
};

#if defined(__EMSCRIPTEN__)
constexpr bool HasThreads = false;
#else
constexpr bool HasThreads = true;
#endif

// Never destroyed: a worker may still be decoding while the process exits.
struct Workers {
  std::mutex Lock;
  std::condition_variable Started;   // work was queued
  std::condition_variable Finished;  // work was done
  std::deque<Job> Queue;
  std::deque<std::uint64_t> UnderWay;  // tickets that a worker is running
  std::uint64_t LastTicket = 0;
  bool WorkersStarted = false;
};

Workers& TheWorkers() {
  static Workers& workers = *new Workers;
  return workers;
}

bool IsUnderWay(const Workers& workers, std::uint64_t ticket) {
  return std::find(workers.UnderWay.begin(), workers.UnderWay.end(), ticket) != workers.UnderWay.end();
}

// Takes `ticket` out of the queue; false when it is not (or no longer) queued.
bool Unqueue(Workers& workers, std::uint64_t ticket, Job& job) {
  auto found = std::find_if(workers.Queue.begin(), workers.Queue.end(), [&](const Job& each) { return each.Ticket == ticket; });
  if (found == workers.Queue.end()) return false;
  job = *found;
  workers.Queue.erase(found);
  return true;
}

bool IsDone(Workers& workers, std::uint64_t ticket) {
  return !IsUnderWay(workers, ticket) &&
         std::none_of(workers.Queue.begin(), workers.Queue.end(), [&](const Job& each) { return each.Ticket == ticket; });
}

// How long the show waits for work at most before it looks for Escape and close requests again.
constexpr std::chrono::milliseconds QuitLookPeriod{10};

[[maybe_unused]] void RunWorker() {  // not where there are no threads
  Workers& workers = TheWorkers();
  std::unique_lock<std::mutex> lock(workers.Lock);
  for (;;) {
    workers.Started.wait(lock, [&] { return !workers.Queue.empty(); });
    Job job = workers.Queue.front();
    workers.Queue.pop_front();
    workers.UnderWay.push_back(job.Ticket);
    lock.unlock();
    job.Work(job.Context);
    lock.lock();
    workers.UnderWay.erase(std::find(workers.UnderWay.begin(), workers.UnderWay.end(), job.Ticket));
    workers.Finished.notify_all();
  }
}

void StartWorkers(Workers& workers) {
  if constexpr (HasThreads) {
    if (workers.WorkersStarted) return;
    workers.WorkersStarted = true;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned each = 0; each < cores; ++each) std::thread(RunWorker).detach();
  }
}

}  // namespace

std::uint64_t StartWork(void (*work)(void* context), void* context) {
  Workers& workers = TheWorkers();
  std::unique_lock<std::mutex> lock(workers.Lock);
  std::uint64_t ticket = ++workers.LastTicket;
  if constexpr (!HasThreads) {
    // Done while the show loads or prepares the picture, not in the frame that first shows it;
    // then the page has its turn (its events, a close).
    lock.unlock();
    work(context);
    DriverSleep(0);
    AnswerQuitRequests();
    return ticket;
  }
  StartWorkers(workers);
  workers.Queue.push_back({ticket, work, context});
  workers.Started.notify_one();
  return ticket;
}

// The thread that waits is the one that takes the window's events: it waits for a worker rather
// than decoding itself, so that Escape or a close ends the show at once, also while it loads.
void FinishWork(std::uint64_t ticket) {
  Workers& workers = TheWorkers();
  std::unique_lock<std::mutex> lock(workers.Lock);
  Job job{};
  // Waited for, it goes before work started later.
  if (Unqueue(workers, ticket, job)) workers.Queue.push_front(job);
  while (!IsDone(workers, ticket)) {
    lock.unlock();
    AnswerQuitRequests();
    lock.lock();
    workers.Finished.wait_for(lock, QuitLookPeriod, [&] { return IsDone(workers, ticket); });
  }
}

bool DropWork(std::uint64_t ticket) {
  Workers& workers = TheWorkers();
  std::unique_lock<std::mutex> lock(workers.Lock);
  Job job{};
  if (Unqueue(workers, ticket, job)) return true;
  workers.Finished.wait(lock, [&] { return !IsUnderWay(workers, ticket); });
  return false;
}
