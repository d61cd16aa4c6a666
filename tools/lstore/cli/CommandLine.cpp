// The declaration of lstore's command line (see CommandLine.h).
#include "tools/lstore/cli/CommandLine.h"

#include <filesystem>

TCommandLine::TCommandLine()
    : App("lstore: browse, filter, find, edit and convert delimited text files as database "
          "tables, through the lstpkg component package.",
          "lstore") {}

const TDeclaredCommand* TCommandLine::Parsed() const {
  // A group's command is parsed with it: the one with a handler is the last.
  const TDeclaredCommand* parsed = nullptr;
  for (const TDeclaredCommand& c : Commands)
    if (c.Command && c.App->parsed()) parsed = &c;
  return parsed;
}

std::string FilterReferenceFile() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto installed = self.parent_path().parent_path() / "share/doc/lstpkg/filter-language.md";
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
  }
  return "docs/filter-language.md in the lstpkg sources";
}

namespace {

void DeclareGlobalOptions(CLI::App& app, TGlobalArgs& a, const THelpPlaces& places) {
  app.add_option("--package", a.Package,
                 "the component package to load (default: " + places.Package + ")")
      ->type_name("PATH");
  app.add_option("--from", a.From,
                 "how a table's text is read: raw, a table file as --divider, --quote, --oem, "
                 "--comment and --no-header describe it (the default for a file); tsv, "
                 "lstore's own tsv output: TAB-divided, no quoting, \\\\ \\t \\n \\r \\0 read "
                 "as backslash, TAB, LF, CR and a zero byte, every line a record (the default "
                 "for FILE -, "
                 "unless --divider or --quote is given), so that 'lstore show F | lstore show "
                 "-' shows what 'lstore show F' shows. A table read as tsv is written back so")
      ->type_name("raw|tsv");
  app.add_option("--divider", a.Divider,
                 "field divider: one character, or tab, comma, semicolon (default: tab). With "
                 "comma a quoted field may hold line breaks, as CSV files have them "
                 "(QuotedLineBreaks): it runs to its closing quote across lines")
      ->type_name("C");
  app.add_option("--quote", a.Quote, "quote character, or none (default: \")")->type_name("C|none");
  app.add_flag("--oem", a.Oem, "the file is OEM text (CP866; WinText false)");
  app.add_option("--types", a.Types,
                 "FieldTypes: type these fields (String, Integer, Largeint, Float, Boolean, "
                 "Date, DateTime); filters then compare their values, json writes numbers")
      ->type_name("NAME=TYPE,...");
  app.add_flag("--infer-types", a.InferTypes,
               "type every field by its values (InferTypes over the whole table; NA, N/A, NaN, "
               "null and None count as empty)");
  app.add_option("--comment", a.Comment,
                 "a line that begins with C is a comment: no record, not the header; comments "
                 "(and the empty lines among them) are written back where they stand "
                 "(CommentChar; none: no comments, the default)")
      ->type_name("C|none");
  app.add_flag("--no-header", a.NoHeader,
               "the file has no header line: every line is a record, the fields are Field1, "
               "Field2, ... (HeaderLine false), and no header is written back");
  app.add_option("--line-end", a.LineEnd,
                 "the line end a table writes its changed records with (every record with "
                 "--reformat): crlf, lf, or keep the file's own (its first line end; CR LF for "
                 "a new or empty file). Default: keep (the component's own default is crlf)")
      ->type_name("crlf|lf|keep");
  app.add_flag("--reformat", a.Reformat,
               "write every record back from its fields, quoted as needed, with --line-end's "
               "line ends. Without it a write-back changes only the records that were set, "
               "inserted or deleted: the others, the header, comments and empty lines keep "
               "their bytes as read (PreserveText, which lstore turns on)");
  app.add_option("--clipboard-file", a.ClipboardFile,
                 "the clipboard holds this file's bytes ('-': standard input); without it the "
                 "system clipboard if there is one, else an empty one")
      ->type_name("PATH");
  app.add_option("--clipboard-limit", a.ClipboardLimit,
                 "read at most this much clipboard text: bytes, or with K, M or G (default: 1G, "
                 "or the memory available when less)")
      ->type_name("SIZE");

  app.set_version_flag("--version", std::string(),
                       "print the version of lstore and of the package it loads, and exit");
}

// The CLI11 command of the declared command named `path` ("form").
CLI::App* Find(const std::vector<TDeclaredCommand>& commands, std::string_view path) {
  for (const TDeclaredCommand& c : commands)
    if (c.Entry->Name == path) return c.App;
  return nullptr;
}

}  // namespace

std::unique_ptr<TCommandLine> MakeCommandLine(const THelpPlaces& places) {
  auto line = std::make_unique<TCommandLine>();
  CLI::App& app = line->App;
  app.footer(kLstoreFooter);
  app.fallthrough();  // options of lstore may follow the command
  app.require_subcommand(1);
  DeclareGlobalOptions(app, line->Args, places);
  for (const TCommandEntry& entry : LstoreCommands()) {
    const std::size_t blank = entry.Name.rfind(' ');
    CLI::App* parent = &app;
    if (blank != std::string_view::npos) {
      parent = Find(line->Commands, entry.Name.substr(0, blank));
      if (parent == nullptr)
        throw std::logic_error("command '" + std::string(entry.Name) + "' before its group");
    }
    const std::string word(blank == std::string_view::npos ? entry.Name
                                                           : entry.Name.substr(blank + 1));
    CLI::App* command = parent->add_subcommand(word, std::string(entry.Help));
    std::unique_ptr<TCommand> handler;
    if (entry.Make != nullptr) {
      handler = entry.Make();
      handler->Declare(*command, places);
    } else {
      command->require_subcommand(1);
    }
    line->Commands.push_back({&entry, command, std::move(handler)});
  }
  return line;
}
