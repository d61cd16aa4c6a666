// lstore stats FILE: what is in each field of the records in view (the
// table analysis's column statistics, analysis/ColumnStats.h), one row a
// field.
#include <iostream>

#include "analysis/ColumnStats.h"
#include "host/db/Fields.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/AnalysisRows.h"
#include "tools/lstore/output/ResultRows.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// The columns of the output, after the field's name and type.
const char* const kFigures[] = {"count", "nulls", "distinct", "min", "max",    "minlen", "maxlen",
                                "sum",   "mean",  "stdev",    "q1",  "median", "q3"};

// The most frequent values as "value (count)", joined by ", ".
std::string TopText(const std::vector<TValueCount>& top) {
  // Keeps the order of the list it is given: Oslo three times and Bergen twice give "Oslo (3),
  // Bergen (2)". An empty list gives an empty text.
  std::string text;
  for (const TValueCount& v : top) {
    if (!text.empty()) text += ", ";
    text += CellValueText(v.Value) + " (" + std::to_string(v.Count) + ")";
  }
  return text;
}

// Describes the chosen fields, one row for each. ColumnStats does the whole calculation first; the
// output is then laid out from its result, and sums that overflowed are reported last. The column
// names, their kinds and the values of a row are three separate lists that must keep the same
// order.
class TStatsCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file; - reads standard input");
    AddFilter(command, FView, "describe only the records this expression keeps");
    command
        .add_option("--fields", FFields,
                    "the fields to describe, in this order (default: all): names, \"quoted, "
                    "names\", 1-based positions (3) and ranges (4-6); a later field of a "
                    "repeated name is NAME#2")
        ->type_name("A,B");
    command
        .add_option("--top", FTop,
                    "list the N most frequent values of each field, most frequent first "
                    "(default 3; 0: no top column)")
        ->type_name("N");
    AddResultFormat(command, FFormat);
    command.footer(
        "One row a field: its type (as --types and --infer-types make it), the records, the "
        "nulls (empty cells; of a typed field also cells not of its type, NA and the like; of a "
        "String field also spaces alone and NA, N/A, #N/A, NaN, null, None, <NA>), the distinct "
        "values, the least and greatest value in the type's order, the shortest and longest "
        "text (String fields, in bytes), and for numbers (Integer, Largeint, Float) the exact "
        "sum (whole numbers in 64 bits), the mean, the sample standard deviation, the median "
        "and the quartiles (as Python's statistics.quantiles with method='inclusive'), then "
        "the most frequent values with their counts. Without --types or --infer-types every "
        "field is a String field: min and max by bytes, no sum or mean.");
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TViewOptions view = ViewOf(FView, command);
    // The default of 3 applies when --top is absent. An explicit 0 is passed on to ColumnStats and
    // also leaves the top column out below.
    const int top = command.count("--top") > 0 ? ParseLimit(FTop, "--top") : 3;
    const TTextFormat format = FormatOf(FFormat);
    RequireFilterExpression(FView, command);
    // The field list is parsed before the session is opened, but can be matched to real fields
    // only once the table is there.
    const std::vector<TFieldItem> wanted = ParseFieldList(FFields, "--fields", fuSelect);

    TPackageSession session(PackageFileOf(options));
    TDataSet& table = OpenView(session, options, view);
    // A field asked for twice is described once, at its first place, because AnalysisColumns drops
    // repeats.
    const TAnalysisColumns columns = AnalysisColumns(table, SelectFieldList(table, wanted));
    // The reader and the activity live inside the lambda, so both are gone before the first row is
    // written.
    const TStatsResult stats = [&] {
      const TActivity working("working out the statistics of '" + view.File + "'");
      const TAnalysisRows rows(session.GetRecordCells(), table, columns.Fields, columns.Names);
      return ColumnStats(rows, {top});
    }();
    // Two leading columns and the thirteen figures make 15, or 16 with the top column.
    std::vector<std::string> names{"field", "type"};
    std::vector<TColumnKind> kinds{ckText, ckText};
    for (const char* figure : kFigures) {
      names.push_back(figure);
      // Compared as a string_view because == on two char pointers would compare addresses, not
      // text.
      const std::string_view f = figure;
      // The least and greatest value may belong to a field of any type, so they are text columns;
      // the other figures are numbers.
      kinds.push_back(f == "min" || f == "max" ? ckText : ckNumber);
    }
    if (top > 0) {
      names.push_back("top");
      kinds.push_back(ckText);
    }
    WriteResultRows(std::cout, format, names, kinds, stats.Columns.size(),
                    [&](std::size_t r, std::vector<std::string>& values) {
                      const TColumnStats& c = stats.Columns[r];
                      const auto number = [](std::int64_t n) { return std::to_string(n); };
                      // A length may be absent, and is then an empty cell, not a 0 that would read
                      // as a real length.
                      const auto length = [](const std::optional<std::int64_t>& n) {
                        return n ? std::to_string(*n) : std::string();
                      };
                      // Must follow the order of kFigures after the name and type, since nothing
                      // ties a value to its heading but its place. A figure added there needs its
                      // value here at the same position.
                      values = {c.Name,
                                FieldTypeName(c.Type),
                                number(c.Count),
                                number(c.Nulls),
                                number(c.Distinct),
                                CellValueText(c.Min),
                                CellValueText(c.Max),
                                length(c.MinLength),
                                length(c.MaxLength),
                                CellValueText(c.Sum),
                                CellValueText(c.Mean),
                                CellValueText(c.StdDev),
                                CellValueText(c.Q1),
                                CellValueText(c.Median),
                                CellValueText(c.Q3)};
                      // The same condition as for the heading, so that rows and headings stay
                      // equally long.
                      if (top > 0) values.push_back(TopText(c.Top));
                    });
    // Comes after the rows are written; the loop below needs just the name, type and sum kind from
    // the result.
    table.Close();
    int status = 0;
    for (const TColumnStats& c : stats.Columns) {
      // An overflow in one field does not stop the others: each such field gets its own message,
      // and the status becomes 1 after all rows have been printed.
      if (c.Sum.Kind != cvOverflow) continue;
      // Brings the rows out before the message when both streams go to the same terminal.
      std::cout.flush();
      std::cerr << "lstore: the sum of '" << c.Name << "' does not fit in "
                << (c.Type == ftFloat ? "a double" : "64 bits") << "; it is shown empty\n";
      status = 1;
    }
    return status;
  }

 private:
  TViewArgs FView;
  std::string FFields;  // names separated by commas
  std::string FTop;     // a whole number from 0, checked after parsing
  std::string FFormat;
};

}  // namespace

std::unique_ptr<TCommand> MakeStatsCommand() {
  return std::make_unique<TStatsCommand>();
}
