// A dataset that has only fields: string fields with the names given and no
// records. "lstore explain --fields A,B" parses a filter against it, so that
// a filter can be explained without a table file. Each field's size is its
// name's length + 5, the size TLineStore gives the fields of a file that
// holds only its header line.
//
// Owns:    nothing beyond what TDataSet owns.
// Threads: the user-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "host/db/FieldOnlyDataSet.h"

class TFieldListDataSet final : public TFieldOnlyDataSet {
 public:
  TFieldListDataSet(TComponent* owner, std::vector<std::string> fieldNames);
  ~TFieldListDataSet() override;
  [[nodiscard]] std::string GetClassName() const override { return "TFieldListDataSet"; }

  [[nodiscard]] int GetRecordCount() override { return 0; }

 protected:
  void InternalAddRecord(void*, bool) override;
  void InternalClose() override;
  void InternalDelete() override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  void InternalPost() override;
  [[nodiscard]] bool IsCursorOpen() override { return FOpen; }

 private:
  std::vector<std::string> FFieldNames;  // constant after construction
  bool FOpen = false;
};
