// lstore find FILE KEY...: FindKey, and the record it finds.
#include <unistd.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "dataset/RecordStream.h"

#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/TsvWriter.h"
#include "tools/lstore/output/VisibleOut.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// The record found, with its number in view: on a terminal for people,
// shown visibly, else as TSV.
void WriteFound(long long number, const std::vector<std::string>& values) {
  if (::isatty(STDOUT_FILENO)) {
    TVisibleOut out(std::cout);
    out.Message(std::to_string(number));
    for (const std::string& value : values) out.Lines("\t").Text(value);
    out.EndLine();
  } else {
    std::cout << number << '\t' << TsvLine(values) << '\n';
  }
}

// The first streamed record whose first field is the key, byte for byte.
class TFirstWithKey final : public TRecordStreamSink {
 public:
  explicit TFirstWithKey(std::string key) : FKey(std::move(key)) {}
  bool Hand(const TStreamedRun& run, std::string&) override {
    for (std::size_t r = 0; r < run.Count; ++r) {
      const std::string_view* texts = run.Texts + r * run.Width;
      if (texts[0] != FKey) continue;
      FNumber = run.First + static_cast<long long>(r);
      FValues.assign(texts, texts + run.Width);
      return false;
    }
    return true;
  }
  [[nodiscard]] bool Found() const noexcept { return FNumber > 0; }
  [[nodiscard]] long long GetNumber() const noexcept { return FNumber; }
  [[nodiscard]] const std::vector<std::string>& GetValues() const noexcept { return FValues; }

 private:
  std::string FKey;
  long long FNumber = 0;
  std::vector<std::string> FValues;
};

class TFindCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file; - reads standard input");
    command
        .add_option("KEY", FKeys,
                    "the value the first field must have, exactly (case counts); with --sort one "
                    "for each of the first sort fields")
        ->required();
    AddSort(command, FView);
    AddStream(command, FView);
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TViewOptions view = ViewOf(FView, command);
    if (FKeys.size() > 1 && view.Sort.empty())
      throw EUsageError("find takes one KEY; more than one need --sort");
    TPackageSession session(PackageFileOf(options));
    bool found = false;
    if (StreamsView(options, view)) {
      // The first record whose first field is the key, as FindKey finds it.
      TDataSet& table = OpenStreamView(session, options, view);
      TFirstWithKey sink(FKeys.front());
      if (table.GetFieldCount() > 0) session.StreamRecords(table, SelectFields(table, {}), sink);
      found = sink.Found();
      if (found) WriteFound(sink.GetNumber(), sink.GetValues());
      table.Close();
    } else {
      TDataSet& table = OpenView(session, options, view);
      // FindKey with the keys: one on the first field, or with --sort one per
      // leading sort field.
      found = session.FindKey(table, FKeys);
      if (found)
        WriteFound(table.GetRecNo(),
                   CurrentValues(table, SelectFields(table, {}), session.GetRecordTexts(),
                                 session.GetFieldText()));
      table.Close();
    }
    if (found) return 0;
    TVisibleOut err(std::cerr);
    err.Message(FKeys.size() > 1 ? "lstore: no record has the keys "
                                 : "lstore: no record has the key ");
    for (std::size_t i = 0; i < FKeys.size(); ++i)
      err.Message(i == 0 ? "'" : ", '").Text(FKeys[i]).Message("'");
    err.EndLine();
    return 1;
  }

 private:
  TViewArgs FView;
  std::vector<std::string> FKeys;
};

}  // namespace

std::unique_ptr<TCommand> MakeFindCommand() {
  return std::make_unique<TFindCommand>();
}
