// lstore paste FILE: the clipboard's rows appended to the table, which is
// written back.
#include <iostream>

#include "host/app/Clipboard.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/ClipboardSetUp.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

class TPasteCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the table file the rows are appended to");
  }

  int Run(const TGlobalOptions& options, const CLI::App&) override {
    TPackageSession session(PackageFileOf(options));
    TViewOptions view;
    view.File = FView.File;
    TDataSet& table = OpenView(session, options, view);
    // The text is read once: what is judged below is what the component
    // pastes (a desktop clipboard could change between two reads). The
    // component refuses a text it cannot take whole, naming the line.
    const std::string text = [] {
      const TActivity reading("reading the clipboard");
      return Clipboard().GetAsText();
    }();
    Clipboard().SetBackend(nullptr);
    Clipboard().SetAsText(text);
    if (text.empty()) RequireClipboard();
    if (text.empty()) throw Exception("the clipboard holds no text");
    const int before = table.GetRecordCount();
    NoteClipboardDivider([&] { session.PasteFromClipboard(table); });
    const int appended = table.GetRecordCount() - before;
    table.Close();
    std::cout << appended << '\n';
    return 0;
  }

 private:
  TViewArgs FView;  // the table file
};

}  // namespace

std::unique_ptr<TCommand> MakePasteCommand() {
  return std::make_unique<TPasteCommand>();
}
