// lstore form save, form show and form extract: a table kept inside a form
// file (KeepData).
#include "host/classes/Filer.h"
#include "host/classes/PropInfo.h"
#include "host/rtl/ReadableFile.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// Reads FORM into the session and answers its table.
TDataSet& ReadFormTable(TPackageSession& session, const TGlobalOptions& options,
                        const std::string& form) {
  const TActivity reading("reading '" + form + "'");
  RequireReadable(form);
  ReadFormFile(form, session.GetForm());
  TDataSet* table = session.FindTable();
  if (table == nullptr) throw Exception("Form '" + form + "' holds no TLineStore");
  if (table->GetActive()) table->Close();
  TPackageSession::ApplySettings(*table, options.Settings);
  return *table;
}

// Opens the table a form keeps: the rows and names the form holds, whatever
// its KeepData says (a form that holds rows without it would open its file,
// or nothing, instead: show printed an empty line where extract wrote the
// rows), so that show and extract see one table. A form that keeps none is
// an error; the table's errors (damaged data) name the form file.
void OpenKeptTable(TDataSet& table, const std::string& form) {
  SetBoolProp(table, "KeepData", true);  // the next open takes the form's rows
  const TActivity reading("reading the table of '" + form + "'");
  try {
    table.Open();
  } catch (const Exception& e) {
    throw Exception("Form '" + form + "': " + e.GetMessage());
  }
  if (table.GetFieldCount() == 0) throw Exception("Form '" + form + "' keeps no table");
}

class TFormSaveCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    command.add_option("FORM", FForm, "the form file to write")->required();
    command.add_option("FILE", FFile, "the table file")->required();
  }

  int Run(const TGlobalOptions& options, const CLI::App&) override {
    TPackageSession session(PackageFileOf(options));
    TViewOptions view;
    view.File = FFile;
    TDataSet& table = OpenView(session, options, view);
    table.SetName("LineStore1");
    // Switched on while open, KeepData keeps the rows the file gave across
    // the close; without FileName the form reads back with its own data.
    SetBoolProp(table, "KeepData", true);
    table.Close();
    SetPropText(table, "FileName", "");
    // The form keeps the table as a host would have it, not lstore's way of
    // filtering; with the file's text (its line ends, its layout, the lines
    // kept as read), so that form extract writes the file back as it was.
    SetBoolProp(table, "ApplyFilterOptions", false);
    SetBoolProp(table, "ExtendedFilters", false);
    WriteFormFile(FForm, session.GetForm());
    return 0;
  }

 private:
  std::string FForm, FFile;
};

class TFormShowCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    command.add_option("FORM", FForm, "the form file")->required();
    AddFormat(command, FFormat);
  }

  int Run(const TGlobalOptions& options, const CLI::App&) override {
    const TTextFormat format = FormatOf(FFormat);
    TPackageSession session(PackageFileOf(options));
    TDataSet& table = ReadFormTable(session, options, FForm);
    OpenKeptTable(table, FForm);
    {
      const TActivity writing("writing the records of '" + FForm + "'");
      WriteTable(session, table, SelectFields(table, {}), format, {});
    }
    table.Close();
    return 0;
  }

 private:
  std::string FForm, FFormat;
};

class TFormExtractCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    command.add_option("FORM", FForm, "the form file")->required();
    command.add_option("FILE", FFile, "the table file to write")->required();
  }

  int Run(const TGlobalOptions& options, const CLI::App&) override {
    TPackageSession session(PackageFileOf(options));
    TDataSet& table = ReadFormTable(session, options, FForm);
    // A new FileName switches KeepData off; switched on again, the next open
    // uses the rows of the form and the close writes them to FileName.
    SetPropText(table, "FileName", FFile);
    OpenKeptTable(table, FForm);
    session.MarkModified(table);
    table.Close();
    return 0;
  }

 private:
  std::string FForm, FFile;
};

}  // namespace

std::unique_ptr<TCommand> MakeFormSaveCommand() {
  return std::make_unique<TFormSaveCommand>();
}

std::unique_ptr<TCommand> MakeFormShowCommand() {
  return std::make_unique<TFormShowCommand>();
}

std::unique_ptr<TCommand> MakeFormExtractCommand() {
  return std::make_unique<TFormExtractCommand>();
}
