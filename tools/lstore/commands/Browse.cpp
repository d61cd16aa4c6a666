// lstore browse FILE: the table in a terminal grid (browse/Browse.h).
#include "tools/lstore/browse/Browse.h"
#include "host/ui/Browser.h"
#include "tools/lstore/commands/Commands.h"

namespace {

// Binds the grid command's file, filter and sort options to one TViewArgs, which Run turns into
// view options and hands to RunBrowse; what that answers is the exit status.
class TBrowseCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file");
    AddFilter(command, FView,
              "start with only the records this expression keeps (/ in the grid changes it)");
    AddSort(command, FView);
    command.footer(BrowseKeysHelp());
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TViewOptions view = ViewOf(FView, command);
    // Needs the parsed command, because FView.Filter is empty both for a --filter given empty and
    // for none.
    RequireFilterExpression(FView, command);
    return RunBrowse(options, view);
  }

 private:
  TViewArgs FView;
};

}  // namespace

std::unique_ptr<TCommand> MakeBrowseCommand() {
  return std::make_unique<TBrowseCommand>();
}
