// lstore's progress line: drawn on a terminal once a load has run for half
// a second, wiped at its end, never written when standard error is no
// terminal (the case of every script and of these tests' runs of lstore).
#include "tools/lstore/output/ProgressBar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct TStep {
  double At;  // seconds on the fake clock
  long long Done;
  bool Finished;
};

std::string Draw(bool terminal, const std::vector<TStep>& steps) {
  std::ostringstream out;
  double now = 0;
  TProgressBar bar(out, terminal, [&now] { return now; });
  for (const TStep& step : steps) {
    now = step.At;
    bar.Show({"Loading", "big.txt", step.Done, 200, step.Finished});
  }
  return out.str();
}

TEST(ProgressBarTest, DrawsOnlyOnATerminalAfterTheDelay) {
  struct Case {
    const char* Name;
    bool Terminal;
    std::vector<TStep> Steps;
    std::string Expected;
  };
  const std::string line = "\rLoading big.txt: 50%";
  const std::string wipe = "\r" + std::string(line.size() - 1, ' ') + "\r";
  const Case cases[] = {
      {"not a terminal", false, {{0, 0, false}, {0.6, 100, false}, {0.7, 200, true}}, ""},
      {"a short load", true, {{0, 0, false}, {0.4, 100, false}, {0.45, 200, true}}, ""},
      {"a long load", true, {{0, 0, false}, {0.6, 100, false}, {0.9, 200, true}}, line + wipe},
      {"same percentage drawn once",
       true,
       {{0, 0, false}, {0.6, 100, false}, {0.7, 101, false}, {0.8, 200, true}},
       line + wipe},
      {"the next load waits again",
       true,
       {{0, 0, false}, {0.6, 100, false}, {0.7, 200, true}, {1.0, 0, false}, {1.2, 100, false}},
       line + wipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Draw(c.Terminal, c.Steps), c.Expected);
  }
}

TEST(ProgressBarTest, AShorterLineCoversTheLongerOne) {
  std::ostringstream out;
  double now = 1;
  TProgressBar bar(out, true, [&now] { return now; });
  bar.Show({"Loading", "a-long-name.txt", 0, 10, false});
  now = 2;
  bar.Show({"Loading", "a-long-name.txt", 5, 10, false});
  now = 3;
  bar.Show({"Loading", "b.txt", 1, 10, false});
  EXPECT_EQ(out.str(), "\rLoading a-long-name.txt: 50%\rLoading b.txt: 10%" + std::string(10, ' '));
}

// The progress line wrote the file name raw: a name holding ESC ] 2 ; ... BEL
// retitled the terminal. It is shown visibly (its backslashes kept, as a
// path reads), and the line is padded by the cells it takes so.
TEST(ProgressBarTest, AFileNameIsShownVisibly) {
  std::ostringstream out;
  double now = 1;
  TProgressBar bar(out, true, [&now] { return now; });
  bar.Show({"Loading", "x\x1b]2;PWNED\x07\\y.txt", 0, 10, false});
  now = 2;
  bar.Show({"Loading", "x\x1b]2;PWNED\x07\\y.txt", 5, 10, false});
  bar.Show({"Loading", "x\x1b]2;PWNED\x07\\y.txt", 10, 10, true});
  const std::string line = "Loading x\\e]2;PWNED\\x07\\y.txt: 50%";
  EXPECT_EQ(out.str(), "\r" + line + "\r" + std::string(line.size(), ' ') + "\r");
}

}  // namespace
