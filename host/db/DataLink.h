// Data sources and data links: how data-aware controls follow a dataset.
//
// A TDataSource is a component that connects one dataset to any number of
// TDataLinks; each link belongs to a control and hears, through its virtual
// operations, about the dataset's activity: opened or closed
// (ActiveChanged), a field or record changed (RecordChanged), everything
// changed (DataSetChanged), scrolled (DataSetScrolled), entered or left edit
// mode (EditingChanged), and the requests to store pending values
// (UpdateData) and to finish editing (CheckBrowseMode).
//
// A link shows BufferCount records; the dataset keeps as many record
// buffers as the largest BufferCount of its links. The link's window into
// the dataset's ring starts at its first record; GetActiveRecord is the
// current record's index within that window.
//
// TDataSource borrows its dataset and its links; TDataLink borrows its data
// source. Destroying any of them detaches it from the others.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/classes/Component.h"
#include "host/db/DBEnums.h"

class TDataSet;
class TDataLink;
class TField;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner);
  ~TDataSource() override;
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  [[nodiscard]] TDataSet* GetDataSet() const noexcept { return FDataSet; }
  void SetDataSet(TDataSet* dataSet);
  [[nodiscard]] bool GetEnabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value);
  // The dataset's state as the links see it (dsInactive when disabled).
  [[nodiscard]] TDataSetState GetState() const noexcept { return FState; }

  // Fired after the state seen by the links changed.
  std::function<void(TDataSource&)> OnStateChange;
  // Fired after a record or field change (field: nullptr for the record).
  std::function<void(TDataSource&, TField*)> OnDataChange;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, std::intptr_t info);
  void NotifyLinks(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link) noexcept;
  void DataSetDestroyed() noexcept;

  TDataSet* FDataSet = nullptr;    // borrowed
  std::vector<TDataLink*> FLinks;  // borrowed
  bool FEnabled = true;
  TDataSetState FState = dsInactive;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  [[nodiscard]] TDataSource* GetDataSource() const noexcept { return FDataSource; }
  void SetDataSource(TDataSource* source);
  // The data source's dataset, or nullptr.
  [[nodiscard]] TDataSet* GetDataSet() const noexcept;
  // True while the data source is enabled and its dataset open.
  [[nodiscard]] bool GetActive() const noexcept { return FActive; }
  // True while the dataset is in edit or insert state.
  [[nodiscard]] bool GetEditing() const noexcept { return FEditing; }
  [[nodiscard]] int GetBufferCount() const noexcept { return FBufferCount; }
  // At least 1; the dataset grows or shrinks its ring to fit.
  void SetBufferCount(int value);
  // The current record's index within the link's window (0 when inactive).
  [[nodiscard]] int GetActiveRecord() const noexcept;
  // Makes another record of the window current (REQUIRES: 0 <= value <
  // GetRecordCount()).
  void SetActiveRecord(int value);
  // Records in the link's window.
  [[nodiscard]] int GetRecordCount() const noexcept;
  // Puts the dataset into edit state; answers whether it is editing.
  bool Edit();
  // Asks the link to store its pending value (calls UpdateData).
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) {
    (void)distance;
    DataSetChanged();
  }
  virtual void EditingChanged() {}
  virtual void FocusControl(TField* field) { (void)field; }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) { (void)field; }
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  friend class TDataSet;
  void DataEvent(TDataEvent event, std::intptr_t info);
  void UpdateState();
  void SetActive(bool value);
  void SetEditing(bool value);
  void UpdateRange() noexcept;

  TDataSource* FDataSource = nullptr;  // borrowed
  int FFirstRecord = 0;                // index in the dataset's ring of the window's first record
  int FBufferCount = 1;
  bool FActive = false;
  bool FEditing = false;
  bool FUpdating = false;  // inside UpdateRecord: no RecordChanged echo
};
