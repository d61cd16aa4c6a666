// lstore info [FILE]: the package (its description, version block,
// required packages, units, the host and the palette), or a table's fields;
// and --version.
#include <cstdio>
#include <iostream>

#include "host/app/Palette.h"
#include "host/rtl/Parallelism.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// info FILE: each field of the table with its type, and its size when it is
// a string field; then what the table holds besides its fields. What is
// said in words goes below the table for people, and to standard error
// beside the machine forms, whose output stays what it is.
void WriteFields(const TGlobalOptions& options, const TViewOptions& view, TTextFormat format) {
  // The rows and the words are gathered as strings of their own while the table is open; the
  // output starts after it is closed.
  TPackageSession session(PackageFileOf(options));
  TDataSet& table = OpenView(session, options, view);
  std::vector<std::vector<std::string>> rows;
  std::string words;
  if (HoldsNoFields(table)) {
    words = "no fields (the file is empty)";
  } else {
    for (int i = 0; i < table.GetFieldCount(); ++i) {
      const TField& field = *table.GetFields().GetField(i);
      const bool sized = field.GetDataType() == ftString;
      // The data size of a string field is one more than the size shown: 21 is printed as 20.
      // Other types get an empty size, so the row still has its three values.
      rows.push_back({field.GetFieldName(), FieldTypeName(field.GetDataType()),
                      sized ? std::to_string(field.GetDataSize() - 1) : std::string()});
    }
    words = SurplusFieldsText(session, table, "show --ragged");
  }
  table.Close();
  // A table form without rows would be a bare heading, so only the words are printed. The machine
  // forms go on to WriteRows even with no rows, and their note goes to standard error.
  if (format == tfTable && rows.empty()) {
    std::cout << words << '\n';
    return;
  }
  WriteRows(std::cout, {"field", "type", "size"}, rows, format);
  if (words.empty()) return;
  if (format == tfTable) {
    std::cout << words << '\n';
  } else {
    std::cerr << "note: " << words << '\n';
  }
}

// Prints the package's own data first, then the host's version, packages and threads, and last the
// palette. Parts a package may lack are printed as (none) or replaced by another source, so they
// do not stop the listing.
void WritePackage(const TGlobalOptions& options) {
  TPackageSession session(PackageFileOf(options));
  TPackage& package = session.GetPackage();
  auto join = [](const std::vector<std::string>& items) {
    std::string s;
    for (const auto& item : items) s += (s.empty() ? "" : ", ") + item;
    return s;
  };
  // Joins the four numbers with dots, so {1, 2, 0, 5} gives 1.2.0.5.
  auto version = [](const std::array<std::uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
  };
  std::ostream& out = std::cout;
  out << "package: " << package.GetFileName() << '\n';
  out << "description: " << package.GetDescription().value_or("(none)") << '\n';
  if (const auto info = package.GetVersionInfo()) {
    out << "version: file " << version(info->FileVersion) << ", product "
        << version(info->ProductVersion) << '\n';
    for (const auto& [key, value] : info->Strings) out << "  " << key << ": " << value << '\n';
    for (const auto& [language, codePage] : info->Translations) {
      // The language is padded to four hexadecimal digits and the code page is decimal: 1033 and
      // 1252 give "0x0409, code page 1252". snprintf is given the buffer's size, so a longer text
      // would be cut, not written past the end.
      char text[64];
      std::snprintf(text, sizeof text, "  translation: 0x%04X, code page %u", language, codePage);
      out << text << '\n';
    }
  } else {
    out << "version: (none)\n";
  }
  const auto packageInfo = package.GetPackageInfo();
  // The package info's list is preferred; without that info the package is asked for its required
  // packages directly.
  out << "requires: " << join(packageInfo ? packageInfo->Requires : package.GetRequiredPackages())
      << '\n';
  out << "units: " << join(package.GetUnitNames()) << '\n';
  out << "host: version " << LST_HOST_VERSION << " (" << join(HostPackages()) << ")\n";
  out << "threads: " << GetParallelism().MaxThreads << '\n';
  out << "palette:\n";
  for (const auto& page : Palette().GetPages())
    out << "  " << page << ": " << join(Palette().GetPageClasses(page)) << '\n';
}

// Has two uses, chosen by whether FILE was given: with it the table's fields are listed by
// WriteFields, without it the package is described by WritePackage.
class TInfoCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    // Not marked as required, as an empty FILE is what selects the description of the package.
    command.add_option("FILE", FView.File, "the table file");
    AddFormat(command, FFormat);
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    // View and format are worked out before the choice is made, though WritePackage uses neither.
    const TViewOptions view = ViewOf(FView, command);
    const TTextFormat format = FormatOf(FFormat);
    if (FView.File.empty()) {
      WritePackage(options);
    } else {
      WriteFields(options, view, format);
    }
    return 0;
  }

 private:
  TViewArgs FView;  // the table file
  std::string FFormat;
};

}  // namespace

std::unique_ptr<TCommand> MakeInfoCommand() {
  return std::make_unique<TInfoCommand>();
}

void RunVersion(const TGlobalOptions& options) {
  // Written before the package is opened, since neither version here depends on it; the second
  // line is built up from the package, with or without a version block.
  std::cout << "lstore " << LST_VERSION << ", host version " << LST_HOST_VERSION << '\n';
  TPackageSession session(PackageFileOf(options));
  TPackage& package = session.GetPackage();
  std::cout << "package " << package.GetFileName();
  if (const auto info = package.GetVersionInfo()) {
    const auto& v = info->FileVersion;
    std::cout << ", file version " << v[0] << '.' << v[1] << '.' << v[2] << '.' << v[3];
  } else {
    std::cout << ", without a version block";
  }
  std::cout << '\n';
}
