// lstore browse (see Browse.h): the package session as the browser's host.
#include "tools/lstore/browse/Browse.h"

#include <unistd.h>

#include "host/classes/PropInfo.h"
#include "host/db/Fields.h"
#include "host/db/IndexFields.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Progress.h"
#include "host/ui/Browser.h"
#include "host/ui/CursesTerminal.h"
#include "tools/lstore/browse/Sheets.h"
#include "tools/lstore/session/ClipboardSetUp.h"
#include "tools/lstore/session/FilterError.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// What the browser asks of the component beyond the dataset framework.
class TLstoreBrowseHost : public TBrowseHost {
 public:
  explicit TLstoreBrowseHost(const TPackageSession& session) : FSession(session) {}

  bool FindKey(TDataSet& table, const std::string& key) override {
    return FSession.FindKey(table, key);
  }
  [[nodiscard]] bool CanPaste() const override { return true; }
  void PasteFromClipboard(TDataSet& table) override {
    // Standard input is where browse reads its keys.
    RequireClipboard("use --clipboard-file FILE");
    NoteClipboardDivider([&] { FSession.PasteFromClipboard(table); });
  }
  [[nodiscard]] std::optional<bool> GetModified(TDataSet& table) override {
    return FSession.GetModified(table);
  }
  void CancelChanges(TDataSet& table) override { FSession.CancelChanges(table); }
  bool WriteBack(TDataSet& table) override {
    FSession.WriteBack(table);
    return true;
  }
  [[nodiscard]] bool IsChangedElsewhere(const std::exception& error) const override {
    return dynamic_cast<const EFileChanged*>(&error) != nullptr;
  }
  void ForceWriteBack(TDataSet& table) override { FSession.ForceWriteBack(table); }
  bool Sort(TDataSet& table, const TField* field, bool descending) override {
    std::vector<TIndexFieldName> order;
    if (field != nullptr) order.push_back({field->GetFieldName(), descending});
    SetPropText(table, "IndexFieldNames", IndexFieldNamesText(order));
    return true;
  }
  [[nodiscard]] std::unique_ptr<TSheet> FrequencySheet(TDataSet& table, TField& field) override {
    return MakeFrequencySheet(FSession.GetRecordCells(), table, field);
  }
  [[nodiscard]] std::unique_ptr<TSheet> DescribeSheet(TDataSet& table) override {
    return MakeDescribeSheet(FSession.GetRecordCells(), table);
  }
  [[nodiscard]] std::vector<TSortField> GetSortOrder(TDataSet& table) override {
    std::vector<TSortField> order;
    for (const TIndexFieldName& entry : SplitIndexFieldNames(GetPropText(table, "IndexFieldNames")))
      order.push_back({entry.Name, entry.Descending});
    return order;
  }
  // The caret and the hint that the command line shows, for the / prompt.
  [[nodiscard]] std::optional<TFilterFault> DescribeFilterError(const std::exception& error,
                                                                const std::string& text,
                                                                TDataSet& table) const override {
    const std::optional<TFilterErrorShown> shown = ShowFilterError(error, text, table);
    if (!shown) return std::nullopt;
    return TFilterFault{shown->Message, shown->Position, shown->Hint};
  }

 private:
  const TPackageSession& FSession;
};

}  // namespace

void RunBrowse(const TGlobalOptions& options, const TViewOptions& view) {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0)
    throw EUsageError("browse needs a terminal");
  TPackageSession session(PackageFileOf(options));
  TDataSet& table = OpenView(session, options, view);
  // Once the screen is the browser's, a progress line on standard error
  // (a reopen after Ctrl-S of a large table) would write across it.
  SetProgressHandler({});
  TLstoreBrowseHost host(session);
  try {
    TBrowser browser(table, host, view.File);
    TCursesTerminal terminal;
    browser.Run(terminal);
  } catch (...) {
    // Nobody said yes to writing: the file stays as it is.
    if (table.GetActive()) {
      session.CancelChanges(table);
      table.Close();
    }
    throw;
  }
  // The terminal went away with the table open: nobody said yes either.
  if (table.GetActive()) {
    session.CancelChanges(table);
    table.Close();
  }
}
