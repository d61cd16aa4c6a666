// lstore find FILE KEY...: FindKey, and the record it finds.
#include <unistd.h>

#include <iostream>

#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/TsvWriter.h"
#include "tools/lstore/output/VisibleOut.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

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
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TViewOptions view = ViewOf(FView, command);
    if (FKeys.size() > 1 && view.Sort.empty())
      throw EUsageError("find takes one KEY; more than one need --sort");
    TPackageSession session(PackageFileOf(options));
    TDataSet& table = OpenView(session, options, view);
    // FindKey with the keys: one on the first field, or with --sort one per
    // leading sort field.
    const bool found = session.FindKey(table, FKeys);
    if (found) {
      // On a terminal the record is for people: shown visibly, not as TSV.
      const std::vector<std::string> values = CurrentValues(
          table, SelectFields(table, {}), session.GetRecordTexts(), session.GetFieldText());
      if (::isatty(STDOUT_FILENO)) {
        TVisibleOut out(std::cout);
        out.Message(std::to_string(table.GetRecNo()));
        for (const std::string& value : values) out.Lines("\t").Text(value);
        out.EndLine();
      } else {
        std::cout << table.GetRecNo() << '\t' << TsvLine(values) << '\n';
      }
    }
    table.Close();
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
