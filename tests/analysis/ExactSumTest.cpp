// The exact accumulator's one rounding: its sum is math.fsum's and its
// quotient Python's Fraction rounded, also where rounding is delicate (ties,
// subnormals, cancellation, sums beyond the doubles).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "analysis/CellValue.h"
#include "analysis/internal/ExactSum.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace {

using lst_analysis_detail::TExactSum;

struct TCase {
  const char* Name;
  // Kept in the order given, since the script and the accumulator must both add them in that
  // order.
  std::vector<double> Values;
};

// The smallest positive double. A quotient that is a whole multiple of it has an exact answer: the
// subnormals case sums to 4 * kMin over 4 values, so its mean is kMin itself.
const double kMin = std::numeric_limits<double>::denorm_min();
const double kMax = std::numeric_limits<double>::max();

// The position of a case is also the number of its line in the script's input and output, which is
// how the two are paired.
const std::vector<TCase> kCases = {
    {"cancellation", {1e100, 1.0, -1e100, 1e-100}},
    {"a tie rounds to even", {9007199254740992.0, 1.0}},            // 2^53 + 1
    {"above the tie rounds up", {9007199254740992.0, 1.0, 1e-30}},  // just above
    {"subnormals", {kMin, kMin, 3 * kMin, -kMin}},
    {"negative", {-0.1, -0.2, -0.3, 1e-17}},
    {"mixed magnitudes", {1e16, 0.1, -1e16, 0.2, 1e-5, 3.0, 7e15, -7e15}},
    {"beyond the doubles", {kMax, kMax, -1.0}},
    {"a quotient of subnormals", {kMin, kMin, kMin}},
};

// Python's fsum and the mean of the exact fractions, as repr texts.
std::vector<std::string> PythonSums(const std::string& folder) {
  std::string data;
  for (const TCase& c : kCases) {
    for (double v : c.Values) {
      char text[40];
      // Hexadecimal text carries every bit of the double, so float.fromhex reads back the same
      // value and no decimal rounding blurs the comparison.
      std::snprintf(text, sizeof text, "%a ", v);
      data += text;
    }
    data += "\n";
  }
  const std::string input = folder + "/sums.txt";
  WriteFileBytes(input, data);
  const std::string script = folder + "/sums.py";
  // fsum raises OverflowError when the sum leaves the doubles, which is printed as inf. The mean
  // goes through fractions and stays finite there: two kMax less 1 over three values is about two
  // thirds of kMax.
  WriteFileBytes(script,
                 "import math, sys\n"
                 "from fractions import Fraction\n"
                 "for line in open(sys.argv[1]):\n"
                 "    v = [float.fromhex(t) for t in line.split()]\n"
                 "    try:\n"
                 "        s = repr(math.fsum(v))\n"
                 "    except OverflowError:\n"
                 "        s = 'inf'\n"
                 "    m = sum(map(Fraction, v)) / len(v)\n"
                 "    print(s, repr(float(m)))\n");
  std::string command = "/usr/bin/python3 '" + script + "' '" + input + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::vector<std::string> lines;
  char line[256];
  // If the pipe did not open, the list stays empty and the caller's size check fails.
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    lines.emplace_back(line);
    lines.back().pop_back();
  }
  return lines;
}

class ExactSumTest : public TFolderTest {};

TEST_F(ExactSumTest, RoundsOnceAsPythonDoes) {
  const std::vector<std::string> python = PythonSums(FDir);
  // Must stop the test here, because the loop indexes the script's lines by case.
  ASSERT_EQ(python.size(), kCases.size());
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    SCOPED_TRACE(kCases[i].Name);
    TExactSum sum;
    for (double v : kCases[i].Values) sum.Add(v);
    const double total = sum.ToDouble();
    // Taken from the accumulator and not from total, which is already rounded and may be infinite.
    const double mean = sum.Quotient(static_cast<std::uint32_t>(kCases[i].Values.size()));
    const std::size_t blank = python[i].find(' ');
    const std::string fsum = python[i].substr(0, blank);
    if (fsum == "inf")
      EXPECT_TRUE(std::isinf(total) && total > 0);
    else
      EXPECT_EQ(total, std::strtod(fsum.c_str(), nullptr)) << fsum;
    EXPECT_EQ(mean, std::strtod(python[i].c_str() + blank + 1, nullptr)) << python[i];
  }
}

TEST(ExactSum, CountsWholeNumbersAndMerges) {
  TExactSum a, b;
  // The second argument is a count: 0.1 is added three times.
  a.Add(0.1, 3);
  // 2^90 needs more than 64 bits. The pair must cancel to nothing, or the small remainder checked
  // below would be off.
  b.AddInteger(-(lst_analysis_detail::TInt128{1} << 90));
  b.AddInteger(lst_analysis_detail::TInt128{1} << 90);
  b.Add(-0.1);
  a.Merge(b);
  // 0.1 twice exactly, which is the double 0.2 (added in doubles, 0.1 + 0.1
  // + 0.1 - 0.1 is 0.20000000000000004).
  EXPECT_EQ(a.ToDouble(), 0.2);
  EXPECT_EQ(a.Quotient(2), 0.1);
}

}  // namespace
