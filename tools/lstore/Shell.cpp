// The commands of the dataset shell (see Shell.h).
#include "tools/lstore/Shell.h"

#include <unistd.h>

#include <charconv>
#include <iostream>
#include <vector>

#include "host/app/Clipboard.h"
#include "host/classes/PropInfo.h"
#include "tools/lstore/LineEditor.h"
#include "tools/lstore/PackageSession.h"
#include "tools/lstore/Records.h"
#include "tools/lstore/ShellLine.h"
#include "tools/lstore/TextOut.h"

const char* const kShellHelp =
    "Shell commands (one a line; '#' starts a comment line):\n"
    "  open | close                  open or close the table\n"
    "  first | last                  go to the first or last record\n"
    "  next [N] | prior [N]          move N records (default 1)\n"
    "  moveby N                      move N records (negative: back)\n"
    "  get [FIELD...]                the current record's values, TAB-separated, or (empty)\n"
    "  recno [N]                     print RecNo, or set it to N\n"
    "  count                         print RecordCount\n"
    "  bof | eof                     print true or false\n"
    "  state                         print inactive, browse, edit or insert\n"
    "  fields                        print NAME:SIZE of every field, TAB-separated\n"
    "  edit | insert | append        start editing the current, a new or an appended record\n"
    "  post | cancel | delete        post or cancel the edit; delete the current record\n"
    "  set FIELD VALUE               set the field's AsString to the rest of the line\n"
    "  bookmark NAME | goto NAME     keep the current position, return to it\n"
    "  findkey KEY                   FindKey on the first field: true or false\n"
    "  locate [-i] [-p] FIELD VALUE  Locate (case-insensitive, partial key): true or false\n"
    "  filter EXPR                   set Filter to the rest of the line\n"
    "  filtered on|off               set Filtered\n"
    "  filteroptions [ci] [nopartial]  set FilterOptions\n"
    "  clip TEXT                     put TEXT on the clipboard\n"
    "  paste                         append the clipboard's rows (PasteFromClipboard)\n"
    "  fromclip                      reopen the table from the clipboard (CreateFromClipboard)\n"
    "  keepdata on|off | wintext on|off | filename PATH | divchar C | sepchar C|none\n"
    "                                set the published property\n"
    "  list                          every record in view, then back to the current one\n"
    "  echo TEXT                     print TEXT\n"
    "  help | quit\n"
    "At the end of the input (or at quit) the table is closed and written back when it\n"
    "changed; like every close, it drops an edit or insert that was not posted.\n"
    "VALUE, KEY and TEXT take the escapes \\t, \\n, \\r and \\\\. Values print escaped the\n"
    "same way. A failed command prints \"error: <message>\"; the exit status is then 1.\n";

namespace {

int ParseInt(const std::string& text, const std::string& command) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw EShellUsage(command + " wants a number: '" + text + "'");
  return value;
}

void NoMoreArgs(TShellLine& args, const std::string& usage) {
  if (!args.AtEnd()) throw EShellUsage("Usage: " + usage);
}

std::string NeedWord(TShellLine& args, const std::string& usage) {
  std::string word = args.Word();
  if (word.empty()) throw EShellUsage("Usage: " + usage);
  return word;
}

const char* StateName(TDataSetState state) {
  static const char* const kNames[] = {"inactive",   "browse", "edit",     "insert",   "setkey",
                                       "calcfields", "filter", "newvalue", "oldvalue", "curvalue"};
  return state < std::size(kNames) ? kNames[state] : "unknown";
}

int FieldSize(const TField& field) {
#if LST_HOST_VERSION >= 4
  return field.GetSize();
#else
  return field.Size;
#endif
}

const char* TrueFalse(bool value) {
  return value ? "true" : "false";
}

}  // namespace

TShell::TShell(TPackageSession& session, const TTableSettings& settings, std::ostream& out)
    : FSession(session), FTable(session.NewTable(settings)), FOut(out) {}

bool TShell::Execute(const std::string& line) {
  TShellLine args(line);
  const std::string command = args.Word();
  if (command.empty() || command[0] == '#') return true;
  if (command == "quit" || command == "exit") return false;
  try {
    Run(command, args);
  } catch (const std::exception& e) {
    FOut << "error: " << e.what() << '\n';
    FFailed = true;
  }
  FOut.flush();
  return true;
}

void TShell::Finish() {
  try {
    if (FTable.GetActive()) FTable.Close();
  } catch (const std::exception& e) {
    FOut << "error: " << e.what() << '\n';
    FFailed = true;
  }
  FOut.flush();
}

void TShell::List() {
  const TBookmark start = FTable.GetBookmarkPtr();
  const std::vector<TField*> fields = SelectFields(FTable, {});
  for (FTable.First(); !FTable.GetEof(); FTable.Next())
    FOut << TsvLine(CurrentValues(fields)) << '\n';
  if (start) FTable.GotoBookmark(start);
}

void TShell::Run(const std::string& command, TShellLine& args) {
  TDataSet& t = FTable;
  // Commands without arguments.
  using TAction = void (*)(TDataSet&);
  static const std::map<std::string, TAction> kPlain = {
      {"open", [](TDataSet& d) { d.Open(); }},     {"close", [](TDataSet& d) { d.Close(); }},
      {"first", [](TDataSet& d) { d.First(); }},   {"last", [](TDataSet& d) { d.Last(); }},
      {"edit", [](TDataSet& d) { d.Edit(); }},     {"insert", [](TDataSet& d) { d.Insert(); }},
      {"append", [](TDataSet& d) { d.Append(); }}, {"post", [](TDataSet& d) { d.Post(); }},
      {"cancel", [](TDataSet& d) { d.Cancel(); }}, {"delete", [](TDataSet& d) { d.Delete(); }},
  };
  if (const auto plain = kPlain.find(command); plain != kPlain.end()) {
    NoMoreArgs(args, command);
    plain->second(t);
  } else if (command == "next" || command == "prior") {
    const std::string n = args.Word();
    NoMoreArgs(args, command + " [N]");
    const int distance = n.empty() ? 1 : ParseInt(n, command);
    t.MoveBy(command == "next" ? distance : -distance);
  } else if (command == "moveby") {
    const int distance = ParseInt(NeedWord(args, "moveby N"), command);
    NoMoreArgs(args, "moveby N");
    t.MoveBy(distance);
  } else if (command == "get") {
    const std::vector<std::string> names = args.Words();
    if (t.IsEmpty()) {
      FOut << "(empty)\n";
    } else {
      FOut << TsvLine(CurrentValues(SelectFields(t, names))) << '\n';
    }
  } else if (command == "recno") {
    const std::string n = args.Word();
    NoMoreArgs(args, "recno [N]");
    if (n.empty()) {
      FOut << t.GetRecNo() << '\n';
    } else {
      t.SetRecNo(ParseInt(n, command));
    }
  } else if (command == "count") {
    NoMoreArgs(args, command);
    FOut << t.GetRecordCount() << '\n';
  } else if (command == "bof" || command == "eof") {
    NoMoreArgs(args, command);
    FOut << TrueFalse(command == "bof" ? t.GetBof() : t.GetEof()) << '\n';
  } else if (command == "state") {
    NoMoreArgs(args, command);
    FOut << StateName(t.GetState()) << '\n';
  } else if (command == "fields") {
    NoMoreArgs(args, command);
    std::string line;
    for (int i = 0; i < t.GetFieldCount(); ++i) {
      const TField& field = *t.GetFields().GetField(i);
      if (i > 0) line += '\t';
      line += EscapeTsv(field.GetFieldName()) + ":" + std::to_string(FieldSize(field));
    }
    FOut << line << '\n';
  } else if (command == "set") {
    const std::string field = NeedWord(args, "set FIELD VALUE");
    t.FieldByName(field)->SetAsString(Unescape(args.Rest()));
  } else if (command == "bookmark" || command == "goto") {
    const std::string name = NeedWord(args, command + " NAME");
    NoMoreArgs(args, command + " NAME");
    if (command == "bookmark") {
      FBookmarks[name] = t.GetBookmarkPtr();
    } else {
      const auto it = FBookmarks.find(name);
      if (it == FBookmarks.end()) throw EShellUsage("No bookmark named " + name);
      t.GotoBookmark(it->second);
    }
  } else if (command == "findkey") {
    FOut << TrueFalse(FSession.FindKey(t, Unescape(args.Rest()))) << '\n';
  } else if (command == "locate") {
    static const std::string kUsage = "locate [-i] [-p] FIELD VALUE";
    TLocateOptions options = 0;
    std::string field = NeedWord(args, kUsage);
    for (; field == "-i" || field == "-p"; field = NeedWord(args, kUsage))
      options |= LocateOptionBit(field == "-i" ? loCaseInsensitive : loPartialKey);
    FOut << TrueFalse(t.Locate(field, Variant(Unescape(args.Rest())), options)) << '\n';
  } else if (command == "filter") {
    t.SetFilterText(args.Rest());
  } else if (command == "filtered") {
    const bool on = ParseOnOff(NeedWord(args, "filtered on|off"), "filtered");
    NoMoreArgs(args, "filtered on|off");
    t.SetFiltered(on);
  } else if (command == "filteroptions") {
    TFilterOptions options = 0;
    for (const auto& word : args.Words()) {
      if (word == "ci") {
        options |= FilterOptionBit(foCaseInsensitive);
      } else if (word == "nopartial") {
        options |= FilterOptionBit(foNoPartialCompare);
      } else {
        throw EShellUsage("Usage: filteroptions [ci] [nopartial]");
      }
    }
    t.SetFilterOptions(options);
  } else if (command == "clip") {
    Clipboard().SetAsText(Unescape(args.Rest()));
  } else if (command == "paste") {
    NoMoreArgs(args, command);
    FSession.PasteFromClipboard(t);
  } else if (command == "fromclip") {
    NoMoreArgs(args, command);
    FSession.CreateFromClipboard(t);
  } else if (command == "keepdata" || command == "wintext") {
    const bool on = ParseOnOff(NeedWord(args, command + " on|off"), command);
    NoMoreArgs(args, command + " on|off");
    SetBoolProp(t, command == "keepdata" ? "KeepData" : "WinText", on);
  } else if (command == "filename") {
    SetPropText(t, "FileName", args.Rest());
  } else if (command == "divchar" || command == "sepchar") {
    const std::string value = NeedWord(args, command + (command == "divchar" ? " C" : " C|none"));
    NoMoreArgs(args, command);
    if (command == "divchar") {
      SetCharProp(t, "DivChar", ParseDivider(value, command));
    } else {
      SetCharProp(t, "SepChar", ParseQuote(value, command));
    }
  } else if (command == "list") {
    NoMoreArgs(args, command);
    List();
  } else if (command == "echo") {
    FOut << args.Rest() << '\n';
  } else if (command == "help") {
    FOut << kShellHelp;
  } else {
    throw EShellUsage("Unknown command " + command + " (help lists them)");
  }
}

int RunShellSession(TPackageSession& session, const TTableSettings& settings,
                    const std::optional<std::string>& file) {
  TShell shell(session, settings, std::cout);
  if (file) {
    shell.Execute("filename " + *file);
    shell.Execute("open");
  }
  if (::isatty(STDIN_FILENO)) {
    TLineEditor editor("lstore> ");
    while (const auto line = editor.ReadLine())
      if (!shell.Execute(*line)) break;
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a script with CR LF lines
      if (!shell.Execute(line)) break;
    }
  }
  shell.Finish();
  return shell.Failed() ? 1 : 0;
}
