// lstore count FILE: the number of records in view.
#include <iostream>

#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/StreamedRecords.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// Prints the number of records in view, alone on a line, by one of two paths. When StreamsView
// accepts the view, the records run through a TStreamedCount sink that keeps the tally; otherwise
// the opened table is asked for its record count. Both paths note surplus fields before printing
// and close the table before returning 0.
class TCountCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file; - reads standard input");
    AddFilter(command, FView, "count only the records this expression keeps");
    AddStream(command, FView);
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TViewOptions view = ViewOf(FView, command);
    RequireFilterExpression(FView, command);
    TPackageSession session(PackageFileOf(options));
    if (StreamsView(options, view)) {
      TDataSet& table = OpenStreamView(session, options, view);
      TStreamedCount count;
      // The field list is empty because the sink is asked only for how many records passed.
      session.StreamRecords(table, {}, count);
      NoteSurplusFields(session, table, "show --ragged");
      std::cout << count.GetRecords() << '\n';
      table.Close();
      return 0;
    }
    TDataSet& table = OpenView(session, options, view);
    NoteSurplusFields(session, table, "show --ragged");
    std::cout << table.GetRecordCount() << '\n';
    table.Close();
    return 0;
  }

 private:
  TViewArgs FView;
};

}  // namespace

std::unique_ptr<TCommand> MakeCountCommand() {
  return std::make_unique<TCountCommand>();
}
