// TBrowser: a whole terminal screen for looking at and changing one table,
// around a TDBGrid: the grid, a status line and a line of key help, the
// prompts and questions of the keys that need them, and the end of the
// session (writing the table back, or not).
//
//   +---------------------------------------------------------------+
//   | Id     Name          Department  ...            header        |
//   | E1001  Anna Berg     Sales       ...            records       |
//   | ...                                                           |
//   | staff.txt  record 1 of 37  browse  filter: ...  modified  msg |
//   | ? help  q quit  e edit ...  (or the prompt being answered)    |
//   +---------------------------------------------------------------+
//
// Keys beyond the grid's (DBGrid.h): ? help; / filter (the error of a bad
// filter is shown and the view stays as it was), \ clears it; f FindKey on
// the first field (the first sort field when sorted), n Locate in the
// current column (a case-insensitive prefix); m marks the record (a
// bookmark), ' returns to it; d deletes after a y/n question; p pastes the
// clipboard's rows; Ctrl-S writes the table back now, staying at the same
// record; q (or Ctrl-C) quits, asking first whether to write a changed
// table back (y writes it through the dataset's close, n closes without
// writing, Esc stays); Ctrl-Z stops the program (TTerminal::Suspend). A
// write-back that fails shows its error and keeps the table open. [ and ]
// sort by the current column, ascending or descending, when the host offers
// sorting (the same key again: the table's own order), staying on the
// current record; the status line shows the order. F shows the frequency
// sheet of the current column and D the describe sheet of every column, when
// the host makes them (Sheet.h): Up, Down, PgUp, PgDn, Home, End move in
// it, Enter does the row's choice (a filter to the value, a field to go to)
// and goes back, q or Esc goes back. v shows the whole value of the current
// cell, wrapped, in place of the grid; it and the help (?) scroll with Up,
// Down, PgUp, PgDn, Home and End, and any other key returns to the grid.
//
// What the dataset framework does not offer (FindKey, pasting, knowing
// whether the table changed, closing without writing) the host gives
// through a TBrowseHost; the defaults do what any TDataSet allows.
//
// Owns:    the grid and the data source between it and the table.
// Borrows: the table and the host, for the browser's life.
// Threads: the user-interface thread only.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/db/DataLink.h"
#include "host/db/DataSet.h"
#include "host/ui/DBGrid.h"
#include "host/ui/LineEdit.h"
#include "host/ui/Sheet.h"
#include "host/ui/TextScreen.h"

class TBrowseHost {
 public:
  TBrowseHost() = default;
  virtual ~TBrowseHost();
  TBrowseHost(const TBrowseHost&) = delete;
  TBrowseHost& operator=(const TBrowseHost&) = delete;

  // Finds the first record whose first field equals `key`; the default
  // Locates it exactly.
  virtual bool FindKey(TDataSet& table, const std::string& key);
  // Appends the clipboard's rows to the table; the default has no
  // clipboard to paste from (CanPaste answers false).
  [[nodiscard]] virtual bool CanPaste() const { return false; }
  virtual void PasteFromClipboard(TDataSet& table);
  // Whether the table changed since it was opened or last written;
  // nullopt (the default) when the host cannot tell, and the browser counts
  // its own posts, deletes and pastes instead.
  [[nodiscard]] virtual std::optional<bool> GetModified(TDataSet& table);
  // Makes the next close write nothing back. The default cancels a pending
  // edit only.
  virtual void CancelChanges(TDataSet& table);
  // Writes the table back now and keeps it open, at the same record;
  // false (the default) when the host cannot, and the browser closes the
  // table (which writes it) and opens it again at the same record number.
  virtual bool WriteBack(TDataSet& table);
  // True when `error`, raised by a write-back, says that the file was
  // changed by another program and so was not overwritten; the browser then
  // asks whether to overwrite it and calls ForceWriteBack. The default
  // knows no such error.
  [[nodiscard]] virtual bool IsChangedElsewhere(const std::exception& error) const;
  // Writes the table back even over another program's change, keeping it
  // open.
  virtual void ForceWriteBack(TDataSet& table);
  // One field of the order the host shows the table in.
  struct TSortField {
    std::string Name;
    bool Descending = false;
  };
  // Shows the table sorted by `field` (descending when asked), or in its own
  // order when `field` is null; false (the default) when the host has no
  // sorted views.
  virtual bool Sort(TDataSet& table, const TField* field, bool descending);
  // The order the table is shown in, most significant field first; empty
  // (the default) for the table's own order.
  [[nodiscard]] virtual std::vector<TSortField> GetSortOrder(TDataSet& table);
  // A filter the table refused (`error`, raised for `text`), as the host
  // explains it: the message, the byte offset in the text where the error
  // lies, and a hint ("" for none). Nothing (the default) when the host
  // cannot tell; the browser then shows the message alone. With a place,
  // the browser asks for the filter again, its cursor at that place.
  struct TFilterFault {
    std::string Message;
    std::size_t Position = 0;
    std::string Hint;
  };
  [[nodiscard]] virtual std::optional<TFilterFault> DescribeFilterError(const std::exception& error,
                                                                        const std::string& text,
                                                                        TDataSet& table) const;
  // The frequency sheet of `field` among the records in view (F: each value
  // with its count, Enter filters the table to it), and the describe sheet
  // of every field (D: its statistics, Enter goes to the field); null (the
  // default) when the host has none. A sheet may borrow the table's records
  // while it is shown, during which the table does not change.
  [[nodiscard]] virtual std::unique_ptr<TSheet> FrequencySheet(TDataSet& table, TField& field);
  [[nodiscard]] virtual std::unique_ptr<TSheet> DescribeSheet(TDataSet& table);
};

// The keys of the browse screen, one a line, as '?' shows them (for a
// host's own help text).
[[nodiscard]] std::string BrowseKeysHelp();

class TBrowser {
 public:
  // `caption` names the table on the status line (its file).
  TBrowser(TDataSet& table, TBrowseHost& host, std::string caption);
  ~TBrowser();
  TBrowser(const TBrowser&) = delete;
  TBrowser& operator=(const TBrowser&) = delete;

  // Lays the screen out for a size (at the start and after each resize).
  void Resize(int width, int height);
  void Draw(TTextScreen& screen);
  // One key. Errors of the table are shown on the status line, never
  // raised.
  void HandleKey(const TKey& key);
  // True once the session is over (the table closed, or left as it was
  // when the terminal went away).
  [[nodiscard]] bool GetDone() const noexcept { return FDone; }
  // Draws, reads a key, handles it, until done.
  void Run(TTerminal& terminal);
  // Asks the user something before the next key is the grid's (a host's
  // question at the start): `message` on the status line, `question` on the
  // key line. A key among `answers` (lower-case letters, upper case taken
  // too) or Esc (as '\x1b') ends it and calls `onAnswer`, whose text then
  // stands on the status line (an error it raises, as an error); any other
  // key leaves the question standing.
  using TOfferAnswer = std::function<std::string(char)>;
  void Offer(std::string message, std::string question, std::string answers, TOfferAnswer onAnswer);

  [[nodiscard]] TDBGrid& GetGrid() noexcept { return FGrid; }
  // The last message or error on the status line ("" for none).
  [[nodiscard]] const std::string& GetMessage() const noexcept { return FMessage; }
  [[nodiscard]] bool GetMessageIsError() const noexcept { return FMessageIsError; }

 private:
  enum TMode : unsigned char { bmGrid, bmPrompt, bmQuestion, bmHelp, bmView, bmSheet };
  using TAnswer = std::function<void(const std::string&)>;

  void Say(std::string message, bool error = false);
  void Fail(const std::exception& error);
  void Ask(std::string label, std::string text, TAnswer onAccept);
  void Question(std::string text, std::function<void(char)> onAnswer);
  void BrowseKey(const TKey& key);
  void PromptKey(const TKey& key);
  void QuestionKey(const TKey& key);
  void SheetKey(const TKey& key);
  // Shows `sheet` (null: says that the host has none) until q.
  void ShowSheet(std::unique_ptr<TSheet> sheet);
  void CloseSheet() noexcept;
  // The help and the value of a cell: a page of lines in place of the grid.
  void ViewValue();
  [[nodiscard]] std::vector<std::string> PageLines() const;
  [[nodiscard]] int PageRows() const;
  void PageKey(const TKey& key);

  void SetFilter(const std::string& text);
  void ClearFilter();
  void Find(const std::string& key);
  void LocateText(const std::string& text);
  void GoToMark();
  void SortBy(bool descending);
  // The field FindKey searches: the first sort field, else the first field;
  // null for a table without fields.
  [[nodiscard]] const TField* KeyField();
  void Paste();
  void Delete();
  void Quit();
  // Writes the table back: through its close when `closing` (the session
  // then ends), else now, the table staying open (Ctrl-S). A file another
  // program changed is overwritten only after a question.
  void WriteBack(bool closing);
  void Reopen(int recNo);
  [[nodiscard]] bool Modified();
  void DrawStatus(TTextScreen& screen, int row);
  void DrawHelpLine(TTextScreen& screen, int row);
  void DrawPage(TTextScreen& screen);

  TDataSet& FTable;
  TBrowseHost& FHost;
  std::string FCaption;
  std::unique_ptr<TDataSource> FSource;
  TDBGrid FGrid;
  int FWidth = 0;
  int FHeight = 0;
  TMode FMode = bmGrid;
  std::string FMessage;
  bool FMessageIsError = false;
  // The prompt being answered.
  std::string FPromptLabel;
  std::optional<TLineEdit> FPrompt;
  TAnswer FOnPrompt;
  // The question being answered: one of FAnswers, or Esc, which only an
  // offer hears (as '\x1b'); a plain question just goes.
  std::string FQuestion;
  std::string FAnswers = "yn";
  bool FEscAnswers = false;
  std::function<void(char)> FOnAnswer;
  // The sheet shown (bmSheet), and its view.
  std::unique_ptr<TSheet> FSheet;
  std::optional<TSheetView> FSheetView;
  // The page shown (help or a value) and its first line on screen.
  std::string FViewTitle;  // the field and the record of the value shown
  std::string FViewValue;
  int FPageTop = 0;
  TBookmark FMark;
  std::string FLastFilter, FLastFind, FLastLocate;  // the texts last given to /, f, n
  bool FChangedHere = false;  // posts, deletes, pastes, for a host that cannot tell
  bool FDone = false;
};
