// Test vocabulary for TLineStore: a private folder with table files, a table
// to open and close, its records as rows of texts (through the dataset's own
// navigation) or as they sit in the grid, with their row ids.
//
// TLineStoreProbe is the friend that the class grants to tests: it reads the
// private state and installs a filter list, so that cursor and list
// arithmetic can be checked without the filter expression language.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataset/LnStore.h"
#include "dataset/internal/FileStream.h"
#include "dataset/internal/RowsInView.h"
#include "filter/FkDBComm.h"
#include "grid/StrGrid.h"
#include "host/app/Application.h"
#include "host/app/Clipboard.h"
#include "host/classes/List.h"
#include "tests/FolderTest.h"
#include "tests/RaisedMessage.h"

using TRows = std::vector<std::vector<std::string>>;

struct TLineStoreProbe {
  static int RecordSize(const TLineStore& t) { return t.FRecordSize; }
  static int BufferSize(const TLineStore& t) { return t.FBufferSize; }
  static int InfoOffset(const TLineStore& t) { return t.FInfoOffset; }
  static std::vector<int> Offsets(const TLineStore& t) {
    return t.FFieldOffsets.value_or(std::vector<int>{});
  }
  static bool CursorOpen(TLineStore& t) { return t.IsCursorOpen(); }
  static int LastRowId(const TLineStore& t) { return t.FLastRowId; }
  static bool Modified(const TLineStore& t) { return t.FModified; }
  static TGridSrc GridSrc(const TLineStore& t) { return t.FGridSrc; }
  static int Cursor(const TLineStore& t) { return t.FCurRec; }
  static int CursorRow(const TLineStore& t) { return t.RealCurRec(); }
  static void SetCursor(TLineStore& t, int cursor) { t.FCurRec = cursor; }
  static TStrGrid& Grid(TLineStore& t) { return *t.FGrid; }
  static TStringList& Names(TLineStore& t) { return *t.FFieldNames; }
  // The share of each part of a stream OpenStream opened.
  static void SetStreamPartBytes(TLineStore& t, std::size_t bytes) { t.FStream->PartBytes = bytes; }
  // Whether that stream may read a regular file side by side (off: in turn,
  // as a pipe is read).
  static void SetStreamSideBySide(TLineStore& t, bool on) { t.FStream->SideBySide = on; }
  // The longest line that stream reads.
  static void SetStreamMaxLine(TLineStore& t, std::size_t bytes) {
    t.FStream->Dialect.MaxLine = bytes;
  }

  // The slot size stored beside each field name.
  static std::vector<int> SlotSizes(const TLineStore& t) {
    std::vector<int> sizes;
    for (int i = 0; i < t.FFieldNames->GetCount(); ++i) sizes.push_back(t.StoredSlotSize(i));
    return sizes;
  }
  // Row id of each grid row.
  static std::vector<int> RowIds(const TLineStore& t) {
    std::vector<int> ids;
    for (int r = 0; r < t.FGrid->GetRowCount(); ++r) {
      ids.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(t.FGrid->GetRObject(r))));
    }
    return ids;
  }

  // A filter in force that lets exactly `rows` (grid rows, ascending)
  // through; the table is then refetched from its first record.
  static void Filter(TLineStore& t, const std::vector<int>& rows) {
    t.FView->SetFilterRows(std::vector<std::int32_t>(rows.begin(), rows.end()), true);
    t.TDataSet::SetFiltered(true);
    t.First();
  }
  // Whether a filter list and a parser are installed (Filtered aside).
  static bool HasFilterList(const TLineStore& t) { return t.FView->HasFilterList(); }
  static bool HasParser(const TLineStore& t) { return t.FParser != nullptr; }
  // Installs a parser (of a tree made for another table, say) as the one in
  // force, so that the next switch-on evaluates it without parsing.
  static void InstallParser(TLineStore& t, std::unique_ptr<TFakeExprParser> parser) {
    t.FParser = std::move(parser);
  }
  // Whether a filter list exists at all (FilterRows cannot tell an empty
  // list from none).
  static bool FilterListExists(const TLineStore& t) { return t.FView->HasFilterList(); }
  // The filter's list, ascending: the grid rows in view while it is in
  // force.
  static std::vector<int> FilterRows(const TLineStore& t) {
    const std::vector<std::int32_t> rows = t.FView->FilterRows();
    return {rows.begin(), rows.end()};
  }

  // The grid rows of the sorted view in view order; nullopt while no index
  // is in force.
  static std::optional<std::vector<int>> IndexRows(const TLineStore& t) {
    if (t.FView->GetIndex() == nullptr) return std::nullopt;
    const std::vector<std::int32_t> rows = t.FView->Rows();
    return std::vector<int>(rows.begin(), rows.end());
  }
  // Whether the sorted view's order still holds (no index: true).
  static bool IndexInOrder(const TLineStore& t) {
    return t.FView->GetIndex() == nullptr || t.FView->GetIndex()->InOrder();
  }
  // The entries and counts the edits since the view was last built have
  // moved or rewritten (TRowList::Touched).
  static std::size_t ViewEditWork(const TLineStore& t) { return t.FView->Touched(); }

  // The record-level calls, on a buffer of the table's own.
  class TBuffer {
   public:
    explicit TBuffer(TLineStore& t) : FTable(t), FData(t.AllocRecordBuffer()) {}
    ~TBuffer() { FTable.FreeRecordBuffer(FData); }
    TBuffer(const TBuffer&) = delete;
    TBuffer& operator=(const TBuffer&) = delete;
    [[nodiscard]] char* Data() const noexcept { return FData; }

   private:
    TLineStore& FTable;
    char* FData;
  };
  static TGetResult GetRecord(TLineStore& t, const TBuffer& b, TGetMode mode, bool check) {
    return t.GetRecord(b.Data(), mode, check);
  }
  static int BufferRowId(const TLineStore& t, const TBuffer& b) {
    std::int32_t id = 0;
    std::memcpy(&id, b.Data() + t.FInfoOffset, 4);
    return id;
  }
  static void InternalFirst(TLineStore& t) { t.InternalFirst(); }
  static void InternalLast(TLineStore& t) { t.InternalLast(); }
  static void GotoRowId(TLineStore& t, std::int32_t id) { t.InternalGotoBookmark(&id); }
};

// A fixture with a private folder, a fresh in-process clipboard, the
// messages handed to the application object, and one table.
class LineStoreTest : public TFolderTest {
 public:
  // The verbs are public: table cases call them from lambdas.
  using TFolderTest::PathOf;
  using TFolderTest::ReadFile;

  void SetUp() override {
    TFolderTest::SetUp();
    if (HasFatalFailure()) return;
    Clipboard().SetBackend(nullptr);
    Application().SetExceptionHandler([this](const std::exception_ptr& e, TComponent*) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        FHandled.push_back(x.what());
      }
    });
    FTable = std::make_unique<TLineStore>(nullptr);
  }
  void TearDown() override {
    FTable.reset();
    Application().SetExceptionHandler({});
    TFolderTest::TearDown();
  }

  // Writes `lines`, each ended by `eol`, as the file `name`; answers its path.
  std::string WriteLines(const std::vector<std::string>& lines, const std::string& name = "t.txt",
                         const std::string& eol = "\r\n") const {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + eol;
    return WriteFile(bytes, name);
  }
  // The names in the folder (to see that no temporary file is left).
  [[nodiscard]] std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(FDir))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TLineStore& Table() { return *FTable; }
  // Writes the file and opens the table on it.
  void OpenLines(const std::vector<std::string>& lines) {
    Table().SetFileName(WriteLines(lines));
    Table().Open();
  }
  // Every record in view, field by field, from First to Eof; the cursor
  // ends after the last record.
  TRows Rows() {
    TRows rows;
    for (Table().First(); !Table().GetEof(); Table().Next()) {
      rows.emplace_back();
      for (int f = 0; f < Table().GetFieldCount(); ++f) {
        rows.back().push_back(Table().GetFields().GetField(f)->GetAsString());
      }
    }
    return rows;
  }
  // The grid's cells as they are, row by row.
  TRows GridRows() {
    TStrGrid& g = TLineStoreProbe::Grid(Table());
    TRows rows;
    for (int r = 0; r < g.GetRowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < g.GetColCount(); ++c) rows.back().push_back(g.GetCells(c, r));
    }
    return rows;
  }
  std::vector<int> Ids() { return TLineStoreProbe::RowIds(Table()); }
  TField& Field(const std::string& name) { return *Table().FieldByName(name); }
  // The current record's first field.
  std::string Current() { return Table().GetFields().GetField(0)->GetAsString(); }
  void Clip(const std::string& text) { Clipboard().SetAsText(text); }

  std::vector<std::string> FHandled;  // messages given to Application().HandleException
  std::unique_ptr<TLineStore> FTable;
};

// The example table: two records, fields Name (slot 12) and City (slot 9).
inline const std::vector<std::string> kPeople = {"Name\tCity", "Al\tRome", "Barbara\tOslo"};
