// lstore group FILE --by F[,G] --agg count,sum:X,...: one row per group of
// the records in view with its aggregates (analysis/GroupBy.h), in the
// order of the group keys unless --sort says otherwise.
#include <iostream>

#include "analysis/AnalysisError.h"
#include "analysis/GroupBy.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/AnalysisRows.h"
#include "tools/lstore/output/ResultRows.h"
#include "tools/lstore/output/StreamedRecords.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// Groups the records in view by the key fields and prints one row for each group, keys first and
// aggregates after. Run turns the option texts into field items and aggregates, opens the table,
// and resolves the names to TField pointers. It then gives the columns distinct names, because the
// grouping, the sort and the output find columns by name. The groups come from streamed parts or
// from the opened table's cells. Write and ReportOverflows both read that one result, and both
// must run before the table is closed.
class TGroupCommand final : public TCommand {
 public:
  // Binds each option to a member by reference, so this object has to outlive the parsing of the
  // command line. The members hold raw text until Run parses them.
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file; - reads standard input");
    command
        .add_option("--by", FBy,
                    "the key fields: one group per distinct value (or combination); names, "
                    "\"quoted, names\", 1-based positions (3) and ranges (4-6); a later field of "
                    "a repeated name is NAME#2")
        ->type_name("F,G")
        ->required();
    command
        .add_option("--agg", FAggregates,
                    "the aggregates of each group, separated by commas (default: count): count "
                    "(its records), count:F (its values of F), sum:F, mean:F, stdev:F (of a "
                    "number field), min:F, max:F (by F's type), distinct:F (its distinct values "
                    "of F)")
        ->type_name("count,sum:F,...");
    AddFilter(command, FView, "group only the records this expression keeps");
    AddStream(command, FView);
    AddTablePath(command, FView);
    command
        .add_option("--sort", FSort,
                    "the order of the groups: key fields and aggregates (as written in --agg), "
                    "'-' before one for descending; equal groups in key order (default: key "
                    "order)")
        ->type_name("-count,F");
    AddResultFormat(command, FFormat);
    command.footer(
        "A String key's value is its text as it stands (an empty cell is a group of its own); "
        "a typed key's is its value, empty for cells without one. Aggregates skip the cells "
        "without a value (of a String field also spaces alone and NA, N/A, #N/A, NaN, null, "
        "None, <NA>). Whole numbers are summed exactly in 64 bits, floats with compensated "
        "summation; sum, mean and stdev need a number field (--types or --infer-types).");
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    // --sort orders the groups, not the records.
    const TViewOptions view = UnsortedViewOf(FView);
    const TTextFormat format = FormatOf(FFormat);
    RequireFilterExpression(FView, command);
    const std::vector<TFieldItem> by = ParseFieldList(FBy, "--by", fuSelect);
    if (by.empty()) throw EUsageError("--by wants at least one field");
    std::vector<TAggregate> aggregates;
    try {
      // Asking whether --agg was given, not whether its text is empty, keeps the default for a
      // missing option; an empty --agg goes to the parser as it stands.
      aggregates = ParseAggregates(command.count("--agg") > 0 ? FAggregates : "count");
    } catch (const EAnalysisError& e) {
      // The analysis knows nothing of command-line options, so its error is turned into a usage
      // error with the option's name in front.
      throw EUsageError("--agg: " + e.GetMessage());
    }

    TPackageSession session(PackageFileOf(options));
    // This one choice decides how the table is opened here and how the groups are made below. The
    // two must agree: StreamRecords goes with OpenStreamView, the record cells with OpenView.
    const bool stream = StreamsView(options, view) || StreamsByChoice(options, view);
    TDataSet& table =
        stream ? OpenStreamView(session, options, view) : OpenView(session, options, view);
    // The fields the keys and aggregates name, each a column once, under a
    // name of its own.
    const std::vector<TField*> keyFields = SelectFieldList(table, by);
    std::vector<TField*> fields = keyFields;
    // Runs parallel to aggregates, with null where no field is named. With --by City --agg
    // count,sum:Pop,max:Pop it becomes {null, Pop, Pop} and fields becomes {City, Pop, Pop}, which
    // AnalysisColumns reduces to City and Pop.
    std::vector<TField*> aggregated(aggregates.size(), nullptr);
    for (std::size_t i = 0; i < aggregates.size(); ++i) {
      // A plain count has no field to look up; its slot stays null, and the renaming loop below
      // passes over it.
      if (aggregates[i].Kind == akCount) continue;
      aggregated[i] = SelectFieldList(table, {TFieldItem{aggregates[i].Field}}).front();
      fields.push_back(aggregated[i]);
    }
    const TAnalysisColumns columns = AnalysisColumns(table, fields);
    std::vector<std::string> keys;
    for (TField* field : keyFields) keys.push_back(columns.NameOf(field));
    // Replaces the field as typed with its column's name, so that the grouping and kindOf find it.
    // This has to come before ParseGroupSort, which is given the renamed aggregates.
    for (std::size_t i = 0; i < aggregates.size(); ++i)
      if (aggregated[i] != nullptr) aggregates[i].Field = columns.NameOf(aggregated[i]);
    TGroupOptions grouping;
    try {
      if (command.count("--sort") > 0) grouping.Sort = ParseGroupSort(FSort, keys, aggregates);
      const TActivity working("grouping the records of '" + view.File + "'");
      const TGroups groups = [&] {
        if (stream) {
          // Straight from the file: the texts are copied, the parts'
          // buffers being reused.
          const TGroupJob job(SourceColumnsOf(columns), keys, aggregates, grouping, false);
          // The parts are made by job and filled by StreamRecords, and Finish makes one result of
          // them. The lambda refers to job, so job must outlive parts.
          TStreamedParts parts([&] { return job.NewPart(); });
          session.StreamRecords(table, columns.Fields, parts);
          return job.Finish(parts.Take());
        }
        const TAnalysisRows rows(session.GetRecordCells(), table, columns.Fields, columns.Names);
        return GroupBy(rows, keys, aggregates, grouping);
      }();
      // The rows are written before the overflows are reported, so a sum that does not fit still
      // leaves the other results on standard output.
      Write(groups, columns, format);
      // The groups' texts are the table's cells: done with them before it
      // closes.
      const int status = ReportOverflows(groups);
      table.Close();
      return status;
    } catch (const EAnalysisError& e) {
      // Covers the sort text as well as the grouping itself: an analysis error from either ends as
      // a usage error.
      throw EUsageError(e.GetMessage());
    }
  }

 private:
  static void Write(const TGroups& groups, const TAnalysisColumns& columns, TTextFormat format) {
    std::vector<std::string> names;
    std::vector<TColumnKind> kinds;
    // The name must be one of columns.Names, as the position found is used as an index without a
    // test for a miss. That holds here because Run took the key and aggregate names from NameOf.
    const auto kindOf = [&](const std::string& name) {
      const auto at = std::find(columns.Names.begin(), columns.Names.end(), name);
      return ColumnKinds({columns.Fields[static_cast<std::size_t>(at - columns.Names.begin())]})
          .front();
    };
    for (const TSourceColumn& key : groups.GetKeyColumns()) {
      names.push_back(key.Name);
      kinds.push_back(kindOf(key.Name));
    }
    for (const TAggregate& a : groups.GetAggregates()) {
      names.push_back(AggregateName(a));
      // A least or greatest value is a value of the field and keeps the field's kind; the other
      // aggregates are shown as numbers.
      kinds.push_back(a.Kind == akMin || a.Kind == akMax ? kindOf(a.Field) : ckNumber);
    }
    // Aggregates start at index k in a row. With two keys and three aggregates, values 0 and 1 are
    // the keys and 2 to 4 the aggregates, in the order of names and kinds. The callback assigns by
    // index, so it relies on a slot being there for each name.
    const std::size_t k = groups.GetKeyColumns().size();
    WriteResultRows(std::cout, format, names, kinds, groups.GetRowCount(),
                    [&](std::size_t r, std::vector<std::string>& values) {
                      for (std::size_t i = 0; i < k; ++i)
                        values[i] = CellValueText(groups.GetKey(r, i));
                      for (std::size_t a = 0; a < groups.GetAggregates().size(); ++a)
                        values[k + a] = CellValueText(groups.GetAggregate(r, a));
                    });
  }

  // Says on standard error which sums did not fit, shown empty: a failure.
  static int ReportOverflows(const TGroups& groups) {
    int status = 0;
    for (std::size_t a = 0; a < groups.GetAggregates().size(); ++a) {
      std::size_t count = 0;
      std::size_t first = 0;
      for (std::size_t r = 0; r < groups.GetRowCount(); ++r) {
        if (groups.GetAggregate(r, a).Kind != cvOverflow) continue;
        // Remembers the first group that overflowed while counting them all: the message quotes
        // that group and gives the rest as a number, so three overflows read as one key "(and 2
        // more)".
        if (count++ == 0) first = r;
      }
      if (count == 0) continue;
      // Sends the rows out first, so that on a shared terminal the message comes after the table
      // it speaks of.
      std::cout.flush();
      std::string key;
      for (std::size_t i = 0; i < groups.GetKeyColumns().size(); ++i)
        key += (i > 0 ? ", " : "") + CellValueText(groups.GetKey(first, i));
      std::cerr << "lstore: " << AggregateName(groups.GetAggregates()[a]) << " does not fit in "
                << (groups.GetAggregateType(a) == ftFloat ? "a double" : "64 bits")
                << " in the group '" << key << "'"
                << (count > 1 ? " (and " + std::to_string(count - 1) + " more)" : "")
                << "; shown empty\n";
      // One aggregate that overflowed is enough for status 1; the loop goes on so that the others
      // are reported too.
      status = 1;
    }
    return status;
  }

  TViewArgs FView;
  std::string FBy;          // names separated by commas
  std::string FAggregates;  // aggregates separated by commas
  std::string FSort;
  std::string FFormat;
};

}  // namespace

std::unique_ptr<TCommand> MakeGroupCommand() {
  return std::make_unique<TGroupCommand>();
}
