// Parts made on helper threads and handed over in order: the order, the
// bound on the parts made ahead, a job that learns its last part as it
// goes, and which error a job raises. Every case runs on one thread and on
// several; the ones that need two parts in flight at once make them meet.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "host/rtl/Exceptions.h"

#include "host/rtl/OrderedParts.h"
#include "host/rtl/Parallelism.h"
#include "tests/RaisedMessage.h"

namespace {

// Any work is worth a part, on every machine.
class OrderedParts : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = GetParallelism();
    SetParallelism({4, 1});
  }
  void TearDown() override { SetParallelism(FSaved); }

 private:
  TParallelism FSaved;
};

// A one-shot signal between two parts.
class TLatch {
 public:
  void Open() {
    std::lock_guard lock(FMutex);
    FOpen = true;
    FOpened.notify_all();
  }
  void Wait() {
    std::unique_lock lock(FMutex);
    FOpened.wait(lock, [&] { return FOpen; });
  }

 private:
  std::mutex FMutex;
  std::condition_variable FOpened;
  bool FOpen = false;
};

TEST_F(OrderedParts, HandsEveryPartOverInOrderWithinTheBound) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::atomic<int> ahead = 0, mostAhead = 0;
    std::string out;
    RunPartsInOrder<std::string>(
        {200, threads, 3},
        [&](std::size_t part, std::string& text) {
          const int now = ++ahead;
          for (int seen = mostAhead; now > seen && !mostAhead.compare_exchange_weak(seen, now);) {
          }
          text = std::to_string(part) + ",";
          return false;
        },
        [&](std::size_t, std::string& text) {
          out += text;
          --ahead;
        });
    std::string expected;
    for (int part = 0; part < 200; ++part) expected += std::to_string(part) + ",";
    EXPECT_EQ(out, expected);
    EXPECT_LE(mostAhead.load(), 3);
  }
}

TEST_F(OrderedParts, StopsAtThePartThatSaysItIsTheLast) {
  // Part 6 is the last one an input has; part 7 is taken while part 6 is
  // still being made, and fails for want of input, which is no error of
  // the job.
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TLatch sevenMade;
    std::vector<std::size_t> handed;
    const std::string error = RaisedMessage<Exception>([&] {
      RunPartsInOrder<std::size_t>(
          {SIZE_MAX, threads, 8},
          [&](std::size_t part, std::size_t& value) {
            if (part == 7) {
              sevenMade.Open();
              throw Exception("the input has ended");
            }
            if (part == 6 && threads > 1) sevenMade.Wait();
            value = part;
            return part == 6;
          },
          [&](std::size_t, std::size_t& value) { handed.push_back(value); });
    });
    EXPECT_EQ(error, kNoError);
    EXPECT_EQ(handed, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST_F(OrderedParts, RaisesTheFirstErrorInPartOrderAfterHandingOverWhatCameBefore) {
  struct Case {
    const char* name;
    std::size_t failingMake;  // SIZE_MAX: none
    std::size_t failingHand;  // SIZE_MAX: none
    const char* error;
    std::size_t handed;  // parts handed over
  } cases[] = {
      {"a make fails", 5, SIZE_MAX, "make 5", 5},
      {"a hand-over fails", SIZE_MAX, 2, "hand 2", 2},
      {"a make before a failed hand-over", 2, 4, "make 2", 2},
      {"a hand-over before a failed make", 4, 2, "hand 2", 2},
  };
  for (const unsigned threads : {1u, 4u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      // Part 9 fails too, and first: a later part's error, which must not
      // be the one raised.
      TLatch nineFailed;
      std::size_t handed = 0;
      const std::string error = RaisedMessage<Exception>([&] {
        RunPartsInOrder<int>(
            {12, threads, 12},
            [&](std::size_t part, int&) {
              if (part == 9 && threads > 1) {
                nineFailed.Open();
                throw Exception("make 9");
              }
              if (part == c.failingMake) {
                if (threads > 1) nineFailed.Wait();
                throw Exception("make " + std::to_string(part));
              }
              return false;
            },
            [&](std::size_t part, int&) {
              if (part == c.failingHand) {
                if (threads > 1) nineFailed.Wait();
                throw Exception("hand " + std::to_string(part));
              }
              ++handed;
            });
      });
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(handed, c.handed);
    }
  }
}

}  // namespace
