// The loaded package and the components lstore makes from it.
//
// lstore is a host of the package like any application: it loads the package
// file with the host's package loader, creates TLineStore by name through the
// class registry the package filled, and works the component through the
// dataset framework (TDataSet) and its published-property table. The
// methods of TLineStore that are not framework operations are the package's
// entry points (package/TableMethods.h), taken from the table the package
// hands out and called through the methods below.
//
// The components belong to the session's root, a form (TLstoreForm), which
// is also what "form save" writes and "form show" reads into; they are
// destroyed before the package is unloaded, since their code lives in it.
// A table is written back only by a close (or write-back) that a command
// makes and reports: the session's end closes every table still open
// without writing it (after a failed close, or a failed command).
//
// Errors: EPackageError from the loader; Exception "Package x.so lacks the
// entry point LstCreateTable: it is older than this host" (ResolveEntryPoints)
// for a package without every entry point; EClassNotFound "Class TLineStore
// not found" when the package registered no such class.
//
// Owns:    the package, the root form and (through it) every table.
// Threads: the user-interface thread only.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/app/PackageLoader.h"
#include "host/classes/Component.h"
#include "host/db/DataSet.h"
#include "package/TableMethods.h"
#include "tools/lstore/session/Options.h"

// The root of lstore's forms: a plain component that owns the tables.
class TLstoreForm : public TComponent {
 public:
  using TComponent::TComponent;
  [[nodiscard]] std::string GetClassName() const override { return "TLstoreForm"; }
};

class TPackageSession {
 public:
  // Loads `packageFile` and looks up the entry points.
  explicit TPackageSession(const std::string& packageFile);
  TPackageSession(const TPackageSession&) = delete;
  TPackageSession& operator=(const TPackageSession&) = delete;
  ~TPackageSession();

  [[nodiscard]] TPackage& GetPackage() noexcept { return *FPackage; }
  [[nodiscard]] TLstoreForm& GetForm() noexcept { return *FForm; }

  // A new TLineStore owned by the form, with the settings applied through
  // its published properties (DivChar, SepChar, EscapeChar, WinText,
  // HeaderLine, LineEnd, CommentChar, FieldTypes, InferTypes, PreserveText;
  // LineEnd is leAsRead and PreserveText on unless the settings say
  // otherwise).
  [[nodiscard]] TDataSet& NewTable(const TTableSettings& settings);
  // Applies the settings that were given to an existing table; a divider
  // given sets QuotedLineBreaks too, on exactly for a comma.
  static void ApplySettings(TDataSet& table, const TTableSettings& settings);
  // The first component of the form that is a TLineStore, or null.
  [[nodiscard]] TDataSet* FindTable() const;

  // The component's own methods, through the package's entry points.
  // FindKey with one key value, or several (one per leading index field).
  bool FindKey(TDataSet& table, const std::string& key) const {
    return FindKey(table, std::vector<std::string>{key});
  }
  bool FindKey(TDataSet& table, const std::vector<std::string>& keys) const;
  void PasteFromClipboard(TDataSet& table) const { FEntries.LstPasteFromClipboard(&table); }
  void CreateFromClipboard(TDataSet& table) const { FEntries.LstCreateFromClipboard(&table); }
  [[nodiscard]] bool GetModified(TDataSet& table) const { return FEntries.LstGetModified(&table); }
  void CancelChanges(TDataSet& table) const { FEntries.LstCancelChanges(&table); }
  void WriteBack(TDataSet& table) const { FEntries.LstWriteBack(&table); }
  void ForceWriteBack(TDataSet& table) const { FEntries.LstForceWriteBack(&table); }
  [[nodiscard]] std::vector<std::string> InferFieldTypes(TDataSet& table, int sampleRows,
                                                         bool missingMarks) const;
  // The line end the table's write-back writes.
  [[nodiscard]] std::string GetLineBreak(TDataSet& table) const {
    return FEntries.LstGetLineBreak(&table);
  }
  void MarkModified(TDataSet& table) const { FEntries.LstMarkModified(&table); }
  void CreateTable(TDataSet& table, const std::vector<std::string>& fieldNames) const;
  void RequireReadableFile(TDataSet& table) const { FEntries.LstRequireReadableFile(&table); }
  // The row ids of every row of the table, in its own order (ReadRowIds).
  [[nodiscard]] std::vector<int> ReadRowIds(TDataSet& table) const;
  // The package's reader of records straight from a table's cells, for the
  // writers of output/Records.h (TRecordsOutput::Texts).
  [[nodiscard]] TLstReadRecordTextsProc GetRecordTexts() const noexcept {
    return FEntries.LstReadRecordTexts;
  }
  // The same reader that gives a typed field its cell's own text, for the
  // table analysis, which reads the values itself (output/AnalysisRows.h).
  [[nodiscard]] TLstReadRecordCellsProc GetRecordCells() const noexcept {
    return FEntries.LstReadRecordCells;
  }
  // Its reader of a field's text in the active record (TRecordsOutput::FieldText).
  [[nodiscard]] TLstGetFieldTextProc GetFieldText() const noexcept {
    return FEntries.LstGetFieldText;
  }
  // Its reader of what the records' lines held beyond their fields
  // (TRecordsOutput::Sides).
  [[nodiscard]] TLstReadRecordSidesProc GetRecordSides() const noexcept {
    return FEntries.LstReadRecordSides;
  }
  // The table over its file's header alone, for StreamRecords (TLineStore::
  // OpenStream).
  void OpenStream(TDataSet& table) const { FEntries.LstOpenStream(&table); }
  // The records in view of a table OpenStream opened, read straight from
  // its file, to `sink`.
  void StreamRecords(TDataSet& table, const std::vector<TField*>& fields,
                     TRecordStreamSink& sink) const {
    FEntries.LstStreamRecords(&table, fields.data(), fields.size(), &sink);
  }
  // What the open found of records with fields beyond the header's.
  [[nodiscard]] TSurplusSummary GetSurplusSummary(TDataSet& table) const {
    TSurplusSummary summary;
    FEntries.LstGetSurplusSummary(&table, &summary);
    return summary;
  }

 private:
  // Declared first, destroyed last: everything below is code of the package.
  std::unique_ptr<TPackage> FPackage;
  void* FHandle = nullptr;  // a second reference to the loaded module, for dlsym
  // Exceptions in flight when the session was made: one more at its end
  // means it ends by an exception, which may be of a class of the package.
  int FUncaught = std::uncaught_exceptions();
  TLstEntryPoints FEntries;
  std::unique_ptr<TLstoreForm> FForm;  // owns the tables
};
