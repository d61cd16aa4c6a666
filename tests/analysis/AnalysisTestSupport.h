// Test vocabulary for the table analysis: a table opened from a file of the
// test's folder, the results written as lines of texts (one a figure, as
// tests/analysis/reference.py writes Python's), Python's own lines, and the
// comparison of the two that allows floats a few units in the last place
// only where the analysis says its figure is not rounded once.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ColumnStats.h"
#include "analysis/Frequencies.h"
#include "analysis/GroupBy.h"
#include "analysis/TableRecords.h"
#include "analysis/internal/Tuning.h"
#include "dataset/LnStore.h"
#include "host/db/Fields.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Parallelism.h"
#include "tests/FolderTest.h"
#include "tests/SourceFiles.h"

// Runs `make` with the helper-thread setting `setting`, the old one back
// afterwards.
template <class Make>
auto WithParallelism(const TParallelism& setting, const Make& make) {
  const TParallelism saved = GetParallelism();
  SetParallelism(setting);
  struct TBack {
    TParallelism Saved;
    ~TBack() { SetParallelism(Saved); }
  } back{saved};
  return make();
}
inline constexpr TParallelism kOneThread{1, 0};
// Any work is worth a part: a table of a few records is read in three.
inline constexpr TParallelism kInParts{3, 1};

// Rows given as texts, read in batches of two rows. With `keepsTexts`
// false, each batch's texts are copies that are overwritten as soon as the
// batch is handed over, as a stream's buffer would be: whatever the analysis
// kept of them without copying shows as '#'.
class TRowsSource final : public TRowSource {
 public:
  TRowsSource(std::vector<TSourceColumn> columns, std::vector<std::vector<std::string>> rows,
              bool keepsTexts)
      : FColumns(std::move(columns)), FRows(std::move(rows)), FKeepsTexts(keepsTexts) {}

  [[nodiscard]] const std::vector<TSourceColumn>& GetColumns() const override { return FColumns; }
  [[nodiscard]] int GetRecordCount() const override { return static_cast<int>(FRows.size()); }
  [[nodiscard]] bool KeepsTexts() const override { return FKeepsTexts; }
  void ReadRecords(int first, int count, TRowSink& sink) const override {
    const std::size_t width = FColumns.size();
    for (int r = first; r < first + count; r += 2) {
      const int rows = std::min(2, first + count - r);
      std::vector<std::string> scratch;
      std::vector<std::string_view> cells;
      for (int i = r; i < r + rows; ++i)
        for (std::size_t c = 0; c < width; ++c)
          scratch.push_back(FRows[static_cast<std::size_t>(i)][c]);
      for (std::size_t i = 0; i < scratch.size(); ++i)
        cells.push_back(FKeepsTexts ? std::string_view(
                                          FRows[static_cast<std::size_t>(r) + i / width][i % width])
                                    : std::string_view(scratch[i]));
      sink.Add({cells.data(), static_cast<std::size_t>(rows), width});
      for (std::string& s : scratch) std::fill(s.begin(), s.end(), '#');
    }
  }

 private:
  std::vector<TSourceColumn> FColumns;
  std::vector<std::vector<std::string>> FRows;
  bool FKeepsTexts;
};

// Spreads the columns of many distinct values from `spreadFrom` values on
// (analysis/internal/Tuning.h) while it lives.
class TSpreadFrom {
 public:
  explicit TSpreadFrom(std::size_t spreadFrom) : FSaved(lst_analysis_detail::Tuning().SpreadFrom) {
    lst_analysis_detail::Tuning().SpreadFrom = spreadFrom;
  }
  ~TSpreadFrom() { lst_analysis_detail::Tuning().SpreadFrom = FSaved; }
  TSpreadFrom(const TSpreadFrom&) = delete;
  TSpreadFrom& operator=(const TSpreadFrom&) = delete;

 private:
  std::size_t FSaved;
};

// A value as the lines have it: \N for none.
inline std::string LineText(const TCellValue& v) {
  return v.HasValue() ? CellValueText(v) : std::string("\\N");
}

inline std::vector<std::string> StatsLines(const TStatsResult& stats) {
  std::vector<std::string> lines;
  for (const TColumnStats& c : stats.Columns) {
    const std::string p = "stats/" + c.Name;
    lines.push_back(p + "/count\t" + std::to_string(c.Count));
    lines.push_back(p + "/nulls\t" + std::to_string(c.Nulls));
    lines.push_back(p + "/distinct\t" + std::to_string(c.Distinct));
    lines.push_back(p + "/min\t" + LineText(c.Min));
    lines.push_back(p + "/max\t" + LineText(c.Max));
    if (c.Type == ftString) {
      lines.push_back(p + "/minlen\t" + (c.MinLength ? std::to_string(*c.MinLength) : "\\N"));
      lines.push_back(p + "/maxlen\t" + (c.MaxLength ? std::to_string(*c.MaxLength) : "\\N"));
    }
    if (c.Sum.Kind != cvNull) {
      lines.push_back(p + "/sum\t" + LineText(c.Sum));
      lines.push_back(p + "/mean\t" + LineText(c.Mean));
      lines.push_back(p + "/stdev\t" + LineText(c.StdDev));
      lines.push_back(p + "/median\t" + LineText(c.Median));
      lines.push_back(p + "/q1\t" + LineText(c.Q1));
      lines.push_back(p + "/q3\t" + LineText(c.Q3));
    }
    for (std::size_t i = 0; i < c.Top.size(); ++i)
      lines.push_back(p + "/top/" + std::to_string(i) + "\t" + LineText(c.Top[i].Value) + "\t" +
                      std::to_string(c.Top[i].Count));
  }
  return lines;
}

inline std::vector<std::string> FrequencyLines(const std::string& job, const TFrequencies& freq) {
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < freq.GetRowCount(); ++r) {
    std::string line = job + "/" + std::to_string(r);
    for (std::size_t c = 0; c < freq.GetColumns().size(); ++c)
      line += "\t" + LineText(freq.GetValue(r, c));
    line += "\t" + std::to_string(freq.GetCount(r)) + "\t" +
            CellValueText(TCellValue::OfFloat(freq.GetShare(r)));
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> GroupLines(const std::string& job, const TGroups& groups) {
  std::vector<std::string> lines;
  for (std::size_t r = 0; r < groups.GetRowCount(); ++r) {
    std::string line = job + "/" + std::to_string(r);
    for (std::size_t k = 0; k < groups.GetKeyColumns().size(); ++k)
      line += "\t" + LineText(groups.GetKey(r, k));
    for (std::size_t a = 0; a < groups.GetAggregates().size(); ++a)
      line += "\t" + LineText(groups.GetAggregate(r, a));
    lines.push_back(line);
  }
  return lines;
}

// The lines reference.py writes for `arguments` (the file, the types, the
// jobs); the test fails when Python does.
inline std::vector<std::string> PythonLines(const std::vector<std::string>& arguments) {
  std::string command = "/usr/bin/python3 '" + SourcePath("tests/analysis/reference.py") + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";  // no quote in them
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  EXPECT_NE(pipe, nullptr) << command;
  std::string out;
  if (pipe != nullptr)
    for (int c; (c = std::fgetc(pipe.get())) != EOF;) out += static_cast<char>(c);
  std::vector<std::string> lines;
  for (std::size_t from = 0, end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(out.substr(from, end - from));
  EXPECT_FALSE(lines.empty()) << "no output from " << command;
  return lines;
}

// Whether `ours` says what Python's line says: the same texts, numbers
// that are the same double (Python writes 7.0 where we write 7), and where
// `close` allows it, floats within a relative 1e-12.
inline bool SameLine(const std::string& ours, const std::string& python, bool close) {
  if (ours == python) return true;
  const auto fields = [](const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      out.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) return out;
      from = tab + 1;
    }
  };
  const std::vector<std::string> a = fields(ours), b = fields(python);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a[i].c_str(), &endA);
    const double y = std::strtod(b[i].c_str(), &endB);
    if (a[i].empty() || b[i].empty() || *endA != '\0' || *endB != '\0') return false;
    if (x == y) continue;
    if (!close || std::abs(x - y) > 1e-12 * std::max(std::abs(x), std::abs(y))) return false;
  }
  return true;
}

// Checks our lines against Python's, one by one; `close(path)` says where
// floats may differ in their last places.
inline void ExpectSameLines(const std::vector<std::string>& ours,
                            const std::vector<std::string>& python,
                            const std::function<bool(const std::string&)>& close) {
  EXPECT_EQ(ours.size(), python.size());
  for (std::size_t i = 0; i < std::min(ours.size(), python.size()); ++i) {
    const std::string path = python[i].substr(0, python[i].find('\t'));
    EXPECT_TRUE(SameLine(ours[i], python[i], close(path)))
        << "ours:   " << ours[i] << "\npython: " << python[i];
  }
}
