// lstore browse (see Browse.h): the package session as the browser's host,
// and the recovery of what a session that ended without the user's word
// did not write (Recovery.h).
#include "tools/lstore/browse/Browse.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>

#include "host/classes/PropInfo.h"
#include "host/db/Fields.h"
#include "host/db/IndexFields.h"
#include "host/rtl/EndSignals.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Progress.h"
#include "host/rtl/VisibleText.h"
#include "host/ui/Browser.h"
#include "host/ui/CursesTerminal.h"
#include "tools/lstore/browse/Recovery.h"
#include "tools/lstore/browse/Sheets.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/ClipboardSetUp.h"
#include "tools/lstore/session/FilterError.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// The recovery file a session applied, which goes once the table that holds
// its changes is written.
class TAppliedRecovery {
 public:
  void Set(std::string path) { FPath = std::move(path); }
  [[nodiscard]] const std::optional<std::string>& Get() const noexcept { return FPath; }
  // The table was written: the recovery is in the file now.
  void Written() {
    if (!FPath) return;
    std::error_code ignored;
    std::filesystem::remove(*FPath, ignored);
    FPath.reset();
  }

 private:
  std::optional<std::string> FPath;
};

// What the browser asks of the component beyond the dataset framework.
class TLstoreBrowseHost : public TBrowseHost {
 public:
  TLstoreBrowseHost(const TPackageSession& session, TSessionChanges& changes,
                    TAppliedRecovery& applied)
      : FSession(session), FChanges(changes), FApplied(applied) {}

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
  void CancelChanges(TDataSet& table) override {
    FCancelled = true;
    FSession.CancelChanges(table);
  }
  bool WriteBack(TDataSet& table) override {
    FSession.WriteBack(table);
    Written();
    return true;
  }
  [[nodiscard]] bool IsChangedElsewhere(const std::exception& error) const override {
    return dynamic_cast<const EFileChanged*>(&error) != nullptr;
  }
  void ForceWriteBack(TDataSet& table) override {
    FSession.ForceWriteBack(table);
    Written();
  }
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
  // Whether the user chose to quit without writing.
  [[nodiscard]] bool GetCancelled() const noexcept { return FCancelled; }

 private:
  // The file holds the table as it stands now.
  void Written() {
    FChanges.Rebase();
    FApplied.Written();
  }

  const TPackageSession& FSession;
  TSessionChanges& FChanges;
  TAppliedRecovery& FApplied;
  bool FCancelled = false;
};

std::string FileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Offers the oldest recovery file of the table: to apply its changes, to
// discard it, or to keep it for later.
void OfferRecovery(TBrowser& browser, const TPackageSession& session, TDataSet& table,
                   const std::string& path, TAppliedRecovery& applied) {
  const std::string name = VisibleText(FileNameOf(path));
  const auto discard = [path, name]() -> std::string {
    std::error_code error;
    if (!std::filesystem::remove(path, error) && error)
      throw EInOutError::ForFile("Cannot remove", path, error.value());
    return "Discarded " + name;
  };
  const std::string later = name + " stays: the next browse offers it again";
  std::optional<TRecovery> recovery;
  try {
    recovery = ReadRecovery(path);
  } catch (const std::exception& e) {
    browser.Offer(VisibleMessage(e.what()), "d discards it, Esc keeps it", "d",
                  [discard, later](char answer) { return answer == 'd' ? discard() : later; });
    return;
  }
  browser.Offer(
      "Found " + name,
      "Apply " + recovery->Summary() + " left unwritten? (a applies, d discards, Esc later)", "ad",
      [&session, &table, &applied, path, name, discard, later,
       r = *recovery](char answer) -> std::string {
        if (answer == 'd') return discard();
        if (answer != 'a') return later;
        int none = 0;
        try {
          none = ApplyRecovery(r, table, session);
        } catch (const Exception& e) {
          throw Exception(e.GetMessage() + " (the changes stay in " + name + ")");
        }
        applied.Set(path);
        return "Applied " + r.Summary() + " from " + name +
               ": look them over, ^S or q writes them" +
               (none == 0 ? std::string()
                          : "; " + std::to_string(none) +
                                (none == 1 ? " typed value that reads as none was left empty"
                                           : " typed values that read as none were left empty"));
      });
}

// What ended the session without the user's word, for the recovery file
// and the message.
std::string WhyEnded(int signal) {
  if (signal == SIGHUP) return "the terminal hung up";
  if (signal == SIGTERM) return "lstore was told to end (SIGTERM)";
  return "the terminal went away";
}

// Keeps what the session did not write, when it ended without the user's
// word: the pending edit posted (or noted when it cannot be), and the
// changes written to a recovery file. Answers the file, or nothing when
// nothing was changed.
std::optional<std::string> KeepUnwritten(const TPackageSession& session, TDataSet& table,
                                         TBrowser& browser, TSessionChanges& changes,
                                         const TAppliedRecovery& applied, const std::string& file,
                                         const std::string& why) {
  std::vector<std::string> notes;
  const TDataSetState state = table.GetState();
  if (state == dsEdit || state == dsInsert) {
    const std::optional<std::string> typed = browser.GetGrid().GetEditorText();
    try {
      table.Post();  // takes the editor's text
    } catch (const std::exception& e) {
      notes.push_back("not kept: the unposted " +
                      std::string(state == dsInsert
                                      ? "new record"
                                      : "edit of record " + std::to_string(table.GetRecNo())) +
                      (typed ? ", its cell holding '" + *typed + "'" : std::string()) + " (" +
                      ErrorMessage(e) + ")");
      table.Cancel();
    }
  }
  if (!session.GetModified(table) && notes.empty()) return std::nullopt;
  TRecovery recovery = changes.Collect(file);
  recovery.Notes = std::move(notes);
  if (recovery.Empty() && recovery.Notes.empty()) return std::nullopt;
  // Over the recovery this session applied (its changes are among these),
  // never over one still waiting.
  const std::string path = applied.Get() ? *applied.Get() : FreeRecoveryFile(file);
  WriteRecovery(path, recovery, why);
  return path;
}

}  // namespace

int RunBrowse(const TGlobalOptions& options, const TViewOptions& view) {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0)
    throw EUsageError("browse needs a terminal");
  TPackageSession session(PackageFileOf(options));
  TDataSet& table = OpenView(session, options, view);
  // Once the screen is the browser's, a progress line on standard error
  // (a reopen after Ctrl-S of a large table) would write across it.
  SetProgressHandler({});
  TSessionChanges changes(session, table);
  TAppliedRecovery applied;
  TLstoreBrowseHost host(session, changes, applied);
  // Nobody said yes to writing: the file stays as it is.
  const auto closeUnwritten = [&] {
    if (!table.GetActive()) return;
    session.CancelChanges(table);
    table.Close();
  };
  int endSignal = 0;
  std::optional<std::string> kept;
  // From the session's end, an end signal waits until what the session did
  // not write is kept: a hang-up comes again when the shell goes, and would
  // otherwise end the process as soon as the terminal gives its handlers back.
  std::optional<THoldEndSignals> hold;
  try {
    TBrowser browser(table, host, view.File);
    const std::vector<std::string> recoveries = RecoveryFilesOf(view.File);
    if (!recoveries.empty()) OfferRecovery(browser, session, table, recoveries.front(), applied);
    {
      TCursesTerminal terminal;
      browser.Run(terminal);
      endSignal = TCursesTerminal::GetEndSignal();
      hold.emplace();
    }
    if (table.GetActive()) {
      // The terminal went away, or a signal ended the session, with the
      // table open: what it did not write goes into a recovery file.
      kept =
          KeepUnwritten(session, table, browser, changes, applied, view.File, WhyEnded(endSignal));
    } else if (!host.GetCancelled()) {
      applied.Written();  // closed by q and y: written
    }
  } catch (...) {
    closeUnwritten();
    throw;
  }
  closeUnwritten();
  if (kept) {
    std::cerr << "lstore: " << WhyEnded(endSignal) << ": the changes to "
              << VisibleMessage(view.File) << " that were not written are kept in "
              << VisibleMessage(*kept) << "; 'lstore browse " << VisibleMessage(view.File)
              << "' offers to apply them" << std::endl;
  }
  // Ended as the signal would have ended it, now that nothing is lost (or
  // by the one that came meanwhile, as the hold ends).
  hold.reset();
  if (endSignal != 0) ::raise(endSignal);
  return kept ? 1 : 0;
}
