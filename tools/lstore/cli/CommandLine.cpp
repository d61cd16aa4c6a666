// The declaration of lstore's command line (see CommandLine.h).
#include "tools/lstore/cli/CommandLine.h"

#include <filesystem>

// Turns the command table into a CLI11 parser and, once a line has been parsed, tells which
// command it named. MakeCommandLine declares lstore's own options first, then walks the table,
// hanging each command under lstore or under its group and letting the handler declare its
// arguments. The options hold references into Args and the handlers, so a parse fills those in
// directly and the TCommandLine must outlive it. Parsed() then picks the entry to run from
// Commands. FilterReferenceFile supplies a text for the help and takes no part in parsing.
TCommandLine::TCommandLine()
    : App("lstore: look through, filter, sort, summarize, edit and convert delimited text "
          "files (TSV, CSV, /etc/passwd, ...) as tables, on the command line or in a terminal "
          "grid.",
          "lstore") {}

// For "lstore form save ..." CLI11 marks both form and form save as parsed; form has a null
// Command and is passed over, so the entry of form save is answered. The pointer leads into
// Commands and would dangle if the vector grew afterwards.
const TDeclaredCommand* TCommandLine::Parsed() const {
  // A group's command is parsed with it: the one with a handler is the last.
  const TDeclaredCommand* parsed = nullptr;
  for (const TDeclaredCommand& c : Commands)
    if (c.Command && c.App->parsed()) parsed = &c;
  return parsed;
}

// Uses the error_code overloads, so a missing /proc or an unreadable link leads to the fallback
// and not to an exception. The fallback is a phrase for a reader, not a path that can be opened,
// so callers should just print the answer.
std::string FilterReferenceFile() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    // Two steps up from the program: /usr/bin/lstore gives /usr/bin, then /usr, and so
    // /usr/share/doc/lstpkg/filter-language.md.
    const auto installed = self.parent_path().parent_path() / "share/doc/lstpkg/filter-language.md";
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
  }
  return "docs/filter-language.md in the lstpkg sources";
}

namespace {

// CLI11 keeps a reference to each field of `a` and writes it during the parse, so `a` must stay
// where it is for as long as `app` is used. The defaults named in the help are text alone: an
// option that was not given leaves its string empty or its flag false, and whoever reads the
// arguments applies the default.
void DeclareGlobalOptions(CLI::App& app, TGlobalArgs& a, const THelpPlaces& places) {
  app.add_option("--package", a.Package,
                 "the component package lstore works through (default: " + places.Package + ")")
      ->type_name("PATH");
  // type_name sets what the help shows and checks nothing, so a word other than raw or tsv gets
  // through the parse. The a|b form matters all the same: the bash completion takes the words it
  // offers from it (see ValueWords in Docs.cpp).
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
                 "the character between fields: one character, or tab, comma, semicolon "
                 "(default: tab). With comma a quoted field may hold line breaks, as CSV files "
                 "have them: it runs to its closing quote across lines. Or blanks: any run of "
                 "spaces and TABs divides, and blanks at a line's ends divide nothing, for files "
                 "aligned in columns (a record written back from its values gets one TAB between "
                 "fields, and an empty value or one with a blank is quoted)")
      ->type_name("C");
  app.add_option("--quote", a.Quote,
                 "the character that encloses a field holding the divider or a line break, or "
                 "none (default: \")")
      ->type_name("C|none");
  app.add_flag("--oem", a.Oem,
               "the file's text is in the DOS code page 866 (Cyrillic): read and written back "
               "in it, shown in code page 1251");
  app.add_flag("--trim", a.Trim,
               "drop the spaces and TABs around values: they read, compare and sort without "
               "them (a quoted value keeps its own); an untouched record is written back as it "
               "was, a value set with blanks at its ends is written quoted");
  app.add_option("--types", a.Types,
                 "read these fields as numbers, dates or truth values (String, Integer, "
                 "Largeint, Float, Boolean, Date, DateTime, and Date(PATTERN) or "
                 "DateTime(PATTERN) for dates written another way, e.g. Day=Date(%d-%b-%y) for "
                 "19-Sep-03: strftime's %Y %y %m %b %B %d %e %j %a %A %H %I %p %M %S %f %F %T "
                 "%D %R, %y's 69-99 as 19xx): filters, --sort and stats take their values, json "
                 "writes numbers; the file keeps its text")
      ->type_name("NAME=TYPE,...");
  app.add_flag("--infer-types", a.InferTypes,
               "read every field as the narrowest type that all its values have (Integer, "
               "Largeint, Float, Date, DateTime, Boolean, else String); empty values and NA, "
               "N/A, NaN, null and None say nothing");
  app.add_option("--comment", a.Comment,
                 "lines that begin with C are comments: no records, not the header; they (and "
                 "the empty lines among them) are written back where they stand (default: none)")
      ->type_name("C|none");
  app.add_flag("--no-header", a.NoHeader,
               "the file has no header line: every line is a record, the fields are Field1, "
               "Field2, ..., and no header line is written back");
  app.add_option("--names", a.Names,
                 "the file has no header line (as --no-header), and its fields are named A, B, "
                 "C (\"quoted, names\" too); the fields after them stay Field4, Field5, ...; "
                 "no header line is written back")
      ->type_name("A,B,C");
  app.add_flag("--auto", a.Auto,
               "read a sample of the command's FILE first (as lstore sniff does) and take the "
               "dialect it finds for every option not given: --divider, --quote, --comment, "
               "--no-header, --oem, --infer-types and --types for dates written another way; "
               "says on standard error what it took, and what the sample leaves open");
  app.add_option("--line-end", a.LineEnd,
                 "the line ends a changed table is written back with (every record's, with "
                 "--reformat): crlf, lf, or keep the file's own (its first line's; CR LF for a "
                 "new or empty file) (default: keep)")
      ->type_name("crlf|lf|keep");
  app.add_flag("--reformat", a.Reformat,
               "write every record back from its fields, quoted as needed, with --line-end's "
               "line ends. Without it a write-back changes only the records that were set, "
               "inserted or deleted: the others, the header, comments and empty lines keep "
               "their bytes as read");
  app.add_option("--clipboard-file", a.ClipboardFile,
                 "take the clipboard's text from this file ('-': standard input), as on a "
                 "machine without a desktop; default: the desktop's clipboard (wl-paste and "
                 "wl-copy, xclip or xsel)")
      ->type_name("PATH");
  app.add_option("--clipboard-limit", a.ClipboardLimit,
                 "read at most this much clipboard text: bytes, or with K, M or G (default: 1G, "
                 "or the memory available when less)")
      ->type_name("SIZE");

  // CLI11 answers this flag by throwing CLI::CallForVersion out of the parse, so the caller of
  // parse has to catch it and print the version there.
  app.set_version_flag("--version", std::string(),
                       "print the version of lstore and of the package it loads, and exit");
}

// The CLI11 command of the declared command named `path` ("form").
CLI::App* Find(const std::vector<TDeclaredCommand>& commands, std::string_view path) {
  // Compares whole paths, so "save" does not find "form save".
  for (const TDeclaredCommand& c : commands)
    if (c.Entry->Name == path) return c.App;
  return nullptr;
}

}  // namespace

// The table's order counts twice: it is the order of Commands, and a group has to be declared
// before the commands named after it.
std::unique_ptr<TCommandLine> MakeCommandLine(const THelpPlaces& places) {
  // Allocated before anything is declared, because the options bind to the address of line->Args;
  // handing the pointer to the caller leaves that address as it is.
  auto line = std::make_unique<TCommandLine>();
  CLI::App& app = line->App;
  // Must come before the first add_subcommand: CLI11 copies this setting to a subcommand when it
  // is made. Set later, it would miss the commands, and an option of lstore after the command
  // would be refused.
  app.fallthrough();  // options of lstore may follow the command
  app.require_subcommand(1);
  DeclareGlobalOptions(app, line->Args, places);
  for (const TCommandEntry& entry : LstoreCommands()) {
    // The last blank parts the group from the word: "form save" has it at 4, which gives the
    // parent "form" and the word "save". "count" has none and goes straight under lstore.
    const std::size_t blank = entry.Name.rfind(' ');
    CLI::App* parent = &app;
    if (blank != std::string_view::npos) {
      parent = Find(line->Commands, entry.Name.substr(0, blank));
      // A mistake in the table, not in the user's arguments: it is thrown on every call, before
      // any line is parsed.
      if (parent == nullptr)
        throw std::logic_error("command '" + std::string(entry.Name) + "' before its group");
    }
    const std::string word(blank == std::string_view::npos ? entry.Name
                                                           : entry.Name.substr(blank + 1));
    CLI::App* command = parent->add_subcommand(word, std::string(entry.Help));
    std::unique_ptr<TCommand> handler;
    // A group has no handler and so nothing to run; requiring one subcommand makes a bare "lstore
    // form" a usage error in the parse.
    if (entry.Make != nullptr) {
      handler = entry.Make();
      handler->Declare(*command, places);
    } else {
      command->require_subcommand(1);
    }
    // Both pointers stay good: `entry` refers into the static table, and moving the unique_ptr
    // leaves the handler, to which its options are bound, at the same address.
    line->Commands.push_back({&entry, command, std::move(handler)});
  }
  // Set last: a command takes its parent's footer when it is made, and the
  // footer is lstore's alone.
  app.footer(kLstoreFooter);
  return line;
}
