// lstore freq FILE --fields F[,G]: how often each value (or combination of
// values) occurs among the records in view (analysis/Frequencies.h), the
// most frequent first.
#include <charconv>
#include <iostream>

#include "analysis/Frequencies.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/AnalysisRows.h"
#include "tools/lstore/output/ResultRows.h"
#include "tools/lstore/output/StreamedRecords.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// A share of the records as a percentage with two decimals ("33.33").
std::string PercentText(double share) {
  // A share of 0 to 1 needs at most the six characters of "100.00", well within the buffer.
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, share * 100, std::chars_format::fixed, 2).ptr;
  // to_chars writes no terminating null, so the end pointer marks the length. It also ignores the
  // locale, so the separator is a point: 0.125 gives "12.50".
  return std::string(text, end);
}

// Run parses the options before it creates the session, then counts along a streamed or an
// opened-table path. Both end in one TFrequencies, so the code that prints the rows is the same
// for either.
class TFreqCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file; - reads standard input");
    command
        .add_option("--fields", FFields,
                    "the fields whose values (or combinations of values) are counted: names, "
                    "\"quoted, names\", 1-based positions (3) and ranges (4-6); a later field of "
                    "a repeated name is NAME#2")
        ->type_name("F,G")
        ->required();
    AddFilter(command, FView, "count among the records this expression keeps only");
    AddStream(command, FView);
    AddTablePath(command, FView);
    command.add_option("--limit", FLimit, "print at most N values, the most frequent")
        ->type_name("N");
    AddResultFormat(command, FFormat);
    command.footer(
        "One row a distinct value (or combination): the values, how many records hold it and "
        "their percentage of the records in view; the most frequent first, equal counts in "
        "the order of the values (texts byte by byte, typed values by value, no value first). "
        "A String field's value is its text as it stands (an empty cell is the empty text); a "
        "typed field's is its value (1.50 and 1.5 are one), empty for a cell without one.");
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TViewOptions view = ViewOf(FView, command);
    TFrequencyOptions frequency;
    // Parsed only when the option was given; otherwise FLimit is empty and the default of
    // TFrequencyOptions stands.
    if (command.count("--limit") > 0) frequency.Limit = ParseLimit(FLimit, "--limit");
    const TTextFormat format = FormatOf(FFormat);
    RequireFilterExpression(FView, command);
    const std::vector<TFieldItem> wanted = ParseFieldList(FFields, "--fields", fuSelect);
    if (wanted.empty()) throw EUsageError("--fields wants at least one field");

    TPackageSession session(PackageFileOf(options));
    // Either test is enough to stream. The flag is kept because the way the table is opened here
    // must match the way it is read in the lambda below.
    const bool stream = StreamsView(options, view) || StreamsByChoice(options, view);
    TDataSet& table =
        stream ? OpenStreamView(session, options, view) : OpenView(session, options, view);
    // The names can be resolved to fields only once the table is open. The order of columns.Fields
    // is the order of the key columns in each printed row.
    const TAnalysisColumns columns = AnalysisColumns(table, SelectFieldList(table, wanted));
    // Calling the lambda on the spot lets freq be const although two paths produce it, and ends
    // the activity before any row is written.
    const TFrequencies freq = [&] {
      const TActivity working("counting the values of '" + view.File + "'");
      if (stream) {
        // Straight from the file: the texts are copied, the parts' buffers
        // being reused.
        const TFrequencyJob job(SourceColumnsOf(columns), frequency, false);
        // The factory captures job by reference, so job has to outlive parts. Once the stream has
        // ended, Take hands over the parts and Finish makes the single result from them.
        TStreamedParts parts([&] { return job.NewPart(); });
        session.StreamRecords(table, columns.Fields, parts);
        return job.Finish(parts.Take());
      }
      const TAnalysisRows rows(session.GetRecordCells(), table, columns.Fields, columns.Names);
      return CountFrequencies(rows, frequency);
    }();
    std::vector<std::string> names = columns.Names;
    std::vector<TColumnKind> kinds = ColumnKinds(columns.Fields);
    // Names and kinds grow in step, so that each heading keeps its kind: --fields A,B gives the
    // columns A, B, count and percent.
    names.insert(names.end(), {"count", "percent"});
    kinds.insert(kinds.end(), {ckNumber, ckNumber});
    const std::size_t keys = columns.Fields.size();
    // The callback fills row r by index and relies on values having one slot for each name. With
    // two fields, keys is 2: slots 0 and 1 take the values, slot 2 the count and slot 3 the
    // percentage.
    WriteResultRows(std::cout, format, names, kinds, freq.GetRowCount(),
                    [&](std::size_t r, std::vector<std::string>& values) {
                      for (std::size_t k = 0; k < keys; ++k)
                        values[k] = CellValueText(freq.GetValue(r, k));
                      values[keys] = std::to_string(freq.GetCount(r));
                      values[keys + 1] = PercentText(freq.GetShare(r));
                    });
    table.Close();
    return 0;
  }

 private:
  TViewArgs FView;
  std::string FFields;  // names separated by commas
  std::string FLimit;   // a whole number from 0, checked after parsing
  std::string FFormat;
};

}  // namespace

std::unique_ptr<TCommand> MakeFreqCommand() {
  return std::make_unique<TFreqCommand>();
}
