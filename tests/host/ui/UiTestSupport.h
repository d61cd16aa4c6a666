// Test vocabulary for the terminal controls: an in-memory dataset of
// numbered records (TMemDataSet, with a count of the records it fetches), a
// grid or a browser on it drawn into a TMemoryScreen, and keys by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui/DBGrid.h"
#include "host/ui/MemoryScreen.h"
#include "tests/host/db/MemDataSet.h"

// Counts the records the framework fetches, to show that the grid reads the
// records on screen and no others.
class TCountingDataSet : public TMemDataSet {
 public:
  int Fetches = 0;

 protected:
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override {
    const TGetResult result = TMemDataSet::GetRecord(buffer, mode, doCheck);
    if (result == grOK) ++Fetches;
    return result;
  }
};

// A grid of `rows` record rows, `width` cells wide, on `data`, which it
// opens.
struct TGridOn {
  TDataSource Source{nullptr};
  TDBGrid Grid;
  TGridOn(TDataSet& data, int width, int rows) {
    Source.SetDataSet(&data);
    Grid.SetDataSource(&Source);
    Grid.SetBounds(0, width, rows + 1);
    data.Open();
  }
};

// Records "R1".."Rn" in a Name column (size 8) with a City column (size 6).
inline void FillNumbered(TMemDataSet& ds, int records) {
  ds.AddColumn("Name", ftString, 8);
  ds.AddColumn("City", ftString, 6);
  for (int i = 1; i <= records; ++i) ds.AddRow({"R" + std::to_string(i), i % 2 ? "Oslo" : "Rome"});
}

// Feeds keys written as in the tests: a single character, or one of the
// names below.
inline TKey KeyNamed(const std::string& name) {
  static const struct {
    const char* Name;
    TKeyCode Code;
  } named[] = {{"Enter", kcEnter},  {"Esc", kcEscape},  {"Tab", kcTab},     {"BTab", kcBackTab},
               {"BS", kcBackspace}, {"Del", kcDelete},  {"Up", kcUp},       {"Down", kcDown},
               {"Left", kcLeft},    {"Right", kcRight}, {"PgUp", kcPageUp}, {"PgDn", kcPageDown},
               {"Home", kcHome},    {"End", kcEnd}};
  for (const auto& n : named) {
    if (name == n.Name) return TKey(n.Code);
  }
  if (name.size() == 2 && name[0] == '^') return TKey::Ctrl(name[1]);
  return TKey::Char(name);
}

// Each key of `keys` (separated by blanks; "Space" for a blank) through `handle`.
template <class Handler>
void Press(Handler&& handle, const std::string& keys) {
  std::size_t pos = 0;
  while (pos < keys.size()) {
    std::size_t end = keys.find(' ', pos);
    if (end == std::string::npos) end = keys.size();
    const std::string name = keys.substr(pos, end - pos);
    if (!name.empty()) handle(name == "Space" ? TKey::Char(" ") : KeyNamed(name));
    pos = end + 1;
  }
}

// Types `text` character by character (ASCII).
template <class Handler>
void Type(Handler&& handle, const std::string& text) {
  for (const char c : text) handle(TKey::Char(std::string(1, c)));
}
