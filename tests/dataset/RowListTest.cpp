// The list of rows in view against a plain model of a grid: records inserted
// in front of others (again and again at one place, and all over), deleted,
// appended in view and out of it, in grid order and in a shuffled one, long
// enough that the blocks of the list and of the inserted records split and
// empty. Then what an edit costs: the entries and counts it moves, which
// must not grow with the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "dataset/internal/RowList.h"

using lst_dataset_detail::TRowFrame;
using lst_dataset_detail::TRowList;

namespace {

// A number in [0, n).
int Pick(std::mt19937& rng, int n) {
  return static_cast<int>(rng() % static_cast<std::mt19937::result_type>(n));
}

// The grid as the test believes it to be: a record id a row, and the ids of
// the records in view in list order. Every step is made on the model and on
// the list, as the dataset makes it on its grid and its view.
class TModelGrid {
 public:
  TModelGrid(int rows, const std::vector<int>& inView) {
    FGrid.resize(static_cast<std::size_t>(rows));
    std::iota(FGrid.begin(), FGrid.end(), 0);
    FNextId = rows;
    FView = inView;
    FList.Reset(std::vector<std::int32_t>(inView.begin(), inView.end()), rows);
  }

  [[nodiscard]] int Count() const { return static_cast<int>(FView.size()); }
  [[nodiscard]] int GridRows() const { return static_cast<int>(FGrid.size()); }
  [[nodiscard]] const TRowList& List() const { return FList; }

  // A new record at `position` of the view, in the grid in front of the
  // record there (at the end of both after the last).
  void Insert(int position) {
    const auto p = static_cast<std::size_t>(position);
    const int row = position < Count() ? RowOf(FView[p]) : GridRows();
    ASSERT_EQ(FList.RowForNew(position), row) << "insert at " << position;
    FGrid.insert(FGrid.begin() + row, FNextId);
    FView.insert(FView.begin() + position, FNextId++);
    FList.Insert(position);
  }
  void Remove(int position) {
    const auto p = static_cast<std::size_t>(position);
    const int row = RowOf(FView[p]);
    ASSERT_EQ(FList.Row(position), row) << "remove at " << position;
    FGrid.erase(FGrid.begin() + row);
    FView.erase(FView.begin() + position);
    FList.Remove(position);
  }
  void Append(int count, bool inView) {
    for (int i = 0; i < count; ++i) {
      if (inView) FView.push_back(FNextId);
      FGrid.push_back(FNextId++);
    }
    FList.Append(count, inView);
  }

  // The list's row at `position` is the model's.
  void CheckAt(int position) const {
    ASSERT_EQ(FList.Row(position), RowOf(FView[static_cast<std::size_t>(position)]))
        << "position " << position;
  }
  // Every row, in list order and ascending; and Find of a few rows.
  void CheckAll(std::mt19937& rng) const {
    ASSERT_EQ(FList.Count(), Count());
    std::vector<std::int32_t> rows;
    for (const int id : FView) rows.push_back(RowOf(id));
    ASSERT_EQ(FList.Rows(), rows);
    std::sort(rows.begin(), rows.end());
    ASSERT_EQ(FList.RowsInGridOrder(), rows);
    for (int i = 0; i < 20 && GridRows() > 0; ++i) {
      const int row = Pick(rng, GridRows());
      const auto at = std::find(FView.begin(), FView.end(), FGrid[static_cast<std::size_t>(row)]);
      ASSERT_EQ(FList.Find(row), at == FView.end() ? -1 : static_cast<int>(at - FView.begin()))
          << "find row " << row;
    }
  }

 private:
  [[nodiscard]] int RowOf(int id) const {
    return static_cast<int>(std::find(FGrid.begin(), FGrid.end(), id) - FGrid.begin());
  }

  std::vector<int> FGrid;  // record id of each grid row
  std::vector<int> FView;  // record ids in list order
  int FNextId = 0;
  TRowList FList;
};

TEST(RowListTest, EntriesKeepNamingTheirRecordsAsTheGridChanges) {
  struct Case {
    const char* name;
    int rows;       // grid rows at the reset
    int keepEvery;  // every keepEvery-th row in view (1: all)
    bool shuffled;  // list order shuffled (an index), else grid order (a filter)
    int samePlace;  // percent of inserts at one place, one in front of the other
  };
  const Case cases[] = {
      {"all rows, shuffled, inserts all over", 3000, 1, true, 0},
      {"all rows, shuffled, inserts at one place", 3000, 1, true, 90},
      {"a filter's rows in grid order", 6000, 3, false, 50},
      {"a filter's rows, shuffled", 6000, 2, true, 50},
      {"an empty view", 40, 1000, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(31);
    std::vector<int> inView;
    for (int r = 0; r < c.rows; r += c.keepEvery) inView.push_back(r);
    if (c.shuffled) std::shuffle(inView.begin(), inView.end(), rng);
    TModelGrid model(c.rows, inView);
    int place = model.Count() / 2;
    // Enough inserts at one place to split the list's block (twice 4096)
    // and the inserted records' blocks (twice 256) several times over.
    for (int step = 0; step < 12000; ++step) {
      const int op = Pick(rng, 100);
      if (op < 55) {
        const bool same = Pick(rng, 100) < c.samePlace;
        const int at = same ? std::min(place, model.Count()) : Pick(rng, model.Count() + 1);
        ASSERT_NO_FATAL_FAILURE(model.Insert(at));
        if (same) place = at;
      } else if (op < 97) {
        if (model.Count() == 0) continue;
        ASSERT_NO_FATAL_FAILURE(model.Remove(Pick(rng, model.Count())));
      } else {
        model.Append(1 + Pick(rng, 3), Pick(rng, 2) == 0);
      }
      if (model.Count() > 0) {
        ASSERT_NO_FATAL_FAILURE(model.CheckAt(Pick(rng, model.Count())));
      }
      if (step % 1500 == 0) {
        ASSERT_NO_FATAL_FAILURE(model.CheckAll(rng));
      }
    }
    ASSERT_NO_FATAL_FAILURE(model.CheckAll(rng));
    // Everything deleted, then a record into the empty list.
    while (model.Count() > 0) {
      ASSERT_NO_FATAL_FAILURE(model.Remove(model.Count() - 1));
    }
    ASSERT_NO_FATAL_FAILURE(model.Insert(0));
    ASSERT_NO_FATAL_FAILURE(model.CheckAll(rng));
  }
}

// The fault: every insert and delete under a filter or a sort walked the
// whole view to move the row numbers behind it. Now an edit moves the entries
// of its block (up to twice TRowList::kBlock), those of the inserted records'
// block (twice TRowFrame::kBlock), and now and then a block's worth more when
// one splits or empties: a bound that does not grow with the list.
TEST(RowListTest, InsertAndDeleteDoNotWalkTheList) {
  constexpr int kRecords = 400'000;
  std::vector<std::int32_t> rows(kRecords);
  std::iota(rows.begin(), rows.end(), 0);
  std::mt19937 rng(5);
  std::shuffle(rows.begin(), rows.end(), rng);
  TRowList list;
  list.Reset(rows, kRecords);
  constexpr int kEdits = 2000;
  for (int i = 0; i < kEdits / 2; ++i) {
    // Inserts at one place and all over, deletes all over.
    list.Insert(i % 2 == 0 ? kRecords / 2 : Pick(rng, kRecords));
    list.Remove(Pick(rng, kRecords));
  }
  const std::size_t bound = 2 * TRowList::kBlock + 2 * TRowFrame::kBlock;
  EXPECT_LE(list.Touched(), kEdits * bound);
}

}  // namespace
