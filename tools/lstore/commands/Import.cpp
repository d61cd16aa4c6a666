// lstore import FILE: a new table file made from the clipboard's table.
#include <iostream>

#include "host/classes/PropInfo.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/ClipboardSetUp.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// Makes a new table, names its file, fills it from the clipboard, then marks it modified, closes
// it and prints its record count.
class TImportCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    command.add_option("FILE", FFile, "the table file to write")->required();
  }

  int Run(const TGlobalOptions& options, const CLI::App&) override {
    TPackageSession session(PackageFileOf(options));
    TDataSet& table = session.NewTable(options.Settings);
    SetPropText(table, "FileName", FFile);
    {
      // The inner block ends this activity before the checks and the output that follow.
      const TActivity reading("reading the clipboard");
      RequireClipboard();
      NoteClipboardDivider([&] { session.CreateFromClipboard(table); });
    }
    // Stops before the table is marked modified, so a clipboard without a header line is an error
    // and not an empty import.
    if (table.GetFieldCount() == 0)
      throw Exception("The clipboard holds no table (its first line names the fields)");
    // Taken while the table is open, since it is printed after Close.
    const int records = table.GetRecordCount();
    session.MarkModified(table);
    table.Close();
    std::cout << records << '\n';
    return 0;
  }

 private:
  std::string FFile;
};

}  // namespace

std::unique_ptr<TCommand> MakeImportCommand() {
  return std::make_unique<TImportCommand>();
}
