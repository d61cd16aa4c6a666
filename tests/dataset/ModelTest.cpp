// Drives a TLineStore through long seeded random sequences of operations and
// compares it, after every step, with a small model of the table kept here:
// the rows with their ids, the filter view, the current record, the file on
// disk and what KeepData keeps across a close.
//
// The model is deliberately naive (vectors searched from the start) so that
// it can be read as the statement of what the table does:
//   - a posted new record goes in front of the current record, Append after
//     the last; under a filter it joins the view at the cursor, or at the end
//     of the grid and of the view when no record is in view at the cursor;
//   - the filter view is a snapshot: edited rows stay in view, new rows are
//     in view, pasted rows are not until the filter is rebuilt;
//   - Delete leaves the following record current (or the new last);
//   - pasted rows come in only when the column count matches; a paste of
//     another count is refused (EDatabaseError) and changes nothing;
//   - a bookmark is a row id: valid while that row exists and is in view;
//   - row ids restart at 1..N at every open;
//   - values are never cut: a value longer than its field's slot (set, or
//     pasted) widens the slot, and a post writes only the fields it set;
//   - with IndexFieldNames the records in view are sorted by the index
//     fields (bytes, descending ones reversed, ties in grid order) at the
//     open and whenever the index, the filter or Refresh asks; in between
//     the sorted view is a snapshot like the filter's: an edit leaves its
//     record in place, a new record comes in where the cursor was (in the
//     grid in front of that record's row), pasted rows join its end when no
//     filter is in force, and FindKey finds the first record of the view as
//     it stands whose leading index fields equal the keys.
//
// CI runs a few seeds of a few hundred steps; LST_MODEL_SEEDS and
// LST_MODEL_STEPS run more. A seed that ever failed goes into
// tests/dataset/model/seeds.txt and is replayed every time.
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <sstream>

#include "LineStoreTestSupport.h"
#include "host/db/DBErrors.h"
#include "tests/SourceFiles.h"

namespace {

using TCells = std::vector<std::string>;

struct TModelRow {
  int Id;        // row id, as the grid's first cell carries it
  TCells Cells;  // full texts, as the grid holds them
};

// One comparison of a filter: `Names[Field] Op 'Value'`.
struct TCompare {
  std::string Field;  // "K" or "A": every table of the run has both
  std::string Op;     // = <> < > <= >=
  std::string Value;  // letters only, so the quoting is trivial
};

// An index: its text and the fields it names, with their direction.
struct TIndexSpec {
  std::string Text;
  std::vector<std::pair<std::string, bool>> Keys;  // field name, descending
};

// A filter expression of one or two comparisons.
struct TFilterSpec {
  TCompare First;
  std::optional<TCompare> Second;
  std::string Join;  // "AND" or "OR" when Second is set

  [[nodiscard]] std::string Text() const {
    auto one = [](const TCompare& c) { return c.Field + " " + c.Op + " '" + c.Value + "'"; };
    if (!Second) return one(First);
    return "(" + one(First) + ") " + Join + " (" + one(*Second) + ")";
  }
};

bool ComparePasses(const TCompare& c, const std::string& cell) {
  // Bytes compare unsigned; our alphabet is ASCII, where std::string's
  // ordering is the same.
  const int r = cell.compare(c.Value);
  if (c.Op == "=") return r == 0;
  if (c.Op == "<>") return r != 0;
  if (c.Op == "<") return r < 0;
  if (c.Op == ">") return r > 0;
  if (c.Op == "<=") return r <= 0;
  return r >= 0;
}

bool AsciiEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto low = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

// The table as the test believes it to be.
struct TModel {
  // The file on disk: its header and records.
  TCells FileNames;
  std::vector<TCells> FileRows;

  bool Active = false;
  bool KeepData = false;
  bool Filtered = false;              // the Filtered flag, recorded whether open or not
  std::optional<TFilterSpec> Filter;  // the Filter text (never empty once set)
  TIndexSpec Index;                   // IndexFieldNames, recorded whether open or not

  // The store: while open the records; after a close with KeepData what the
  // next open takes.
  TCells Names;
  std::vector<TModelRow> Rows;
  std::optional<std::vector<int>> View;  // ids in view while a filter is active, in grid order
  // Ids in view in the index order while an index is in force.
  std::optional<std::vector<int>> Order;
  int Current = 0;  // id of the current record; 0: none
  int LastId = 0;
  bool Modified = false;

  [[nodiscard]] bool HasFields() const { return Active && !Names.empty(); }

  [[nodiscard]] std::vector<int> ViewIds() const {
    if (Order) return *Order;
    if (View) return *View;
    std::vector<int> ids;
    for (const TModelRow& r : Rows) ids.push_back(r.Id);
    return ids;
  }
  [[nodiscard]] int RowIndex(int id) const {
    for (std::size_t i = 0; i < Rows.size(); ++i)
      if (Rows[i].Id == id) return static_cast<int>(i);
    return -1;
  }
  [[nodiscard]] int ViewPos(int id) const {
    const std::vector<int> ids = ViewIds();
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) return static_cast<int>(i);
    return -1;
  }
  [[nodiscard]] int Count() const { return static_cast<int>(ViewIds().size()); }
  [[nodiscard]] int FieldIndex(const std::string& name) const {
    for (std::size_t i = 0; i < Names.size(); ++i)
      if (Names[i] == name) return static_cast<int>(i);
    return -1;
  }
  // A record as its fields show it: whole.
  [[nodiscard]] TCells ShownRow(int id) const {
    return Rows[static_cast<std::size_t>(RowIndex(id))].Cells;
  }

  void SetCurrentTo(int pos) {
    const std::vector<int> ids = ViewIds();
    Current =
        pos >= 0 && pos < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(pos)] : 0;
  }
  void GoFirst() { SetCurrentTo(0); }
  void GoLast() { SetCurrentTo(Count() - 1); }
  void MoveBy(int distance) {
    if (Current == 0) return;
    const int pos = std::clamp(ViewPos(Current) + distance, 0, Count() - 1);
    SetCurrentTo(pos);
  }

  // The ids of the filter's view (or of every row) in grid order, sorted by
  // the index: the model's sort is a stable sort by comparisons.
  void Sort() {
    Order.reset();
    if (Index.Keys.empty() || !HasFields()) return;
    std::vector<int> ids = ViewIds();
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
      const TCells& x = Rows[static_cast<std::size_t>(RowIndex(a))].Cells;
      const TCells& y = Rows[static_cast<std::size_t>(RowIndex(b))].Cells;
      for (const auto& [name, descending] : Index.Keys) {
        const auto f = static_cast<std::size_t>(FieldIndex(name));
        const int c = x[f].compare(y[f]);
        if (c != 0) return descending ? c > 0 : c < 0;
      }
      return false;
    });
    Order = ids;
  }

  void BuildView() {
    std::vector<int> ids;
    for (const TModelRow& r : Rows) {
      auto passes = [&](const TCompare& c) {
        return ComparePasses(c, r.Cells[static_cast<std::size_t>(FieldIndex(c.Field))]);
      };
      bool ok = passes(Filter->First);
      if (Filter->Second) {
        ok = Filter->Join == "AND" ? ok && passes(*Filter->Second) : ok || passes(*Filter->Second);
      }
      if (ok) ids.push_back(r.Id);
    }
    View = ids;
    Sort();
  }

  // The open: the records of the file, or those kept by KeepData.
  void Open(bool fromKept) {
    Active = true;
    if (!fromKept) {
      Names = FileNames;
      Rows.clear();
      for (const TCells& cells : FileRows) Rows.push_back({0, cells});
    }
    StartOpen();
  }
  // The open from clipboard lines: the first names the fields.
  void OpenFromLines(const std::vector<TCells>& lines) {
    Active = true;
    Rows.clear();
    if (!lines.empty()) {
      Names = lines.front();
      for (std::size_t i = 1; i < lines.size(); ++i) Rows.push_back({0, lines[i]});
    }
    StartOpen();
  }
  void StartOpen() {
    Modified = false;
    View.reset();
    Current = 0;
    if (Names.empty()) {
      Rows.clear();
      LastId = 0;
      return;
    }
    for (std::size_t i = 0; i < Rows.size(); ++i) Rows[i].Id = static_cast<int>(i) + 1;
    LastId = static_cast<int>(Rows.size());
    if (Filtered) BuildView();
    Sort();
    GoFirst();
  }
  void Close() {
    if (!Active) return;
    Active = false;
    if (Names.empty()) return;
    if (Modified) {
      FileNames = Names;
      FileRows.clear();
      for (const TModelRow& r : Rows) FileRows.push_back(r.Cells);
      Modified = false;
    }
    View.reset();
    Order.reset();
    Current = 0;
    LastId = 0;
    if (!KeepData) {
      Names.clear();
      Rows.clear();
    }
  }

  // A new record, at the place the table puts it.
  void AddRecord(const TCells& values, bool append) {
    Modified = true;
    TModelRow row{++LastId, values};
    const int pos = ViewPos(Current);
    if (Order) {
      // In front of the current record, in view and in the grid; with no
      // record at the cursor at the end of both. The filter's view keeps
      // grid order.
      if (!append && pos >= 0) {
        Rows.insert(Rows.begin() + RowIndex(Current), row);
        Order->insert(Order->begin() + pos, row.Id);
      } else {
        Rows.push_back(row);
        Order->push_back(row.Id);
      }
      if (View) {
        std::vector<int> ids;
        for (const TModelRow& r : Rows)
          if (r.Id == row.Id || std::find(View->begin(), View->end(), r.Id) != View->end())
            ids.push_back(r.Id);
        View = ids;
      }
    } else if (!View) {
      const int at =
          append || Current == 0 ? (append ? static_cast<int>(Rows.size()) : 0) : RowIndex(Current);
      Rows.insert(Rows.begin() + at, row);
    } else if (!append && pos >= 0) {
      Rows.insert(Rows.begin() + RowIndex(Current), row);
      View->insert(View->begin() + pos, row.Id);
    } else {
      // No record in view at the cursor: the end of the grid and the view.
      Rows.push_back(row);
      View->push_back(row.Id);
    }
    Current = row.Id;
  }
  void Delete() {
    Modified = true;
    const int pos = ViewPos(Current);
    const int id = Current;
    Rows.erase(Rows.begin() + RowIndex(Current));
    if (View) View->erase(std::find(View->begin(), View->end(), id));
    if (Order) Order->erase(Order->begin() + pos);
    SetCurrentTo(std::min(pos, Count() - 1));
  }
};

// The table's letters: few enough that equal values and matching keys are
// common, with a capital for the case-blind searches.
constexpr char kAlphabet[] = {'a', 'b', 'A', 'c'};

class TModelRun {
 public:
  TModelRun(LineStoreTest& fixture, std::uint32_t seed, int steps)
      : F(fixture), FRng(seed), FSeed(seed), FSteps(steps) {}

  // Runs the steps; stops at the first mismatch with the recent operations.
  void Run() {
    WriteInitialFile();
    FFilterWorks = ProbeFiltering();
    T().SetFileName(F.PathOf("m.txt"));
    Do("open", [&] {
      T().Open();
      M.Open(false);
    });
    for (FStep = 1; FStep <= FSteps && !testing::Test::HasFailure(); ++FStep) Step();
    if (T().GetActive() && !testing::Test::HasFailure()) {
      Do("close at the end", [&] {
        T().Close();
        M.Close();
      });
    }
  }

 private:
  TLineStore& T() { return F.Table(); }
  int Pick(int n) { return n <= 1 ? 0 : static_cast<int>(FRng() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  std::string RandomValue() {
    // Now and then a value longer than any slot of a short column, or than
    // one already widened.
    const int len = Chance(8) ? 9 + Pick(4) : Chance(3) ? 20 + Pick(40) : Pick(4);
    std::string v;
    for (int i = 0; i < len; ++i) v += kAlphabet[Pick(static_cast<int>(sizeof kAlphabet))];
    return v;
  }
  // A key that often matches: a value of the table, or a random one.
  std::string RandomKey(int field) {
    if (!M.Rows.empty() && Chance(70)) {
      const TModelRow& r = M.Rows[static_cast<std::size_t>(Pick(static_cast<int>(M.Rows.size())))];
      return r.Cells[static_cast<std::size_t>(field)];
    }
    return RandomValue();
  }
  TCells RandomCells(std::size_t n) {
    TCells cells;
    for (std::size_t i = 0; i < n; ++i) cells.push_back(RandomValue());
    return cells;
  }
  TFilterSpec RandomFilter() {
    static const char* const ops[] = {"=", "<>", "<", ">", "<=", ">="};
    auto one = [&] { return TCompare{Pick(2) == 0 ? "K" : "A", ops[Pick(6)], RandomValue()}; };
    TFilterSpec f{one(), std::nullopt, ""};
    if (Chance(40)) {
      f.Second = one();
      f.Join = Pick(2) == 0 ? "AND" : "OR";
    }
    return f;
  }

  void WriteInitialFile() {
    M.FileNames = {"K", "A", "B"};
    const int rows = Pick(9);
    std::vector<std::string> lines = {"K\tA\tB"};
    for (int r = 0; r < rows; ++r) {
      TCells cells = RandomCells(3);
      if (cells[0].empty() && cells[1].empty() && cells[2].empty()) cells[0] = "a";
      M.FileRows.push_back(cells);
      lines.push_back(cells[0] + "\t" + cells[1] + "\t" + cells[2]);
    }
    F.WriteLines(lines, "m.txt");
  }

  // Whether this build filters at all (the filter engine may be missing):
  // the filter operations are left out when not.
  bool ProbeFiltering() {
    F.WriteLines({"K", "a", "b"}, "probe.txt");
    TLineStore probe(nullptr);
    probe.SetFileName(F.PathOf("probe.txt"));
    probe.Open();
    try {
      probe.SetFilterText("K = 'b'");
      probe.SetFiltered(true);
    } catch (const std::exception&) {
      return false;
    }
    return probe.GetRecordCount() == 1 && TLineStoreProbe::FilterListExists(probe);
  }

  // Runs one operation on table and model; an unexpected exception is a
  // mismatch too. Then checks everything.
  template <class Body>
  void Do(const std::string& what, Body body) {
    FTrail.push_back(std::to_string(FStep) + ": " + what);
    if (FTrail.size() > 25) FTrail.pop_front();
    try {
      body();
    } catch (const std::exception& e) {
      Fail(std::string("unexpected exception: ") + e.what());
      return;
    }
    Check();
    if (testing::Test::HasFailure() && !FReported) Fail("state differs from the model");
  }
  void Fail(const std::string& why) {
    FReported = true;
    std::string trail;
    for (const std::string& t : FTrail) trail += "  " + t + "\n";
    ADD_FAILURE() << "seed " << FSeed << ", step " << FStep << ": " << why << "\nlast operations:\n"
                  << trail << "(keep it: add \"" << FSeed << " " << FStep
                  << "\" to tests/dataset/model/seeds.txt)";
  }
  // An operation that must raise `message` (empty: any EDatabaseError) and
  // change nothing the model sees.
  template <class Body>
  void ExpectError(const std::string& what, const std::string& message, Body body) {
    Do(what, [&] {
      try {
        body();
        ADD_FAILURE() << "no error from " << what;
      } catch (const EDatabaseError& e) {
        if (!message.empty()) {
          EXPECT_EQ(e.GetMessage(), message) << what;
        }
      }
    });
  }

  void Check() {
    SCOPED_TRACE("seed " + std::to_string(FSeed) + " step " + std::to_string(FStep));
    TStrGrid& grid = TLineStoreProbe::Grid(T());
    ASSERT_EQ(T().GetActive(), M.Active);
    EXPECT_EQ(TLineStoreProbe::Grid(T()).GetCount(),
              static_cast<long long>(grid.GetRowCount()) * grid.GetColCount());
    if (!M.Active) {
      if (M.KeepData) CheckStore(grid);
      return;
    }
    if (M.Names.empty()) {
      EXPECT_EQ(T().GetFieldCount(), 0);
      EXPECT_EQ(T().GetRecordCount(), 0);
      return;
    }
    CheckStore(grid);
    std::vector<int> ids = TLineStoreProbe::RowIds(T());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "row ids repeat";
    EXPECT_EQ(TLineStoreProbe::LastRowId(T()), M.LastId);
    EXPECT_EQ(TLineStoreProbe::Modified(T()), M.Modified);

    EXPECT_EQ(TLineStoreProbe::FilterListExists(T()), M.View.has_value());
    const std::vector<int> list = TLineStoreProbe::FilterRows(T());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()) &&
                std::adjacent_find(list.begin(), list.end()) == list.end())
        << "filter list not ascending";
    for (int r : list) EXPECT_TRUE(r >= 0 && r < grid.GetRowCount()) << "filter row " << r;
    if (M.View) {
      std::vector<int> expected;
      for (int id : *M.View) expected.push_back(M.RowIndex(id));
      EXPECT_EQ(list, expected) << "filter list";
    }

    if (M.Order) {
      std::vector<int> expected;
      for (int id : *M.Order) expected.push_back(M.RowIndex(id));
      EXPECT_EQ(TLineStoreProbe::IndexRows(T()), expected) << "sorted view";
    } else {
      EXPECT_FALSE(TLineStoreProbe::IndexRows(T()).has_value()) << "a sorted view without an index";
    }

    EXPECT_EQ(T().GetRecordCount(), M.Count());
    EXPECT_EQ(T().IsEmpty(), M.Count() == 0);
    EXPECT_EQ(T().GetRecNo(), M.Current == 0 ? 0 : M.ViewPos(M.Current) + 1) << "RecNo";
    if (M.Current != 0) {
      EXPECT_EQ(CurrentRecord(), M.ShownRow(M.Current)) << "current record";
      EXPECT_EQ(BookmarkId(T().GetBookmark()), M.Current) << "current bookmark";
    }
  }
  // Names, cells and row ids of the store.
  void CheckStore(TStrGrid& grid) {
    TCells names;
    TStringList& n = TLineStoreProbe::Names(T());
    for (int i = 0; i < n.GetCount(); ++i) names.push_back(n.Get(i));
    EXPECT_EQ(names, M.Names) << "field names";
    EXPECT_EQ(grid.GetRowCount(), static_cast<int>(M.Rows.size())) << "rows";
    if (!M.Rows.empty()) {
      EXPECT_EQ(grid.GetColCount(), static_cast<int>(M.Names.size()));
    }
    if (testing::Test::HasFailure()) return;
    std::vector<TCells> cells;
    std::vector<TCells> expected;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
      cells.emplace_back();
      for (int c = 0; c < grid.GetColCount(); ++c) cells.back().push_back(grid.GetCells(c, r));
      expected.push_back(M.Rows[static_cast<std::size_t>(r)].Cells);
    }
    EXPECT_EQ(cells, expected) << "grid cells";
    if (M.Active) {
      std::vector<int> ids;
      for (const TModelRow& r : M.Rows) ids.push_back(r.Id);
      EXPECT_EQ(TLineStoreProbe::RowIds(T()), ids) << "row ids";
    }
  }
  TCells CurrentRecord() {
    TCells cells;
    for (int f = 0; f < T().GetFieldCount(); ++f)
      cells.push_back(T().GetFields().GetField(f)->GetAsString());
    return cells;
  }
  static int BookmarkId(const std::string& bookmark) {
    std::int32_t id = 0;
    if (bookmark.size() == sizeof id) std::memcpy(&id, bookmark.data(), sizeof id);
    return id;
  }
  static std::string BookmarkOf(std::int32_t id) {
    return std::string(reinterpret_cast<const char*>(&id), sizeof id);
  }

  std::string ClipText(const std::vector<TCells>& lines) {
    std::string text;
    for (const TCells& l : lines) {
      for (std::size_t i = 0; i < l.size(); ++i) text += (i ? "\t" : "") + l[i];
      text += "\r";
    }
    return text;
  }
  // Sets some fields of the record being edited, in table and buffer.
  void SetSomeFields(TCells& buffer, std::string& what) {
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      if (!Chance(50)) continue;
      const std::string v = RandomValue();
      T().GetFields().GetField(static_cast<int>(i))->SetAsString(v);
      buffer[i] = v;
      what += " " + M.Names[i] + "=" + v;
      FChanged = true;
    }
  }

  void Step() {
    if (!M.Active) {
      ClosedStep();
    } else if (M.Names.empty()) {
      FieldlessStep();
    } else {
      OpenStep();
    }
  }

  void ClosedStep() {
    switch (Pick(7)) {
      case 6:
        IndexStep();
        break;
      case 0:
        if (FFilterWorks) FilterTextStep();
        break;
      case 1:
        if (FFilterWorks) FilteredStep();
        break;
      case 2:
        KeepDataStep();
        break;
      case 3:
        CreateFromClipboardStep();
        break;
      default:
        Do(std::string("open") + (M.KeepData ? " (kept)" : ""), [&] {
          T().Open();
          M.Open(M.KeepData);
        });
    }
  }

  void FieldlessStep() {
    switch (Pick(4)) {
      case 0:
        KeepDataStep();
        break;
      case 1:
        CreateFromClipboardStep();
        break;
      default:
        Do("close", [&] {
          T().Close();
          M.Close();
        });
    }
  }

  void OpenStep() {
    const int op = Pick(100);
    if (op < 8) {
      Do("First", [&] {
        T().First();
        M.GoFirst();
      });
    } else if (op < 14) {
      Do("Last", [&] {
        T().Last();
        M.GoLast();
      });
    } else if (op < 22) {
      const int d = Pick(9) - 4;
      Do("MoveBy " + std::to_string(d), [&] {
        T().MoveBy(d);
        M.MoveBy(d);
      });
    } else if (op < 26) {
      const int n = Pick(M.Count() + 2);
      Do("SetRecNo " + std::to_string(n), [&] {
        T().SetRecNo(n);
        if (n >= 1 && n <= M.Count()) M.SetCurrentTo(n - 1);
      });
    } else if (op < 38) {
      EditStep();
    } else if (op < 44) {
      const bool append = Chance(50);
      TCells values = RandomCells(M.Names.size() - static_cast<std::size_t>(Pick(2)));
      Do(std::string(append ? "AppendRecord" : "InsertRecord"), [&] {
        std::vector<Variant> vs(values.begin(), values.end());
        if (append) {
          T().AppendRecord(vs);
        } else {
          T().InsertRecord(vs);
        }
        values.resize(M.Names.size());
        M.AddRecord(values, append);
      });
    } else if (op < 52) {
      if (M.Count() == 0) {
        ExpectError("Delete on an empty view", "", [&] { T().Delete(); });
      } else {
        Do("Delete", [&] {
          T().Delete();
          M.Delete();
        });
      }
    } else if (op < 60) {
      BookmarkStep();
    } else if (op < 65 && !M.Order) {
      const std::string key = RandomKey(0);
      Do("FindKey " + key, [&] {
        const bool found = T().FindKey({Variant(key)});
        // Only records in view can become current: the first that matches.
        int match = 0;
        for (int id : M.ViewIds()) {
          if (M.Rows[static_cast<std::size_t>(M.RowIndex(id))].Cells[0] == key) {
            match = id;
            break;
          }
        }
        EXPECT_EQ(found, match != 0) << "FindKey " << key;
        if (match != 0) M.Current = match;
      });
    } else if (op < 65) {
      IndexFindKeyStep();
    } else if (op < 70) {
      LocateStep();
    } else if (op < 76) {
      if (FFilterWorks) Chance(50) ? FilterTextStep() : FilteredStep();
    } else if (op < 81) {
      PasteStep();
    } else if (op < 82) {
      Chance(70) ? IndexStep() : RefreshStep();
    } else if (op < 84) {
      KeepDataStep();
    } else if (op < 88) {
      Do("browse", [&] {
        std::vector<TCells> rows;
        for (T().First(); !T().GetEof(); T().Next()) rows.push_back(CurrentRecord());
        std::vector<TCells> expected;
        for (int id : M.ViewIds()) expected.push_back(M.ShownRow(id));
        EXPECT_EQ(rows, expected) << "records in view";
        M.GoLast();
      });
    } else if (op < 92) {
      Do("close", [&] {
        T().Close();
        M.Close();
      });
    } else if (op < 97) {
      Do("reopen", [&] {
        T().Close();
        M.Close();
        T().Open();
        M.Open(M.KeepData);
      });
    } else {
      CreateFromClipboardStep();
    }
  }

  // Edit, Insert or Append; some fields set; then Post, Cancel, or a move
  // that posts a changed record and cancels an unchanged one.
  void EditStep() {
    const int kind = M.Count() == 0 ? 1 + Pick(2) : Pick(3);  // 0 Edit, 1 Insert, 2 Append
    const int end = Pick(4);                                  // 0, 1 Post, 2 Cancel, 3 First
    std::string what = kind == 0 ? "Edit" : kind == 1 ? "Insert" : "Append";
    Do(what + " ...", [&] {
      FChanged = false;
      TCells buffer;
      if (kind == 0) {
        T().Edit();
        buffer = M.ShownRow(M.Current);
      } else {
        kind == 1 ? T().Insert() : T().Append();
        buffer.assign(M.Names.size(), "");
      }
      SetSomeFields(buffer, what);
      const bool post = end < 2 || (end == 3 && FChanged);
      what += end < 2 ? ", Post" : end == 2 ? ", Cancel" : ", First";
      FTrail.back() = std::to_string(FStep) + ": " + what;
      if (end < 2) {
        T().Post();
      } else if (end == 2) {
        T().Cancel();
      } else {
        T().First();
      }
      if (post && kind == 0) {
        M.Modified = true;
        M.Rows[static_cast<std::size_t>(M.RowIndex(M.Current))].Cells = buffer;
      } else if (post) {
        M.AddRecord(buffer, kind == 2);
      } else if (kind == 2) {
        M.GoLast();  // a cancelled append leaves the last record current
      }
      if (end == 3) M.GoFirst();
    });
  }

  void BookmarkStep() {
    const int op = Pick(3);
    if (op == 0 && M.Current != 0) {
      Do("bookmark " + std::to_string(M.Current), [&] {
        FBookmarks.push_back(BookmarkId(T().GetBookmark()));
        if (FBookmarks.size() > 8) FBookmarks.erase(FBookmarks.begin());
      });
    } else if (op == 1 && !FBookmarks.empty()) {
      const int id =
          FBookmarks[static_cast<std::size_t>(Pick(static_cast<int>(FBookmarks.size())))];
      const bool inView = M.ViewPos(id) >= 0;
      if (inView) {
        Do("GotoBookmark " + std::to_string(id), [&] {
          T().SetBookmark(BookmarkOf(id));
          M.Current = id;
        });
      } else {
        ExpectError("GotoBookmark " + std::to_string(id) + " (gone or out of view)",
                    M.RowIndex(id) < 0 ? "Bookmark not found" : "",
                    [&] { T().SetBookmark(BookmarkOf(id)); });
      }
    } else {
      Do("BookmarkValid", [&] {
        for (int id : FBookmarks) {
          EXPECT_EQ(T().BookmarkValid(TBookmark(BookmarkOf(id))), M.ViewPos(id) >= 0)
              << "BookmarkValid " << id;
        }
      });
    }
  }

  void LocateStep() {
    const bool two = Chance(30);
    const bool caseless = Chance(30);
    const bool partial = Chance(30);
    std::string k = RandomKey(0);
    std::string a = RandomKey(1);
    if (partial && !k.empty())
      k.resize(static_cast<std::size_t>(Pick(static_cast<int>(k.size())) + 1));
    TLocateOptions options = 0;
    if (caseless) options |= LocateOptionBit(loCaseInsensitive);
    if (partial) options |= LocateOptionBit(loPartialKey);
    std::string what = "Locate K=" + k + (two ? " A=" + a : "") + (caseless ? " caseless" : "") +
                       (partial ? " partial" : "");
    Do(what, [&] {
      auto matches = [&](const std::string& shown, const std::string& key) {
        // The key is a string, never Null: an empty key matches an empty
        // field by its text.
        std::string_view part = shown;
        if (partial) {
          if (part.size() < key.size()) return false;
          part = part.substr(0, key.size());
        }
        return caseless ? AsciiEqualNoCase(part, key) : part == key;
      };
      int match = 0;
      for (int id : M.ViewIds()) {
        const TCells shown = M.ShownRow(id);
        if (matches(shown[0], k) && (!two || matches(shown[1], a))) {
          match = id;
          break;
        }
      }
      const bool found =
          two ? T().Locate("K;A", std::vector<Variant>{Variant(k), Variant(a)}, options)
              : T().Locate("K", Variant(k), options);
      EXPECT_EQ(found, match != 0) << what;
      if (match != 0) M.Current = match;
    });
  }

  // IndexFieldNames: one of a few texts over the fields every table has
  // (or, open, one that names no field and must change nothing).
  void IndexStep() {
    static const TIndexSpec kIndexes[] = {
        {"", {}},
        {"K", {{"K", false}}},
        {"A DESC", {{"A", true}}},
        {"a;k", {{"A", false}, {"K", false}}},
        {"K DESC; A", {{"K", true}, {"A", false}}},
        {"A desc;K DESC", {{"A", true}, {"K", true}}},
    };
    if (M.HasFields() && Chance(8)) {
      ExpectError("IndexFieldNames K;Z", "Index field 'Z' not found",
                  [&] { T().SetIndexFieldNames("K;Z"); });
      return;
    }
    const TIndexSpec& index = kIndexes[Pick(static_cast<int>(std::size(kIndexes)))];
    Do("IndexFieldNames " + index.Text, [&] {
      T().SetIndexFieldNames(index.Text);
      M.Index = index;
      if (M.Active) {
        M.Sort();
        M.GoFirst();
      }
    });
  }
  void RefreshStep() {
    Do("Refresh", [&] {
      T().Refresh();
      if (M.Order) M.Sort();  // the current record stays current
    });
  }
  // FindKey with one value per leading index field (sometimes one too many).
  void IndexFindKeyStep() {
    const std::size_t fields = M.Index.Keys.size();
    const std::size_t n =
        Chance(5) ? fields + 1 : 1 + static_cast<std::size_t>(Pick(static_cast<int>(fields)));
    std::vector<std::string> keys;
    std::string what = "FindKey (index)";
    for (std::size_t i = 0; i < n; ++i) {
      const int field = i < fields ? M.FieldIndex(M.Index.Keys[i].first) : 0;
      keys.push_back(RandomKey(field));
      what += " " + keys.back();
    }
    const std::vector<Variant> values(keys.begin(), keys.end());
    if (n > fields) {
      ExpectError(
          what,
          std::to_string(n) + " key values given for " + std::to_string(fields) + " key fields",
          [&] { (void)T().FindKey(values); });
      return;
    }
    Do(what, [&] {
      const bool found = T().FindKey(values);
      int match = 0;
      for (int id : M.ViewIds()) {
        const TCells& cells = M.Rows[static_cast<std::size_t>(M.RowIndex(id))].Cells;
        bool all = true;
        for (std::size_t i = 0; i < n && all; ++i)
          all = cells[static_cast<std::size_t>(M.FieldIndex(M.Index.Keys[i].first))] == keys[i];
        if (all) {
          match = id;
          break;
        }
      }
      EXPECT_EQ(found, match != 0) << what;
      if (match != 0) M.Current = match;
    });
  }

  void FilterTextStep() {
    const TFilterSpec f = RandomFilter();
    Do("Filter " + f.Text(), [&] {
      T().SetFilterText(f.Text());
      M.Filter = f;
      if (M.HasFields() && M.Filtered) {
        M.BuildView();
        M.GoFirst();
      }
    });
  }
  void FilteredStep() {
    if (!M.Filter) return;  // an empty Filter text cannot be switched on
    const bool on = Chance(60);
    Do(std::string("Filtered ") + (on ? "on" : "off"), [&] {
      T().SetFiltered(on);
      if (M.HasFields() && on != M.Filtered) {
        if (on) {
          M.Filtered = true;
          M.BuildView();
        } else {
          M.View.reset();
          M.Sort();
        }
      }
      M.Filtered = on;
      if (M.HasFields()) M.GoFirst();
    });
  }

  // Clipboard lines of `cols` cells. A line of empty cells is still a line
  // (its TABs), so every line is a record.
  std::vector<TCells> RandomLines(std::size_t cols, int lines) {
    std::vector<TCells> out;
    for (int i = 0; i < lines; ++i) out.push_back(RandomCells(cols));
    return out;
  }

  void PasteStep() {
    const std::size_t cols = Chance(80) ? M.Names.size() : M.Names.size() + 1;
    const std::vector<TCells> lines = RandomLines(cols, 1 + Pick(3));
    const std::string what =
        "paste " + std::to_string(lines.size()) + " lines of " + std::to_string(cols);
    Clipboard().SetAsText(ClipText(lines));
    if (cols != M.Names.size()) {
      ExpectError(what, "", [&] { T().PasteFromClipboard(); });
      return;
    }
    Do(what, [&] {
      T().PasteFromClipboard();
      for (const TCells& l : lines) {
        M.Rows.push_back({++M.LastId, l});
        if (M.Order && !M.View) M.Order->push_back(M.LastId);
      }
      M.Modified = true;  // pasted rows are records that the close must write
      M.GoLast();
    });
  }

  void KeepDataStep() {
    const bool on = !M.KeepData;
    Do(std::string("KeepData ") + (on ? "on" : "off"), [&] {
      T().SetKeepDataInMem(on);
      M.KeepData = on;
    });
  }

  void CreateFromClipboardStep() {
    std::vector<TCells> lines;
    if (!Chance(15)) {
      lines.push_back(Chance(50) ? TCells{"K", "A"} : TCells{"K", "A", "B"});
      for (const TCells& l : RandomLines(lines[0].size(), Pick(5))) lines.push_back(l);
    }
    Do("CreateFromClipboard, " + std::to_string(lines.size()) + " lines", [&] {
      Clipboard().SetAsText(ClipText(lines));
      T().CreateFromClipboard();
      M.Close();
      M.OpenFromLines(lines);
    });
  }

  LineStoreTest& F;
  std::mt19937 FRng;
  std::uint32_t FSeed;
  int FSteps;
  int FStep = 0;
  bool FFilterWorks = false;
  bool FChanged = false;
  bool FReported = false;
  std::vector<int> FBookmarks;     // row ids taken as bookmarks, newest last
  std::deque<std::string> FTrail;  // the recent operations, for the report
  TModel M;
};

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// Seeds kept from earlier failures, from `text`: "seed steps" per line,
// blank lines and '#' comments between them. Raises std::runtime_error
// naming the line that is neither, so that a seed cannot be lost to a typo.
std::vector<std::pair<std::uint32_t, int>> ParseSeeds(const std::string& text) {
  std::vector<std::pair<std::uint32_t, int>> seeds;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::uint32_t seed = 0;
    int steps = 0;
    std::string rest;
    if (!(fields >> seed >> steps) || steps < 1 || (fields >> rest)) {
      throw std::runtime_error("seeds line " + std::to_string(number) +
                               " is not \"seed steps\": " + line);
    }
    seeds.emplace_back(seed, steps);
  }
  return seeds;
}

constexpr const char* kSeedsFile = "tests/dataset/model/seeds.txt";

}  // namespace

class LineStoreModelTest : public LineStoreTest {
 protected:
  void RunSeed(std::uint32_t seed, int steps) {
    // Each run starts from a fresh component, folder file and clipboard.
    FTable = std::make_unique<TLineStore>(nullptr);
    Clipboard().SetBackend(nullptr);
    TModelRun(*this, seed, steps).Run();
  }
};

TEST_F(LineStoreModelTest, RandomSequencesMatchTheModel) {
  const int seeds = EnvInt("LST_MODEL_SEEDS", 12);
  const int steps = EnvInt("LST_MODEL_STEPS", 250);
  for (int s = 1; s <= seeds && !HasFailure(); ++s) RunSeed(static_cast<std::uint32_t>(s), steps);
}

// The seeds file must exist and hold a seed: a replay that cannot find its
// seeds, or finds none, fails.
TEST_F(LineStoreModelTest, SavedSeedsStillMatchTheModel) {
  const auto seeds = ParseSeeds(ReadSourceFile(kSeedsFile));
  // A replay of nothing would pass whatever the component does.
  ASSERT_FALSE(seeds.empty()) << kSeedsFile << " holds no seed";
  for (const auto& [seed, steps] : seeds) {
    if (HasFailure()) break;
    RunSeed(seed, steps);
  }
}

TEST(ModelSeeds, ReplayFailsWhenTheSeedsCannotBeRead) {
  EXPECT_THROW((void)ReadSourceFile("tests/dataset/model/no-such-seeds.txt"), std::runtime_error);
  EXPECT_THROW((void)ReadSourceFile("tests/dataset/model"), std::runtime_error);  // a folder
}

TEST(ModelSeeds, SeedLinesAreReadOrRejected) {
  using TSeeds = std::vector<std::pair<std::uint32_t, int>>;
  EXPECT_EQ(ParseSeeds(""), TSeeds{});
  EXPECT_EQ(ParseSeeds("# only a comment\n\n  # and another\n"), TSeeds{});
  EXPECT_EQ(ParseSeeds("# found by CI\n17 400\n  \n4294967295 1\r\n"),
            (TSeeds{{17, 400}, {4294967295u, 1}}));
  for (const char* bad : {"17\n", "17 x\n", "17 0\n", "17 400 9\n", "seed 400\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW((void)ParseSeeds(bad), std::runtime_error);
  }
}
