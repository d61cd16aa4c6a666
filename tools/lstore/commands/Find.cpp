// lstore find FILE KEY...: FindKey, and the record it finds.
#include <unistd.h>

#include <iostream>

#include "host/rtl/VisibleText.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/TableWriter.h"
#include "tools/lstore/output/TsvWriter.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

class TFindCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file; - reads standard input");
    command
        .add_option("KEY", FKeys,
                    "the key, compared exactly (case counts); with --sort one for each leading "
                    "sort field")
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
      const std::vector<std::string> values =
          CurrentValues(table, SelectFields(table, {}), session.GetRecordTexts());
      std::cout << table.GetRecNo() << '\t'
                << (::isatty(STDOUT_FILENO) ? VisibleLine(values) : TsvLine(values)) << '\n';
    }
    table.Close();
    if (found) return 0;
    std::string keys;
    for (const std::string& key : FKeys)
      keys += (keys.empty() ? "'" : ", '") + VisibleText(key) + "'";
    std::cerr << "lstore: no record has the key" << (FKeys.size() > 1 ? "s " : " ") << keys << '\n';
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
