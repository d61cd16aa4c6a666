// The browse screen around a data-aware grid (see Browser.h).
#include "host/ui/Browser.h"

#include <algorithm>
#include <cctype>

#include "host/db/Fields.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/VisibleText.h"
#include "host/ui/CellText.h"

// ---- TBrowseHost --------------------------------------------------------------

TBrowseHost::~TBrowseHost() = default;

// Searches by the table's first field with no locate options, so neither a partial nor a
// case-blind match counts, unlike LocateText, which sets both bits. A table without fields has no
// key to search and gives false. Find checks afterwards that the current record really holds the
// key.
bool TBrowseHost::FindKey(TDataSet& table, const std::string& key) {
  if (table.GetFieldCount() == 0) return false;
  return table.Locate(table.GetFields().GetField(0)->GetFieldName(), Variant(key), 0);
}

// Paste asks CanPaste first, so this is met when a host answers yes there without supplying a
// paste of its own. HandleKey turns the exception into a status message.
void TBrowseHost::PasteFromClipboard(TDataSet&) {
  throw Exception("There is no clipboard to paste from");
}

// An empty optional means the host cannot tell, not that the table is unchanged: Modified then
// falls back on the changes counted in the browser itself.
std::optional<bool> TBrowseHost::GetModified(TDataSet&) {
  return std::nullopt;
}

// Gives up the record being edited or inserted; in any other state there is nothing to cancel and
// the call does nothing. Quit runs it before closing when the user declines to write.
void TBrowseHost::CancelChanges(TDataSet& table) {
  if (table.GetState() == dsEdit || table.GetState() == dsInsert) table.Cancel();
}

// False means the host has no way to write while the table stays open. TBrowser::WriteBack then
// closes the table and opens it again.
bool TBrowseHost::WriteBack(TDataSet&) {
  return false;
}

// With false for each error, WriteBack rethrows the failure and never offers to overwrite. A host
// that returns true for some error also needs a ForceWriteBack that works.
bool TBrowseHost::IsChangedElsewhere(const std::exception&) const {
  return false;
}

// Runs once the user has answered y to overwriting, a question that is put when IsChangedElsewhere
// recognised the error.
void TBrowseHost::ForceWriteBack(TDataSet&) {
  throw Exception("This table cannot be written over another program's change");
}

// False makes SortBy report that sorting is not available. An implementation must also accept a
// null field, which asks for the table's own order again.
bool TBrowseHost::Sort(TDataSet&, const TField*, bool) {
  return false;
}

// Without a fault description, SetFilter rethrows the error and it ends as a plain status message;
// with one, the prompt opens again with the cursor at the fault.
std::optional<TBrowseHost::TFilterFault> TBrowseHost::DescribeFilterError(const std::exception&,
                                                                          const std::string&,
                                                                          TDataSet&) const {
  return std::nullopt;
}

// An empty order means unsorted: KeyField then takes the first field, and the status line shows no
// sort part.
std::vector<TBrowseHost::TSortField> TBrowseHost::GetSortOrder(TDataSet&) {
  return {};
}

// Null stands for a sheet this host does not offer; ShowSheet reports that instead of changing the
// mode.
std::unique_ptr<TSheet> TBrowseHost::FrequencySheet(TDataSet&, TField&) {
  return nullptr;
}

std::unique_ptr<TSheet> TBrowseHost::DescribeSheet(TDataSet&) {
  return nullptr;
}

// ---- TBrowser -------------------------------------------------------------------

namespace {

// Rows below the grid: the status line and the key help (or a prompt).
constexpr int kLinesBelow = 2;
// The smallest screen that shows anything useful.
constexpr int kMinWidth = 20;
// The two lines below the grid plus the two rows that Resize gives the grid at the least.
constexpr int kMinHeight = 4;
// Cells of a filter text on the status line.
constexpr int kFilterCells = 40;

// A long caption (a path) keeps its end, which names the file: the status
// line has more to say.
std::string CaptionText(const std::string& caption, int width) {
  // Made visible first, so that the measuring and cutting below work on valid UTF-8 without
  // control characters. The limit is a third of the screen but at least 12 cells: 26 on a screen
  // of 80, 12 on one of 30.
  std::string text = VisibleText(caption);
  const auto limit = static_cast<std::size_t>(std::max(width / 3, 12));
  if (DisplayWidth(text) <= limit) return text;
  std::size_t from = 0;
  // Drops whole characters from the front until the rest fits in one cell less than the limit, the
  // cell kept for the ellipsis. The inner loop skips UTF-8 continuation bytes (10xxxxxx), since a
  // cut among them would leave a broken character at the start.
  while (from < text.size() && DisplayWidth(std::string_view(text).substr(from)) > limit - 1) {
    ++from;
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0u) == 0x80u) ++from;
  }
  return std::string(kEllipsis) + text.substr(from);
}

// For data quoted inside a message. Say stores its text as given and DrawStatus puts it on the
// screen unchanged, so the escaping has to happen here.
std::string Quoted(std::string_view text) {
  return "'" + VisibleText(text) + "'";
}

// Cut at the right edge by DrawHelpLine, so on a narrow screen the keys named first are the ones
// that remain.
const char* const kHelpLine =
    "? help  q quit  e edit  i insert  a append  d delete  / filter  \\ clear  f find  "
    "n locate  m mark  ' back  p paste  ^S write  [ ] sort  F freq  D describe  v view  "
    "{ } first, last column  ! pin  + - _ width";
const char* const kEditorHelpLine =
    "Enter post  Tab post, next field  Esc cancel  Ctrl-U clear  Home End Left Right";
const char* const kPageHelpLine = "Up Down PgUp PgDn Home End scroll  any other key returns";

// The layout is also a format that HelpLines takes apart: keys in the first 20 columns, their text
// from column 20 on, and a line blank up to there continues the text above. Columns are counted in
// bytes, so the lines must stay plain ASCII, and a line of 20 bytes or fewer is taken as a heading
// or a gap.
const char* const kHelp[] = {
    "Keys",
    "",
    "  Up Down           previous, next record",
    "  PgUp PgDn         a page up, down",
    "  Home g, End G     first, last record",
    "  Left Right        previous, next field",
    "  Tab Shift-Tab     next, previous field (round from the last to the first)",
    "  { }               first, last field",
    "  !                 pin the current column and those left of it: they stay while the",
    "                    others scroll sideways; ! on the last pinned column unpins them",
    "  + - _             widen, narrow the current column; _ fits it to the values on",
    "                    screen (again: its own width)",
    "  v                 the whole value of the current cell, wrapped; Up Down PgUp PgDn",
    "                    scroll it, any other key returns",
    "  e Enter           edit the current cell: Enter posts, Tab posts and edits the next",
    "                    field, Esc cancels; Left Right Home End Backspace Delete move and",
    "                    erase, Ctrl-U clears",
    "  i a               insert a record before the current one, append one at the end",
    "  d                 delete the current record (asks first)",
    "  /  \\              set a filter expression, clear it",
    "  f                 find the first record whose first field (when sorted: first",
    "                    sort field) is the key, exactly",
    "  n                 locate a text at the start of the current field, case ignored",
    "  m '               mark the current record, go back to it",
    "  p                 paste the clipboard's rows at the end",
    "  [ ]               sort by the current column, ascending, descending; the same key",
    "                    again: the file's order",
    "  F                 the frequency sheet of the current column: each value with its",
    "                    count, the most frequent first; Enter filters the table to the",
    "                    value, q goes back",
    "  D                 the describe sheet: every column's type, count, nulls, distinct",
    "                    values, min, max, mean and more; Enter goes to the column, q back",
    "  Ctrl-S            write the table back now, staying where you are",
    "  q                 quit: asks whether to write back a changed table",
    "  Ctrl-Z            stop lstore (the shell's fg brings it back)",
    "  ?                 this help: Up Down PgUp PgDn scroll it, any other key returns",
};

// The help laid out for a screen `width` cells wide. Its lines are written
// for a wide one; on a narrower screen (80 columns is common) each key's
// text is wrapped again under its own column, so that no word is cut.
std::vector<std::string> HelpLines(int width) {
  // Must equal the column where the texts start in kHelp; otherwise the split below would cut
  // through keys or words.
  constexpr std::size_t kTextColumn = 20;
  const auto cells = static_cast<std::size_t>(std::max(width, 1));
  // One line that is too wide is enough to lay out the whole table again, so that the page keeps a
  // single text column.
  bool fits = true;
  for (const char* line : kHelp) fits = fits && DisplayWidth(line) <= cells;
  if (fits) return {std::begin(kHelp), std::end(kHelp)};
  // A key's line holds its keys before the text column and its text after;
  // a line that is blank up to there goes on the text above it.
  struct TEntry {
    // One key with its complete text, joined from its lines; a heading or blank line has its
    // content in Keys and an empty Text.
    std::string Keys;
    std::string Text;
  };
  std::vector<TEntry> entries;
  for (const std::string_view line : kHelp) {
    const bool keyLine = line.size() > kTextColumn;
    // A continuation line has its first non-blank at column 20 or later, and needs an entry with
    // text to join. The single space added in its place lets WrapText break the joined text
    // anywhere between words.
    if (keyLine && !entries.empty() && !entries.back().Text.empty() &&
        line.find_first_not_of(' ') >= kTextColumn) {
      entries.back().Text += " " + std::string(line.substr(kTextColumn));
    } else if (keyLine) {
      entries.push_back(
          {std::string(line.substr(0, kTextColumn)), std::string(line.substr(kTextColumn))});
    } else {
      entries.push_back({std::string(line), {}});
    }
  }
  std::vector<std::string> lines;
  for (const TEntry& entry : entries) {
    if (entry.Text.empty()) {
      lines.push_back(entry.Keys);
    } else if (cells < 2 * kTextColumn) {  // too narrow for two columns: keys above their text
      // Below 40 cells the text column would be narrower than the key column, so the text gets the
      // full width under its keys.
      lines.push_back(entry.Keys);
      for (std::string& part : WrapText(entry.Text, width)) lines.push_back(std::move(part));
    } else {
      // The text wraps in what is left beside the keys: 60 cells on a screen of 80. The first part
      // stands next to the keys and the later ones are indented by 20 blanks to line up with it.
      const std::vector<std::string> parts =
          WrapText(entry.Text, static_cast<int>(cells - kTextColumn));
      for (std::size_t i = 0; i < parts.size(); ++i)
        lines.push_back((i == 0 ? entry.Keys : std::string(kTextColumn, ' ')) + parts[i]);
    }
  }
  return lines;
}

}  // namespace

// Built from the same table as the help page, so a key added to kHelp appears in both. The lines
// are not wrapped here, and each ends in a line feed.
std::string BrowseKeysHelp() {
  std::string text;
  for (const char* line : kHelp) {
    text += line;
    text += '\n';
  }
  return text;
}

// The browser works on the caller's table and host throughout, so both must outlive it. The grid
// reaches the table through a data source that belongs to the browser.
TBrowser::TBrowser(TDataSet& table, TBrowseHost& host, std::string caption)
    : FTable(table),
      FHost(host),
      FCaption(std::move(caption)),
      FSource(std::make_unique<TDataSource>(nullptr)) {
  FSource->SetDataSet(&FTable);
  FGrid.SetDataSource(FSource.get());
}

// Detaches the grid while the source still exists, so that the grid holds no pointer to it when
// the members are destroyed.
TBrowser::~TBrowser() {
  FGrid.SetDataSource(nullptr);
}

// Must run before the first Draw and after each change of the window size; Run does both. A screen
// of 80 by 24 gives the grid 22 rows. The grid gets at least two rows even when the window has
// fewer, which does no harm as Draw then shows only a notice.
void TBrowser::Resize(int width, int height) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  FGrid.SetBounds(0, FWidth, std::max(FHeight - kLinesBelow, 2));
  if (FSheetView) FSheetView->SetBounds(0, FWidth, std::max(FHeight - kLinesBelow, 2));
}

// The text is kept as given, so callers must pass data through VisibleText or Quoted first. The
// message stays until the next key in the grid or a sheet, an accepted prompt or another message.
void TBrowser::Say(std::string message, bool error) {
  FMessage = std::move(message);
  FMessageIsError = error;
}

// An error text may quote data, so its control characters are escaped, while backslashes, as in a
// path, stay single.
void TBrowser::Fail(const std::exception& error) {
  Say(VisibleMessage(error.what()), true);
}

// Returns at once; onAccept runs later from PromptKey, after Enter, and not at all when the prompt
// is cancelled. The label is drawn as it is, so names in it must already be visible text.
void TBrowser::Ask(std::string label, std::string text, TAnswer onAccept) {
  FMode = bmPrompt;
  FPromptLabel = std::move(label);
  // The last text given is offered selected: typing replaces it.
  FPrompt.emplace(std::move(text), true);
  FOnPrompt = std::move(onAccept);
}

// Here Esc drops the question without calling onAnswer, so a caller that must act on a refusal
// sees just the n.
void TBrowser::Question(std::string text, std::function<void(char)> onAnswer) {
  FMode = bmQuestion;
  FQuestion = std::move(text);
  FAnswers = "yn";
  FEscAnswers = false;
  FOnAnswer = std::move(onAnswer);
}

// Unlike Question, Esc also reaches the callback, as '\x1b', and the text the callback returns
// becomes the next message. The letters in answers must be lower case, because QuestionKey lowers
// the typed key before it compares.
void TBrowser::Offer(std::string message, std::string question, std::string answers,
                     TOfferAnswer onAnswer) {
  Say(std::move(message));
  FMode = bmQuestion;
  FQuestion = std::move(question);
  FAnswers = std::move(answers);
  FEscAnswers = true;
  FOnAnswer = [this, onAnswer = std::move(onAnswer)](char answer) { Say(onAnswer(answer)); };
}

// The host's answer wins when it has one. FChangedHere is the fallback: posts in the grid, pastes
// and deletions set it, and a successful write clears it.
bool TBrowser::Modified() {
  const std::optional<bool> known = FHost.GetModified(FTable);
  return known ? *known : FChangedHere;
}

// The single place where failures of a command become a status message, so the key methods may
// simply throw. The EAbort handler has to stand before the general one, or a deliberate abort
// would be shown as an error.
void TBrowser::HandleKey(const TKey& key) {
  try {
    if (key.Code == kcClosed) {
      // No one is left to answer a question: the table stays as it is and
      // its owner decides.
      FDone = true;
      return;
    }
    // Run has already applied a new size before it would come here, so there is nothing left to do
    // for it.
    if (key.Code == kcResize || key.Code == kcNone) return;
    switch (FMode) {
      case bmGrid:
        BrowseKey(key);
        break;
      case bmPrompt:
        PromptKey(key);
        break;
      case bmQuestion:
        QuestionKey(key);
        break;
      case bmHelp:
      case bmView:
        PageKey(key);
        break;
      case bmSheet:
        SheetKey(key);
        break;
    }
  } catch (const EAbort&) {
    // Ended on purpose by an event handler: nothing to report.
  } catch (const std::exception& e) {
    Fail(e);
  }
}

// The order of the tests matters. An open cell editor gets each key first, so that q or / can be
// typed into a value; quit and help come next and work on a closed table too; then the grid may
// take the key, and what it leaves is matched against the commands.
void TBrowser::BrowseKey(const TKey& key) {
  FMessage.clear();
  // The destructor compares the count on every way out, including an exception, so a record posted
  // before a later step failed still marks the table as changed.
  const int posts = FGrid.GetPostCount();
  struct TPostsCounted {
    TBrowser& Browser;
    int Before;
    ~TPostsCounted() {
      if (Browser.FGrid.GetPostCount() != Before) Browser.FChangedHere = true;
    }
  } counted{*this, posts};
  if (FGrid.GetEditing()) {
    FGrid.HandleKey(key);
    return;
  }
  if (key.Is('q') || key.IsCtrl('c')) {
    Quit();
    return;
  }
  if (key.Is('?')) {
    FMode = bmHelp;
    FPageTop = 0;
    return;
  }
  if (!FTable.GetActive()) {
    Say("The table is closed: q quits", true);
    return;
  }
  // A key the grid accepts ends here, so a command letter below works only as long as the grid
  // does not use it itself.
  if (FGrid.HandleKey(key)) return;
  if (key.IsCtrl('s')) {
    if (!Modified()) {
      Say("No changes to write");
      return;
    }
    WriteBack(false);
  } else if (key.Is('/')) {
    // The filter in force, or the last one tried (so that a rejected one
    // can be mended).
    Ask("filter: ", FTable.GetFiltered() ? FTable.GetFilterText() : FLastFilter,
        [this](const std::string& text) { SetFilter(text); });
  } else if (key.Is('\\')) {
    ClearFilter();
  } else if (key.Is('f')) {
    // Asks about the same field that Find later checks, the first sort field or else the first
    // field.
    const TField* field = KeyField();
    if (field == nullptr) return;
    Ask("find key in " + VisibleText(field->GetDisplayName()) + ": ", FLastFind,
        [this](const std::string& text) { Find(text); });
  } else if (key.Is('n')) {
    const TField* field = FGrid.GetSelectedField();
    if (field == nullptr) return;
    Ask("locate in " + VisibleText(field->GetDisplayName()) + ": ", FLastLocate,
        [this](const std::string& text) { LocateText(text); });
  } else if (key.Is('m')) {
    // A null bookmark means there is no current record, as in an empty table; the earlier mark is
    // then kept.
    TBookmark mark = FTable.GetBookmarkPtr();
    if (mark.IsNull()) {
      Say("No record to mark", true);
      return;
    }
    FMark = std::move(mark);
    Say("Marked record " + std::to_string(FTable.GetRecNo()) + ": ' returns to it");
  } else if (key.Is('\'')) {
    GoToMark();
  } else if (key.Is('d')) {
    Delete();
  } else if (key.Is('p')) {
    Paste();
  } else if (key.Is('[') || key.Is(']')) {
    SortBy(key.Is(']'));
  } else if (key.Is('F')) {
    TField* field = FGrid.GetSelectedField();
    if (field == nullptr) return;
    ShowSheet(FHost.FrequencySheet(FTable, *field));
  } else if (key.Is('D')) {
    ShowSheet(FHost.DescribeSheet(FTable));
  } else if (key.Is('v')) {
    ViewValue();
  } else if (key.Code == kcChar) {
    // Typed characters without a meaning are reported; other unused keys are ignored silently.
    Say("No key " + VisibleText(key.Text) + ": ? lists the keys", true);
  }
}

void TBrowser::PromptKey(const TKey& key) {
  switch (FPrompt->HandleKey(key)) {
    case leAccept: {
      // The text is copied out and the prompt closed before the callback runs, because the
      // callback may open a new prompt: SetFilter does so for a filter it wants mended. Closing
      // afterwards would destroy that new prompt.
      const std::string text = FPrompt->GetText();
      FMode = bmGrid;
      FPrompt.reset();
      // Moved to a local, since a callback that calls Ask assigns FOnPrompt and would otherwise
      // replace the function object while it is running.
      const TAnswer answer = std::move(FOnPrompt);
      FMessage.clear();
      answer(text);
      break;
    }
    case leCancel:
      FMode = bmGrid;
      FPrompt.reset();
      break;
    case leEditing:
      break;
  }
}

// Takes a key as an answer when its lower-case letter is in FAnswers, so Y counts as y. Other keys
// leave the question standing.
void TBrowser::QuestionKey(const TKey& key) {
  char answer = 0;
  if (key.Code == kcEscape || key.IsCtrl('c')) {
    FMode = bmGrid;
    // Question ends here without an answer; Offer goes on and passes the Esc to its callback.
    if (!FEscAnswers) return;
    answer = '\x1b';
  } else if (key.Code == kcChar && key.Text.size() == 1 &&
             FAnswers.find(static_cast<char>(
                 std::tolower(static_cast<unsigned char>(key.Text[0])))) != std::string::npos) {
    answer = static_cast<char>(std::tolower(static_cast<unsigned char>(key.Text[0])));
  } else {
    return;  // the question stays
  }
  // Mode and callback are settled before the call, as the answer may put another question: y in
  // Quit leads to WriteBack, which can ask about overwriting. Setting bmGrid afterwards would hide
  // that question.
  FMode = bmGrid;
  const std::function<void(char)> onAnswer = std::move(FOnAnswer);
  onAnswer(answer);
}

// Takes ownership of the sheet and shows it in place of the grid, with the same bounds that Resize
// gives both.
void TBrowser::ShowSheet(std::unique_ptr<TSheet> sheet) {
  if (sheet == nullptr) {
    Say("No sheet of this kind here", true);
    return;
  }
  FSheet = std::move(sheet);
  FSheetView.emplace(*FSheet);
  FSheetView->SetBounds(0, FWidth, std::max(FHeight - kLinesBelow, 2));
  FMode = bmSheet;
}

// The view was built on *FSheet, so it goes before the sheet.
void TBrowser::CloseSheet() noexcept {
  FSheetView.reset();
  FSheet.reset();
  FMode = bmGrid;
}

void TBrowser::SheetKey(const TKey& key) {
  FMessage.clear();
  if (key.Is('q') || key.Code == kcEscape || key.IsCtrl('c')) {
    CloseSheet();
    return;
  }
  if (key.Code == kcEnter) {
    // With no rows there is no valid row number to pass to Choose.
    if (FSheet->GetRowCount() == 0) return;
    // The sheet may borrow the table's records: done with it before the
    // table changes.
    const TSheetChoice choice = FSheet->Choose(FSheetView->GetRow());
    // The choice is held by value and so outlives the sheet closed below. Kind sckNone keeps the
    // sheet open, with any text shown as the reason; sckFilter carries a filter expression;
    // otherwise the text is a field name, and one the table does not have leaves the column
    // unchanged.
    if (choice.Kind == sckNone) {
      if (!choice.Text.empty()) Say(choice.Text, true);
      return;
    }
    CloseSheet();
    if (choice.Kind == sckFilter) {
      SetFilter(choice.Text);
    } else if (const TField* field = FTable.FindField(choice.Text)) {
      FGrid.SetCol(field->GetIndex());
    }
    return;
  }
  if (!FSheetView->HandleKey(key) && key.Code == kcChar)
    Say("No key " + VisibleText(key.Text) + " in a sheet: Enter chooses, q goes back", true);
}

void TBrowser::ViewValue() {
  const TField* field = FGrid.GetSelectedField();
  if (field == nullptr || FTable.IsEmpty()) {
    Say("No value to view", true);
    return;
  }
  // Title and value are copied now, so the page can be scrolled and drawn again without reading
  // the record.
  FViewTitle =
      VisibleText(field->GetDisplayName()) + " of record " + std::to_string(FTable.GetRecNo());
  FViewValue = field->GetAsString();
  FPageTop = 0;
  FMode = bmView;
}

// Wrapped afresh on each call for the present width, so PageKey and DrawPage work with the same
// lines after a resize as well.
std::vector<std::string> TBrowser::PageLines() const {
  if (FMode == bmView) return WrapText(FViewValue, FWidth);
  return HelpLines(FWidth);
}

int TBrowser::PageRows() const {
  // The value's page has a title row over its lines.
  return std::max(FHeight - kLinesBelow - (FMode == bmView ? 1 : 0), 1);
}

void TBrowser::PageKey(const TKey& key) {
  const int rows = PageRows();
  // The top line at which the last page just fills the screen: 30 lines on 22 rows give 8. Shorter
  // text gives 0 and does not scroll. The clamp at the end lets the cases above overshoot freely.
  const int last = std::max(static_cast<int>(PageLines().size()) - rows, 0);
  int top = FPageTop;
  switch (key.Code) {
    case kcUp:
      --top;
      break;
    case kcDown:
      ++top;
      break;
    case kcPageUp:
      top -= rows;
      break;
    case kcPageDown:
      top += rows;
      break;
    case kcHome:
      top = 0;
      break;
    case kcEnd:
      top = last;
      break;
    default:
      // Any key that does not scroll leaves the page, and it is used up by that: it does not also
      // act as a command in the grid.
      FMode = bmGrid;
      return;
  }
  FPageTop = std::clamp(top, 0, last);
}

void TBrowser::SetFilter(const std::string& text) {
  // Stored before the filter is tried, so that the next / offers a rejected text again. An empty
  // text means clearing the filter.
  FLastFilter = text;
  if (text.empty()) {
    ClearFilter();
    return;
  }
  // The state to fall back on, read before anything changes; the bookmark is for returning to the
  // current record under the new filter.
  const std::string oldText = FTable.GetFilterText();
  const bool wasFiltered = FTable.GetFiltered();
  const TBookmark here = FTable.GetBookmarkPtr();
  try {
    // Filtered, a text that does not compile leaves the old filter in
    // force; unfiltered, the switch-on fails and the old text goes back.
    FTable.SetFilterText(text);
    // With a filter already on, setting the text has put the new one in force; otherwise it must
    // still be switched on, and an error in the text may show only here.
    if (!wasFiltered) FTable.SetFiltered(true);
  } catch (const std::exception& e) {
    // Puts the old text back after a failed switch-on. A failure in doing so is swallowed, so that
    // the first error is the one reported.
    if (!wasFiltered && FTable.GetFilterText() != oldText) {
      try {
        FTable.SetFilterText(oldText);
      } catch (...) {
        // Unfiltered, setting the text only records it.
      }
    }
    // A described fault is shown with its hint and the prompt opens again on the rejected text.
    // Without one, the bare throw passes on the original exception, as the inner handler has ended
    // by then.
    const std::optional<TBrowseHost::TFilterFault> fault =
        FHost.DescribeFilterError(e, text, FTable);
    if (!fault) throw;
    // The filter again, to be mended where it went wrong.
    Say(VisibleMessage(fault->Message + (fault->Hint.empty() ? "" : "; hint: " + fault->Hint)),
        true);
    Ask("filter: ", text, [this](const std::string& again) { SetFilter(again); });
    // Has to follow Ask, which creates the line editor anew.
    FPrompt->SetCursor(fault->Position);
    return;
  }
  // Stay on the record when it passes.
  if (!here.IsNull() && FTable.BookmarkValid(here)) FTable.GotoBookmark(here);
  const int count = FTable.GetRecordCount();
  Say(count == 1 ? "1 record passes the filter"
                 : std::to_string(count) + " records pass the filter");
}

// Switches the filter off and leaves FLastFilter alone, so / can offer the same text again. The
// bookmark brings the user back to the same record in the full table.
void TBrowser::ClearFilter() {
  if (!FTable.GetFiltered()) {
    Say("No filter in force");
    return;
  }
  const TBookmark here = FTable.GetBookmarkPtr();
  FTable.SetFiltered(false);
  if (!here.IsNull() && FTable.BookmarkValid(here)) FTable.GotoBookmark(here);
  Say("Filter cleared");
}

// The host moves to the record and this method verifies the result: success is reported only when
// the key field of the current record reads exactly as the key typed.
void TBrowser::Find(const std::string& key) {
  FLastFind = key;
  if (!FHost.FindKey(FTable, key)) {
    Say(std::string(FTable.GetFiltered() ? "No record in view" : "No record") + " has the key " +
            Quoted(key),
        true);
    return;
  }
  // A FindKey that searches every record may find one that the filter
  // hides, which cannot be shown.
  const TField* field = KeyField();
  if (FTable.IsEmpty() || field == nullptr || field->GetAsString() != key) {
    Say("The record with the key " + Quoted(key) + " is hidden by the filter", true);
    return;
  }
  Say("Found the key " + Quoted(key) + " at record " + std::to_string(FTable.GetRecNo()));
}

// The first field of the sort order when the table has a field of that name, otherwise the table's
// first field; null when there are no fields.
const TField* TBrowser::KeyField() {
  const std::vector<TBrowseHost::TSortField> order = FHost.GetSortOrder(FTable);
  if (!order.empty()) {
    if (const TField* field = FTable.FindField(order.front().Name)) return field;
  }
  return FTable.GetFieldCount() > 0 ? FTable.GetFields().GetField(0) : nullptr;
}

// With the order at Name ascending, [ on Name passes a null field and restores the table's own
// order, while ] sorts it descending. An order of several fields never counts as a repeat, so the
// key then sorts by the one column.
void TBrowser::SortBy(bool descending) {
  const TField* field = FGrid.GetSelectedField();
  if (field == nullptr) return;
  const std::vector<TBrowseHost::TSortField> order = FHost.GetSortOrder(FTable);
  // The key that gave the order in force takes it away again.
  const bool again = order.size() == 1 && SameText(order[0].Name, field->GetFieldName()) &&
                     order[0].Descending == descending;
  const TBookmark current = FTable.GetBookmarkPtr();
  if (!FHost.Sort(FTable, again ? nullptr : field, descending)) {
    Say("Sorting by a column is not available", true);
    return;
  }
  // The sort moved to the first record: back to the one the user was on.
  if (!current.IsNull() && FTable.BookmarkValid(current)) FTable.GotoBookmark(current);
  if (again) {
    Say("In the table's own order");
  } else {
    Say("Sorted by " + VisibleText(field->GetDisplayName()) +
        (descending ? ", descending" : ", ascending"));
  }
}

// Matches the start of the current field with case ignored, so os finds Oslo. The text is
// remembered first and offered at the next n even if nothing matches.
void TBrowser::LocateText(const std::string& text) {
  FLastLocate = text;
  const TField* field = FGrid.GetSelectedField();
  if (field == nullptr) return;
  const TLocateOptions options = LocateOptionBit(loCaseInsensitive) | LocateOptionBit(loPartialKey);
  if (!FTable.Locate(field->GetFieldName(), Variant(text), options)) {
    Say("No record's " + VisibleText(field->GetDisplayName()) + " begins with " + Quoted(text),
        true);
    return;
  }
  Say("Record " + std::to_string(FTable.GetRecNo()));
}

// The mark is tested before use, since the record may have been deleted or filtered out. It is
// kept in that case and works again once the record is back in view.
void TBrowser::GoToMark() {
  if (FMark.IsNull()) {
    Say("No mark: m marks the current record", true);
    return;
  }
  if (!FTable.BookmarkValid(FMark)) {
    Say("The marked record is not in view (deleted, or outside the filter)", true);
    return;
  }
  FTable.GotoBookmark(FMark);
  Say("Back at the mark, record " + std::to_string(FTable.GetRecNo()));
}

void TBrowser::Paste() {
  if (!FHost.CanPaste()) {
    Say("There is no clipboard to paste from", true);
    return;
  }
  const bool filtered = FTable.GetFiltered();
  // The paste returns no count, so the number of new records is the difference: 10 before and 13
  // after means 3 pasted.
  const int before = FTable.GetRecordCount();
  FHost.PasteFromClipboard(FTable);
  // Under a filter the record count does not tell how many rows were added, so the paste is taken
  // as a change and reported without a number.
  if (filtered) {
    FChangedHere = true;
    Say("Pasted at the end; the filter shows the new records once it is set again");
    return;
  }
  const int added = FTable.GetRecordCount() - before;
  if (added <= 0) {
    Say("Nothing pasted: the clipboard's rows must have the table's " +
            std::to_string(FTable.GetFieldCount()) + " fields, TAB-divided",
        true);
    return;
  }
  FChangedHere = true;
  Say(added == 1 ? "Pasted 1 record" : "Pasted " + std::to_string(added) + " records");
}

void TBrowser::Delete() {
  if (FTable.IsEmpty()) {
    Say("No record to delete", true);
    return;
  }
  // Captured by value for the message: after the deletion, the table's record number refers to
  // another record.
  const int recNo = FTable.GetRecNo();
  Question("Delete record " + std::to_string(recNo) + "? (y/n)", [this, recNo](char answer) {
    if (answer != 'y') return;
    FTable.Delete();
    FChangedHere = true;
    Say("Deleted record " + std::to_string(recNo));
  });
}

// A closed or unchanged table needs no question. With y, FDone is left to WriteBack, which sets it
// after the write has succeeded, so a failed write keeps the browser open.
void TBrowser::Quit() {
  if (!FTable.GetActive()) {
    FDone = true;
    return;
  }
  if (!Modified()) {
    FTable.Close();
    FDone = true;
    return;
  }
  Question(VisibleText(FCaption) +
               " changed: write it back? (y writes it, n quits without writing, Esc stays)",
           [this](char answer) {
             if (answer == 'y') {
               WriteBack(true);
             } else {
               // Must come before Close, which is the step that writes the table back in
               // WriteBack.
               FHost.CancelChanges(FTable);
               FTable.Close();
               FDone = true;
             }
           });
}

// When closing, Close itself writes. Otherwise the host writes with the table open or, if it
// cannot, the table is closed and reopened at the same record number. An error that means another
// program changed the table leads to a question; others go on to HandleKey.
void TBrowser::WriteBack(bool closing) {
  // The steps after a successful write, kept as a function because they run either at the end here
  // or later from the answer to the overwrite question.
  const auto written = [this, closing] {
    FChangedHere = false;
    if (closing) {
      FDone = true;
    } else {
      Say("Wrote " + VisibleText(FCaption));
    }
  };
  try {
    if (closing) {
      FTable.Close();
    } else if (!FHost.WriteBack(FTable)) {
      // Read before closing, because a closed table has no current record.
      const int recNo = FTable.GetRecNo();
      FTable.Close();
      Reopen(recNo);
    }
  } catch (const std::exception& e) {
    if (!FHost.IsChangedElsewhere(e)) throw;
    // The table stays open; the user decides whether the other program's
    // change may go (the status line says what happened).
    Fail(e);
    // The answer arrives after this method has returned, so closing and written are captured by
    // value.
    Question("Overwrite the other program's change? (y/n)", [this, closing, written](char answer) {
      if (answer != 'y') {
        Say("Not written", true);
        return;
      }
      FHost.ForceWriteBack(FTable);
      if (closing) FTable.Close();
      written();
    });
    // Without this return the table would count as written while the question is still open.
    return;
  }
  written();
}

void TBrowser::Reopen(int recNo) {
  // Reopening numbers the records' bookmarks afresh: the mark would name
  // another record.
  FMark.Reset();
  // The record number is limited to the new count: 12 in a table that now has 10 records goes to
  // 10. An empty table or a number of 0 leaves the position that Open gave.
  FTable.Open();
  const int count = FTable.GetRecordCount();
  if (recNo > 0 && count > 0) FTable.SetRecNo(std::min(recNo, count));
}

// ---- Drawing -------------------------------------------------------------------

void TBrowser::Run(TTerminal& terminal) {
  // Each turn draws, flushes and then reads one key, so the effect of a key is seen before the
  // next is read. The loop ends when a key handler sets FDone.
  Resize(terminal.GetWidth(), terminal.GetHeight());
  while (!FDone) {
    try {
      // A failure while drawing becomes the status message of the next draw, and the loop still
      // goes on to read a key, so the user can quit.
      Draw(terminal);
    } catch (const std::exception& e) {
      Fail(e);
    }
    terminal.Flush();
    const TKey key = terminal.ReadKey();
    if (key.Code == kcResize) {
      Resize(terminal.GetWidth(), terminal.GetHeight());
      continue;
    }
    // Suspends from the grid alone; in an editor, a prompt, a question or a page the key goes to
    // HandleKey like any other. The size is read again afterwards because the window may have
    // changed in the meantime.
    if (key.IsCtrl('z') && FMode == bmGrid && !FGrid.GetEditing()) {
      terminal.Suspend();
      Resize(terminal.GetWidth(), terminal.GetHeight());
      continue;
    }
    HandleKey(key);
  }
}

void TBrowser::Draw(TTextScreen& screen) {
  const std::string blank(static_cast<std::size_t>(FWidth), ' ');
  if (FWidth < kMinWidth || FHeight < kMinHeight) {
    // Clears what an earlier, larger layout left behind, then shows just the notice and no cursor.
    for (int r = 0; r < FHeight; ++r) screen.Put(r, 0, blank, tsNormal);
    screen.Put(0, 0, CutText("The window is too small", FWidth), tsError);
    screen.SetCursor(-1, -1);
    return;
  }
  if (FMode == bmHelp || FMode == bmView) {
    DrawPage(screen);
  } else if (FMode == bmSheet) {
    FSheetView->Draw(screen);
  } else {
    FGrid.Draw(screen);
  }
  DrawStatus(screen, FHeight - 2);
  // Drawn last because it decides about the cursor: the prompt's editor or the grid's cell editor
  // keeps it, and the other modes take it off the screen.
  DrawHelpLine(screen, FHeight - 1);
}

// Builds one line of parts divided by two blanks, and puts the message in the cells left after
// them. Names and filter texts pass through VisibleText, as they are data.
void TBrowser::DrawStatus(TTextScreen& screen, int row) {
  std::string line = " " + CaptionText(FCaption, FWidth);
  auto add = [&line](const std::string& part) {
    if (!part.empty()) line += "  " + part;
  };
  if (FMode == bmSheet) {
    // The view counts rows from 0 and people from 1, hence the + 1 for the row shown.
    const std::size_t rows = FSheet->GetRowCount();
    add(VisibleText(FSheet->GetTitle()));
    if (rows > 0)
      add("row " + std::to_string(FSheetView->GetRow() + 1) + " of " + std::to_string(rows));
  } else if (!FTable.GetActive()) {
    add("closed");
  } else {
    const TDataSetState state = FTable.GetState();
    const int count = FTable.GetRecordCount();
    // A record being inserted is shown as new instead of with a number, even when the table has no
    // other records.
    if (state == dsInsert) {
      add("new record");
    } else if (count == 0) {
      add("no records");
    } else {
      const int recNo = FTable.GetRecNo();
      if (recNo > 0 && count > 0)
        add("record " + std::to_string(recNo) + " of " + std::to_string(count));
    }
    add(state == dsEdit ? "edit" : state == dsInsert ? "insert" : "browse");
    if (FTable.GetFiltered())
      add("filter: " + CutText(VisibleText(FTable.GetFilterText()), kFilterCells));
    std::string order;
    // Gives a list such as "Name, Age desc"; ascending is left unmarked.
    for (const TBrowseHost::TSortField& f : FHost.GetSortOrder(FTable))
      order += (order.empty() ? "" : ", ") + VisibleText(f.Name) + (f.Descending ? " desc" : "");
    if (!order.empty()) add("sort: " + CutText(order, kFilterCells));
    if (Modified()) add("modified");
  }
  line += "  ";
  screen.Put(row, 0, std::string(static_cast<std::size_t>(FWidth), ' '), tsStatus);
  screen.Put(row, 0, CutText(line, FWidth), tsStatus);
  // Measured in cells, not bytes, so the message starts right after accented or wide text. With 50
  // of 80 cells used it is cut to 30.
  const auto used = static_cast<int>(DisplayWidth(line));
  if (!FMessage.empty() && used < FWidth)
    screen.Put(row, used, CutText(FMessage, FWidth - used), FMessageIsError ? tsError : tsStatus);
}

void TBrowser::DrawHelpLine(TTextScreen& screen, int row) {
  screen.Put(row, 0, std::string(static_cast<std::size_t>(FWidth), ' '), tsNormal);
  switch (FMode) {
    case bmPrompt: {
      // Half the row at most, so that a long field name in the label leaves room to type.
      const std::string label = CutText(FPromptLabel, FWidth / 2);
      const auto used = static_cast<int>(DisplayWidth(label));
      screen.Put(row, 0, label, tsPrompt);
      FPrompt->Draw(screen, row, used, FWidth - used, tsEditor);
      return;
    }
    case bmQuestion:
      screen.Put(row, 0, CutText(FQuestion, FWidth), tsPrompt);
      break;
    case bmHelp:
    case bmView:
      screen.Put(row, 0, CutText(kPageHelpLine, FWidth), tsHelp);
      break;
    case bmSheet: {
      // The sheet words its own Enter action; an empty text means Enter is not mentioned.
      const std::string enter = FSheet->GetEnterHelp();
      screen.Put(row, 0,
                 CutText((enter.empty() ? "" : "Enter " + enter + "  ") +
                             "q back  Up Down PgUp PgDn Home End move",
                         FWidth),
                 tsHelp);
      break;
    }
    case bmGrid:
      screen.Put(row, 0, CutText(FGrid.GetEditing() ? kEditorHelpLine : kHelpLine, FWidth), tsHelp);
      if (FGrid.GetEditing()) return;  // the grid put the cursor in the editor
      break;
  }
  // Reached by the modes where nothing is typed in place, which show no cursor.
  screen.SetCursor(-1, -1);
}

// Fills each row down to the status line, blanks included, so nothing of the grid shows through
// after a short text.
void TBrowser::DrawPage(TTextScreen& screen) {
  const std::string blank(static_cast<std::size_t>(FWidth), ' ');
  const std::vector<std::string> lines = PageLines();
  const int count = static_cast<int>(lines.size());
  int row = 0;
  if (FMode == bmView) {
    // The title says where the value comes from and which lines show.
    const int rows = PageRows();
    std::string title = FViewTitle;
    if (FViewValue.empty()) {
      title += " (empty)";
    } else if (count > rows) {
      title += ": lines " + std::to_string(FPageTop + 1) + "-" +
               std::to_string(std::min(FPageTop + rows, count)) + " of " + std::to_string(count);
    }
    screen.Put(row, 0, blank, tsHeader);
    screen.Put(row++, 0, CutText(title, FWidth), tsHeader);
  }
  // row counts on the screen and line in the text; they start apart because of the title row and
  // the scrolling. Rows past the last line are just blanked.
  for (int line = FPageTop; row < FHeight - kLinesBelow; ++row, ++line) {
    // The help's first line is its title.
    const TTextStyle style = FMode == bmHelp && line == 0 ? tsHeader : tsNormal;
    screen.Put(row, 0, blank, style);
    if (line < count)
      screen.Put(row, 0, CutText(lines[static_cast<std::size_t>(line)], FWidth), style);
  }
}
