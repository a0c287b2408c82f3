// The split of work across threads: every index once, in runs of whole steps, on as many threads
// as asked for and as there are steps, the last run on the calling thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "support/threads.h"

namespace blocklab::support {
namespace {

struct Run {
  int begin, end;
  std::thread::id thread;
};

std::vector<Run> runs_of(int count, int step, int threads) {
  std::mutex mutex;
  std::vector<Run> runs;
  in_parts(count, step, threads, [&](int begin, int end) {
    const std::lock_guard lock(mutex);
    runs.push_back({begin, end, std::this_thread::get_id()});
  });
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.begin < b.begin; });
  return runs;
}

TEST(InParts, RunsCoverTheRangeInWholeStepsOnTheThreadsAskedFor) {
  struct Case {
    const char* name;
    int count, step, threads;
    int runs;  // expected
  };
  const Case cases[] = {
      {"one thread", 100, 1, 1, 1},
      {"even split", 100, 1, 4, 4},
      {"steps that do not divide the count", 1090, 64, 3, 3},
      {"more threads than steps", 10, 4, 8, 3},
      {"a count below one step", 5, 64, 4, 1},
      {"nothing to do", 0, 8, 4, 1},
      {"no thread asked for is one", 100, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto runs = runs_of(c.count, c.step, c.threads);
    ASSERT_EQ(static_cast<int>(runs.size()), c.runs);
    int next = 0;
    std::set<std::thread::id> threads;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].begin, next);
      EXPECT_LE(runs[i].begin, runs[i].end);
      if (i + 1 < runs.size()) {
        EXPECT_EQ(runs[i].begin % c.step, 0);
        EXPECT_EQ((runs[i].end - runs[i].begin) % c.step, 0);
      }
      next = runs[i].end;
      threads.insert(runs[i].thread);
    }
    EXPECT_EQ(next, c.count);
    EXPECT_EQ(static_cast<int>(threads.size()), c.runs);        // each run on a thread of its own
    EXPECT_EQ(runs.back().thread, std::this_thread::get_id());  // the last on the caller's
  }
}

TEST(ThreadsFor, SmallWorkStaysOnOneThreadUnderAnyLimit) {
  struct LimitReset {
    ~LimitReset() { limit_threads(0); }
  } reset;
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const int limit : {0, 1, 2, 64}) {
    SCOPED_TRACE(limit);
    limit_threads(limit);
    EXPECT_EQ(threads_for(400 * 300), 1);
    EXPECT_EQ(threads_for(kThreadedPixels - 1), 1);
    EXPECT_EQ(threads_for(kThreadedPixels), limit == 0 ? cores : std::min(cores, limit));
  }
}

}  // namespace
}  // namespace blocklab::support
