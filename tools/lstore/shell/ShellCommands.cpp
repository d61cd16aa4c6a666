// The table of the dataset shell's commands and their handlers (see
// ShellCommands.h).
#include "tools/lstore/shell/ShellCommands.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "host/app/Clipboard.h"
#include "host/classes/PropInfo.h"
#include "host/db/IndexFields.h"
#include "tools/lstore/output/Records.h"
#include "tools/lstore/output/TsvWriter.h"
#include "tools/lstore/session/ClipboardSetUp.h"
#include "tools/lstore/session/FilterError.h"
#include "tools/lstore/session/Options.h"
#include "tools/lstore/session/PackageSession.h"
#include "tools/lstore/shell/Shell.h"

// Carries out the shell's commands: one constexpr table pairs each command word with its argument
// pattern, its help line and its handler, and lookup, help and usage errors all read that table. A
// handler takes its arguments from a TShellArgs, which eats the line from left to right, then acts
// on the shell's table or session and prints through the shell's Answer calls. Wrong arguments
// raise EShellUsage. Handlers with a fixed set of arguments call End before they act, so that a
// surplus word stops the command before it changes anything. The table's position, edit,
// properties and bookmarks carry over from one command to the next.
std::string TShellArgs::NeedWord() {
  std::string word = FLine.Word();
  if (word.empty()) Usage();
  return word;
}

// Belongs after the last argument is taken and before the command's work: the throw then leaves
// the table as it was.
void TShellArgs::End() const {
  if (!FLine.AtEnd()) Usage();
}

TShellLine::TName TShellArgs::NeedFieldName() {
  TShellLine::TName name = FLine.FieldName();
  // A quoted name may be empty: `""` gives Text "" with Quoted set and passes, so only a missing
  // name is refused here.
  if (name.Text.empty() && !name.Quoted) Usage();
  return name;
}

int TShellArgs::Count(const std::string& word) const {
  // Read wider than the result, so that a number of any size is refused
  // rather than wrapped; the bound keeps its negation (prior N) in range.
  constexpr long long kMost = std::numeric_limits<int>::max();
  long long value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  const std::string name(FCommand.Name);
  // The first test finds text that is no whole number, such as "12x", where from_chars stops at
  // the x, or "+5", since from_chars takes no plus sign. A number too long even for long long has
  // all its digits read, so it passes here and gets the range message below instead.
  if (word.empty() || end != word.data() + word.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range))
    throw EShellUsage(name + " wants a number: '" + word + "'");
  // On result_out_of_range from_chars leaves `value` at 0, so `ec` must be tested as well as the
  // bounds. 3000000000 fits long long and fails on the bound; -2147483648 fails too, because its
  // negation has no place in an int.
  if (ec == std::errc::result_out_of_range || value < -kMost || value > kMost)
    throw EShellUsage(name + " wants a number from -" + std::to_string(kMost) + " to " +
                      std::to_string(kMost) + ": '" + word + "'");
  return static_cast<int>(value);
}

// Since it always throws, a handler may call it in the middle of its checks, as Write does for an
// unknown option, and needs no return after it.
void TShellArgs::Usage() const {
  throw EShellUsage("Usage: " + FCommand.Usage());
}

// A command without arguments gets no trailing blank: "open" stays "open". ShellHelp measures this
// text for its column width.
std::string TShellCommand::Usage() const {
  std::string usage(Name);
  if (!Args.empty()) usage.append(" ").append(Args);
  return usage;
}

namespace {

const char* TrueFalse(bool value) {
  return value ? "true" : "false";
}

// The state's value is the index, so the names must stand in the order of TDataSetState's values;
// a value past the last name gives "unknown".
const char* StateName(TDataSetState state) {
  static const char* const kNames[] = {"inactive",   "browse", "edit",     "insert",   "setkey",
                                       "calcfields", "filter", "newvalue", "oldvalue", "curvalue"};
  return state < std::size(kNames) ? kNames[state] : "unknown";
}

// Handlers: one per command, in the order of the table below.

void Open(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Open();
}

void Close(TShell& shell, TShellArgs& args) {
  args.End();
  // Comes before the close, while the unposted edit is still there to be noted.
  shell.NoteDroppedEdit();
  shell.CloseTable();
}

// `write` writes back now, as the close would, and keeps the table open;
// `write --force` also over a file another program changed meanwhile.
void Write(TShell& shell, TShellArgs& args) {
  const std::string option = args.Word();
  args.End();
  // Checked before anything is written: `write force` ends in the usage error rather than in a
  // plain write.
  if (!option.empty() && option != "--force") args.Usage();
  if (option.empty()) {
    shell.WriteBack();
  } else {
    shell.GetSession().ForceWriteBack(shell.GetTable());
  }
}

void First(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().First();
}

void Last(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Last();
}

// next [N] and prior [N]: N records in the direction `sign`.
void MoveOn(TShell& shell, TShellArgs& args, int sign) {
  const std::string n = args.Word();
  args.End();
  const int distance = n.empty() ? 1 : args.Count(n);
  shell.GetTable().MoveBy(sign * distance);
}

void Next(TShell& shell, TShellArgs& args) {
  MoveOn(shell, args, 1);
}

void Prior(TShell& shell, TShellArgs& args) {
  MoveOn(shell, args, -1);
}

// N is required here, unlike in next and prior: `moveby` alone raises the usage, and `moveby x`
// raises "moveby wants a number: 'x'" from Count.
void MoveBy(TShell& shell, TShellArgs& args) {
  const int distance = args.Count(args.NeedWord());
  args.End();
  shell.GetTable().MoveBy(distance);
}

void Get(TShell& shell, TShellArgs& args) {
  TDataSet& t = shell.GetTable();
  const std::vector<std::string> names = args.FieldNames();
  // Tested before the names are looked up: on an empty table `get` with any names answers
  // "(empty)", since SelectFields does not run.
  if (t.IsEmpty()) {
    shell.Answer("(empty)");
  } else {
    shell.AnswerValues(CurrentValues(t, SelectFields(t, names), shell.GetSession().GetRecordTexts(),
                                     shell.GetSession().GetFieldText()));
  }
}

// One command for both directions: without N it answers the number, with N it moves there and
// prints nothing.
void RecNo(TShell& shell, TShellArgs& args) {
  const std::string n = args.Word();
  args.End();
  if (n.empty()) {
    shell.Answer(std::to_string(shell.GetTable().GetRecNo()));
  } else {
    shell.GetTable().SetRecNo(args.Count(n));
  }
}

void Count(TShell& shell, TShellArgs& args) {
  args.End();
  shell.Answer(std::to_string(shell.GetTable().GetRecordCount()));
}

void Bof(TShell& shell, TShellArgs& args) {
  args.End();
  shell.Answer(TrueFalse(shell.GetTable().GetBof()));
}

void Eof(TShell& shell, TShellArgs& args) {
  args.End();
  shell.Answer(TrueFalse(shell.GetTable().GetEof()));
}

void State(TShell& shell, TShellArgs& args) {
  args.End();
  shell.Answer(StateName(shell.GetTable().GetState()));
}

void Fields(TShell& shell, TShellArgs& args) {
  args.End();
  const TDataSet& t = shell.GetTable();
  std::string line;
  for (int i = 0; i < t.GetFieldCount(); ++i) {
    const TField& field = *t.GetFields().GetField(i);
    // The TAB goes in front of each entry but the first, so none trails. A string field Name of
    // size 20 gives "Name:20".
    if (i > 0) line += '\t';
    line += shell.Shown(field.GetFieldName()) + ":";
    // A typed field's value has no size in characters: its type instead.
    line += field.GetDataType() == ftString ? std::to_string(FieldSizeOf(field))
                                            : std::string(FieldTypeName(field.GetDataType()));
  }
  shell.Answer(line);
}

void Infer(TShell& shell, TShellArgs& args) {
  const std::string n = args.Word();
  args.End();
  // 0 stands for all rows, so `infer 0` does the same as `infer`.
  const int rows = n.empty() ? 0 : args.Count(n);
  std::string line;
  for (const std::string& type : shell.GetSession().InferFieldTypes(shell.GetTable(), rows, true))
    line += (line.empty() ? "" : "\t") + EscapeTsv(type);
  shell.Answer(line);
}

// Walks the table's own cursor from the first record to Eof, so the place must be marked
// beforehand and restored afterwards. The fields and the text procedures are fetched once, ahead
// of the loop, as they serve every record.
void List(TShell& shell, TShellArgs& args) {
  args.End();
  TDataSet& t = shell.GetTable();
  const TBookmark start = t.GetBookmarkPtr();
  const std::vector<TField*> fields = SelectFields(t, {});
  const TLstReadRecordTextsProc texts = shell.GetSession().GetRecordTexts();
  const TLstGetFieldTextProc fieldText = shell.GetSession().GetFieldText();
  for (t.First(); !t.GetEof(); t.Next())
    shell.AnswerValues(CurrentValues(t, fields, texts, fieldText));
  // The loop leaves the cursor at Eof. A null bookmark means there was no place to return to, and
  // the move is skipped.
  if (start) t.GotoBookmark(start);
}

void Edit(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Edit();
}

void Insert(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Insert();
}

void Append(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Append();
}

// The field name is taken first and the value is whatever follows, so a value may hold blanks
// without quotes, and there is no End call. Escapes are resolved here: `set Note a\tb` stores a
// TAB between a and b.
void Set(TShell& shell, TShellArgs& args) {
  const std::string field = args.NeedFieldName().Text;
  shell.GetTable().FieldByName(field)->SetAsString(Unescape(args.Rest()));
}

void Post(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Post();
}

void Cancel(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Cancel();
}

void Delete(TShell& shell, TShellArgs& args) {
  args.End();
  shell.GetTable().Delete();
}

void Bookmark(TShell& shell, TShellArgs& args) {
  const std::string name = args.NeedWord();
  args.End();
  // A name used before is overwritten without a message and then means the new position.
  shell.GetBookmarks()[name] = shell.GetTable().GetBookmarkPtr();
}

void Goto(TShell& shell, TShellArgs& args) {
  const std::string name = args.NeedWord();
  args.End();
  // Looked up with find rather than with [], which would add an empty bookmark under a mistyped
  // name.
  const auto it = shell.GetBookmarks().find(name);
  if (it == shell.GetBookmarks().end()) throw EShellUsage("No bookmark named " + name);
  shell.GetTable().GotoBookmark(it->second);
}

// The whole rest of the line is the key, so blanks inside it need no quotes.
void FindKey(TShell& shell, TShellArgs& args) {
  shell.Answer(TrueFalse(shell.GetSession().FindKey(shell.GetTable(), Unescape(args.Rest()))));
}

void Locate(TShell& shell, TShellArgs& args) {
  TLocateOptions options = 0;
  TShellLine::TName field = args.NeedFieldName();
  // Options may come in any order and more than once, as their bits are or-ed together. For
  // `locate -i -p Name Sm` the loop reads -i, then -p, then stops at Name, and "Sm" is left as the
  // value. A field really called -i has to be quoted or bracketed. NeedFieldName on each turn
  // makes a line of options alone a usage error.
  for (; !field.Quoted && (field.Text == "-i" || field.Text == "-p"); field = args.NeedFieldName())
    options |= LocateOptionBit(field.Text == "-i" ? loCaseInsensitive : loPartialKey);
  shell.Answer(
      TrueFalse(shell.GetTable().Locate(field.Text, Variant(Unescape(args.Rest())), options)));
}

// A filter error of the table's Filter text shows its caret and hint.
template <class F>
void WithFilterShown(TShell& shell, const std::string& text, F&& set) {
  // `text` is the expression to show with the error and `set` the change that may raise it. Filter
  // passes its new text; Filtered and FilterOptions pass the text the table already has, because
  // switching the filter on or changing its options can bring out an error in an expression set
  // earlier.
  SetFilterShown(shell.GetTable(), text, std::forward<F>(set));
}

void Filter(TShell& shell, TShellArgs& args) {
  // Passed on without Unescape, unlike the values of set and locate: a backslash reaches the
  // filter as it was typed.
  const std::string text = args.Rest();
  WithFilterShown(shell, text, [&] { shell.GetTable().SetFilterText(text); });
}

void Filtered(TShell& shell, TShellArgs& args) {
  const bool on = ParseOnOff(args.NeedWord(), "filtered");
  args.End();
  TDataSet& table = shell.GetTable();
  WithFilterShown(shell, table.GetFilterText(), [&] { table.SetFiltered(on); });
}

void FilterOptions(TShell& shell, TShellArgs& args) {
  // Starts from 0 rather than from the table's present options, so the words given replace the
  // earlier set and `filteroptions` alone clears both. An unknown word raises the usage before the
  // table is touched.
  TFilterOptions options = 0;
  for (const auto& word : args.Words()) {
    if (word == "ci") {
      options |= FilterOptionBit(foCaseInsensitive);
    } else if (word == "nopartial") {
      options |= FilterOptionBit(foNoPartialCompare);
    } else {
      args.Usage();
    }
  }
  TDataSet& table = shell.GetTable();
  WithFilterShown(shell, table.GetFilterText(), [&] { table.SetFilterOptions(options); });
}

// sort FIELD...: the records in view sorted by the fields, as IndexFieldNames.
// A bare word is one name or several separated by commas, each with a '-' in
// front when descending, as --sort takes them; a quoted or bracketed name is
// one name, descending after a '-' word. sort alone: the file's order.
void Sort(TShell& shell, TShellArgs& args) {
  std::vector<TIndexFieldName> order;
  bool descending = false;  // a '-' word stood before the next name
  for (TShellLine::TName name = args.FieldName(); name.Quoted || !name.Text.empty();
       name = args.FieldName()) {
    // The word is only remembered here and applies to the next name: `sort - "Last Name" City`
    // sorts by Last Name descending, then by City ascending. A second '-' in a row is not taken as
    // a mark; it goes on to ParseSortFields as "--".
    if (!name.Quoted && name.Text == "-" && !descending) {
      descending = true;
      continue;
    }
    if (name.Quoted) {
      // A quoted name does not pass through ParseSortFields, so it is checked here for whether an
      // index field list can hold it.
      if (!IsIndexFieldName(name.Text))
        throw EShellUsage("sort cannot take the field name '" + name.Text + "'");
      order.push_back({name.Text, descending});
    } else {
      // The remembered '-' is put back in front of the text, so `- City,Zip` is parsed as
      // "-City,Zip", in which the mark belongs to City alone.
      for (TIndexFieldName& field : ParseSortFields((descending ? "-" : "") + name.Text, "sort"))
        order.push_back(std::move(field));
    }
    descending = false;
  }
  // A '-' with no name after it is an error.
  if (descending) args.Usage();
  // Set once, after all names have been read, so a bad name leaves the previous order in force.
  // With no names the text is made from an empty list.
  SetPropText(shell.GetTable(), "IndexFieldNames", IndexFieldNamesText(order));
}

// The shell parameter has no name because only the clipboard is touched; it has to stay for the
// signature to match TShellHandler.
void Clip(TShell&, TShellArgs& args) {
  Clipboard().SetAsText(Unescape(args.Rest()));
}

// Standard input is the shell's: the clipboard comes from clip or a file.
constexpr std::string_view kShellClipboardRemedy =
    "clip TEXT puts text on it, or use --clipboard-file FILE";

void Paste(TShell& shell, TShellArgs& args) {
  args.End();
  // Comes before the session reads the clipboard, and hands over the remedy that fits the shell,
  // where standard input cannot supply the text.
  RequireClipboard(kShellClipboardRemedy);
  NoteClipboardDivider([&] { shell.GetSession().PasteFromClipboard(shell.GetTable()); });
}

// Has the same steps as Paste, but the clipboard also gives the table its fields, where Paste adds
// rows to the fields already there.
void FromClip(TShell& shell, TShellArgs& args) {
  args.End();
  RequireClipboard(kShellClipboardRemedy);
  NoteClipboardDivider([&] { shell.GetSession().CreateFromClipboard(shell.GetTable()); });
}

// The rest of the line is the path, so blanks need no quotes. It is not unescaped, because in a
// path such as C:\new the \n would turn into a line break.
void FileName(TShell& shell, TShellArgs& args) {
  SetPropText(shell.GetTable(), "FileName", args.Rest());
}

// Sets two properties, so the order of commands counts: each divchar also sets QuotedLineBreaks,
// on for a comma and off for any other divider. A quotedlinebreaks command that is to differ from
// this has to come after divchar.
void DivChar(TShell& shell, TShellArgs& args) {
  const std::string value = args.NeedWord();
  args.End();
  const char divider = ParseDivider(value, "divchar");
  SetCharProp(shell.GetTable(), "DivChar", divider);
  // As lstore's --divider: a CSV file's quoted fields may hold line breaks.
  SetBoolProp(shell.GetTable(), "QuotedLineBreaks", divider == ',');
}

void SepChar(TShell& shell, TShellArgs& args) {
  const std::string value = args.NeedWord();
  args.End();
  SetCharProp(shell.GetTable(), "SepChar", ParseQuote(value, "sepchar"));
}

// keepdata and wintext: a Boolean published property.
void SetOnOff(TShell& shell, TShellArgs& args, const char* command, const char* property) {
  const bool on = ParseOnOff(args.NeedWord(), command);
  args.End();
  SetBoolProp(shell.GetTable(), property, on);
}

void FieldTypes(TShell& shell, TShellArgs& args) {
  const std::string value = args.Word();
  args.End();
  // With no word the property is set to empty text, which takes back earlier types;
  // ParseFieldTypes sees only a list that was really given.
  SetPropText(shell.GetTable(), "FieldTypes",
              value.empty() ? std::string() : ParseFieldTypes(value, "fieldtypes"));
}

void InferTypes(TShell& shell, TShellArgs& args) {
  SetOnOff(shell, args, "infertypes", "InferTypes");
}

void KeepData(TShell& shell, TShellArgs& args) {
  SetOnOff(shell, args, "keepdata", "KeepData");
}

void WinText(TShell& shell, TShellArgs& args) {
  SetOnOff(shell, args, "wintext", "WinText");
}

void HeaderLine(TShell& shell, TShellArgs& args) {
  SetOnOff(shell, args, "headerline", "HeaderLine");
}

void PreserveText(TShell& shell, TShellArgs& args) {
  SetOnOff(shell, args, "preservetext", "PreserveText");
}

void QuotedLineBreaks(TShell& shell, TShellArgs& args) {
  SetOnOff(shell, args, "quotedlinebreaks", "QuotedLineBreaks");
}

void CommentChar(TShell& shell, TShellArgs& args) {
  const std::string value = args.NeedWord();
  args.End();
  // Read by ParseQuote, the same parser as for sepchar, so both commands take a character or none
  // in the same form.
  SetCharProp(shell.GetTable(), "CommentChar", ParseQuote(value, "commentchar"));
}

void LineEnd(TShell& shell, TShellArgs& args) {
  const std::string value = args.NeedWord();
  args.End();
  SetPropText(shell.GetTable(), "LineEnd", ParseLineEnd(value, "lineend"));
}

void Echo(TShell& shell, TShellArgs& args) {
  shell.AnswerText(args.Rest());
}

void Help(TShell& shell, TShellArgs& args) {
  args.End();
  std::string help = ShellHelp();
  // The help text ends with kSessionNotes and so with a line feed: there is always a character to
  // remove, and it is the right one.
  help.pop_back();  // Answer ends the line
  shell.Answer(help);
}

// Serves both quit and exit. It only tells the shell to end; closing the table and writing it back
// are not done here.
void Quit(TShell& shell, TShellArgs& args) {
  args.End();
  shell.EndSession();
}

// Rows of one group must stay together, because ShellHelp starts a heading whenever Group changes.
// Names must differ, as FindShellCommand returns the first match. Args is more than help text: tab
// completion parses it, taking alternatives that begin with a small letter or '-' as literal
// words, and FIELD, EXPR and NAME as field names, an expression and bookmarks. Other placeholders,
// such as N or VALUE, offer nothing, so write them in capitals.
constexpr TShellCommand kCommands[] = {
    {"The table", "open", "", "open the table", Open},
    {"The table", "close", "", "close the table; written back if it changed", Close},
    {"The table", "write", "[--force]",
     "write the table back now; --force: over another program's change too", Write},

    {"Moving", "first", "", "go to the first record", First},
    {"Moving", "last", "", "go to the last record", Last},
    {"Moving", "next", "[N]", "move N records forward (default 1)", Next},
    {"Moving", "prior", "[N]", "move N records back (default 1)", Prior},
    {"Moving", "moveby", "N", "move N records (negative: back)", MoveBy},

    {"Reading", "get", "[FIELD...]", "print the current record's values, or (empty)", Get},
    {"Reading", "recno", "[N]", "print the current record's number, or go to record N (RecNo)",
     RecNo},
    {"Reading", "count", "", "print the number of records in view (RecordCount)", Count},
    {"Reading", "bof", "", "print true or false: at the start of the records (Bof)", Bof},
    {"Reading", "eof", "", "print true or false: past the last record (Eof)", Eof},
    {"Reading", "state", "", "print inactive, browse, edit or insert", State},
    {"Reading", "fields", "",
     "print NAME:SIZE (a typed field NAME:TYPE) of every field, TABs between", Fields},
    {"Reading", "infer", "[N]",
     "print the type each field's values have in the first N rows (default: all; "
     "InferFieldTypes)",
     Infer},
    {"Reading", "list", "", "print every record in view (position kept)", List},

    {"Editing", "edit", "", "start editing the current record", Edit},
    {"Editing", "insert", "", "start a new record before the current one", Insert},
    {"Editing", "append", "", "start a new record at the end", Append},
    {"Editing", "set", "FIELD VALUE",
     "set FIELD of the current record to the rest of the line (AsString)", Set},
    {"Editing", "post", "", "post the edit or the new record", Post},
    {"Editing", "cancel", "", "cancel the edit or the new record", Cancel},
    {"Editing", "delete", "", "delete the current record", Delete},

    {"Positions", "bookmark", "NAME", "keep the current position as NAME", Bookmark},
    {"Positions", "goto", "NAME", "return to the position kept as NAME", Goto},
    {"Positions", "findkey", "KEY",
     "go to the first record whose first (sort) field is KEY: true or false (FindKey)", FindKey},
    {"Positions", "locate", "[-i] [-p] FIELD VALUE",
     "go to the first record whose FIELD is VALUE: true or false (-i any case, -p "
     "VALUE begins it; Locate)",
     Locate},

    {"Filtering", "filter", "EXPR",
     "the expression, the rest of the line, that chooses the records while filtered is "
     "on (Filter)",
     Filter},
    {"Filtering", "filtered", "on|off",
     "on: the filter chooses the records; off: all show (Filtered)", Filtered},
    {"Filtering", "filteroptions", "[ci] [nopartial]",
     "how the filter compares: ci without regard to case, nopartial a '*' is a star "
     "(FilterOptions)",
     FilterOptions},

    {"Sorting", "sort", "[FIELD...]",
     "sort the records in view by the fields (-FIELD: descending); none: the file's order", Sort},

    {"The clipboard", "clip", "TEXT", "put TEXT on the clipboard", Clip},
    {"The clipboard", "paste", "",
     "append the clipboard's rows (TAB-divided) to the table (PasteFromClipboard)", Paste},
    {"The clipboard", "fromclip", "",
     "make the table anew from the clipboard's table, its first line the field names "
     "(CreateFromClipboard)",
     FromClip},

    {"Properties", "filename", "PATH",
     "the table file, the rest of the line: open opens it (FileName)", FileName},
    {"Properties", "divchar", "C",
     "the character between fields: C, tab, comma or semicolon; with comma a quoted field may "
     "hold line breaks (DivChar; QuotedLineBreaks on for a comma, else off)",
     DivChar},
    {"Properties", "sepchar", "C|none", "the character that encloses a field, or none (SepChar)",
     SepChar},
    {"Properties", "fieldtypes", "[NAME=TYPE,...]",
     "read these fields as numbers, dates or truth values; nothing: every field text "
     "(FieldTypes)",
     FieldTypes},
    {"Properties", "infertypes", "on|off",
     "on: the open types each field by its values (InferTypes)", InferTypes},
    {"Properties", "keepdata", "on|off", "on: a form keeps the table inside it (KeepData)",
     KeepData},
    {"Properties", "wintext", "on|off", "off: the file is text in the DOS code page 866 (WinText)",
     WinText},
    {"Properties", "headerline", "on|off",
     "off: the file has no header line; every line is a record, fields Field1, ... "
     "(HeaderLine)",
     HeaderLine},
    {"Properties", "commentchar", "C|none",
     "lines that begin with C are comments, kept in place (CommentChar)", CommentChar},
    {"Properties", "lineend", "crlf|lf|keep",
     "the line end of the write-back (keep: the file's own) (LineEnd)", LineEnd},
    {"Properties", "preservetext", "on|off",
     "off: every record is written back from its fields; on: what nobody edited keeps its "
     "bytes (PreserveText)",
     PreserveText},
    {"Properties", "quotedlinebreaks", "on|off",
     "on: a quoted field may hold line breaks, running to its closing quote across lines "
     "(QuotedLineBreaks)",
     QuotedLineBreaks},

    {"The session", "echo", "TEXT", "print TEXT", Echo},
    {"The session", "help", "", "print this list", Help},
    {"The session", "quit", "", "end the session (as the end of the input does)", Quit},
    {"The session", "exit", "", "the same as quit", Quit},
};

// Must end with a line feed, as Help removes the last character. A doubled backslash here prints
// as one.
constexpr const char* kSessionNotes =
    "At the end of the input (or at quit) the table is closed and written back when it\n"
    "changed; an edit or insert that was not posted is dropped, with a note.\n"
    "VALUE, KEY and TEXT take the escapes \\t, \\n, \\r, \\0 and \\\\. A FIELD with blanks\n"
    "is written \"in quotes\" (\"\" for a quote inside) or [in brackets]. Values print\n"
    "escaped the same way; on a terminal other control characters show as \\e, \\xHH.\n"
    "A failed command prints \"error: <message>\" on standard error and the session\n"
    "goes on. A script's exit status is then 1; at a terminal the exit status is that of\n"
    "the last command (quit and exit keep the one before them).\n";

}  // namespace

// The span views a static array, so it and the entries in it stay valid for the whole run.
std::span<const TShellCommand> ShellCommands() noexcept {
  return kCommands;
}

// Compares with regard to case, so "Next" finds nothing. The pointer leads into the static table
// and is not to be freed.
const TShellCommand* FindShellCommand(std::string_view name) noexcept {
  for (const TShellCommand& c : kCommands)
    if (c.Name == name) return &c;
  return nullptr;
}

std::string ShellHelp() {
  std::size_t width = 0;
  for (const TShellCommand& c : kCommands) width = std::max(width, c.Usage().size());
  // Two blanks part the longest usage from its help. That is "filteroptions [ci] [nopartial]" with
  // 30 characters, so the column is 32 wide and "open" is padded with 28 blanks.
  width += 2;
  std::string help = "Shell commands (one a line; '#' starts a comment line):\n";
  std::string_view group;
  for (const TShellCommand& c : kCommands) {
    // `group` starts empty, so the first row prints a heading too.
    if (c.Group != group) {
      group = c.Group;
      help.append(group).append(":\n");
    }
    std::string usage = c.Usage();
    // Only ever pads: width exceeds every usage by at least two.
    usage.resize(width, ' ');
    help.append("  ").append(usage).append(c.Help).append("\n");
  }
  return help + kSessionNotes;
}
