// Shared fixture pieces of the dataset framework tests: a table of names and
// cities over TMemDataSet, and a data link that logs what it is told.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/db/DataLink.h"
#include "tests/host/db/MemDataSet.h"

// Logs every notification, one short word each.
class TLogLink : public TDataLink {
 public:
  std::vector<std::string> Log;

 protected:
  void ActiveChanged() override { Log.push_back(GetActive() ? "active:1" : "active:0"); }
  void CheckBrowseMode() override { Log.push_back("browse"); }
  void DataSetChanged() override { Log.push_back("changed"); }
  void DataSetScrolled(int distance) override {
    Log.push_back("scrolled:" + std::to_string(distance));
  }
  void EditingChanged() override { Log.push_back(GetEditing() ? "editing:1" : "editing:0"); }
  void RecordChanged(TField* field) override {
    Log.push_back("record:" + (field != nullptr ? field->GetFieldName() : std::string()));
  }
  void UpdateData() override { Log.push_back("update"); }
};

// A dataset "Mem1" with the string columns Name and City.
class MemTable : public ::testing::Test {
 public:  // the cases' lambdas take the fixture by reference
  std::unique_ptr<TMemDataSet> ds = std::make_unique<TMemDataSet>();

  void SetUp() override {
    ds->SetName("Mem1");
    ds->AddColumn("Name", ftString, 10);
    ds->AddColumn("City", ftString, 10);
  }
  // One row per name; the city is the name with "ville" appended.
  void Fill(const std::vector<std::string>& names) {
    for (const std::string& n : names) ds->AddRow({n, n.substr(0, 5) + "ville"});
  }
  void OpenWith(const std::vector<std::string>& names) {
    Fill(names);
    ds->Open();
  }
  [[nodiscard]] std::string Cur() const { return ds->FieldByName("Name")->GetAsString(); }
  void SetName(const std::string& v) { ds->FieldByName("Name")->SetAsString(v); }
  // The names in the link's window, first to last; the active record is kept.
  [[nodiscard]] std::vector<std::string> Window(TDataLink& link) const {
    std::vector<std::string> names;
    const int active = link.GetActiveRecord();
    for (int i = 0; i < link.GetRecordCount(); ++i) {
      link.SetActiveRecord(i);
      names.push_back(Cur());
    }
    link.SetActiveRecord(active);
    return names;
  }
};
