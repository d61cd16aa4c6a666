// Data sources and data links: passing the dataset's events to the
// controls, and each link's window into the dataset's buffer ring.
#include "host/db/DataLink.h"

#include <algorithm>

#include "host/db/DataSet.h"
#include "host/db/Dbconsts.h"

// ---- TDataSource -----------------------------------------------------------

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  // Links forget us first, so that they see no more events.
  const std::vector<TDataLink*> links = FLinks;
  // The flags are reset directly, not through SetActive and SetEditing, so no virtual operation of
  // a link runs during the destruction. With FDataSource null, a link destroyed later does not
  // call RemoveLink on a dead source.
  for (TDataLink* l : links) {
    l->FDataSource = nullptr;
    l->FActive = false;
    l->FEditing = false;
  }
  FLinks.clear();
  if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
  // Assigned before AddDataSource, because an open dataset resizes its ring there and calls
  // UpdateRange on the links, which find the dataset through this member.
  FDataSet = dataSet;
  if (FDataSet != nullptr) FDataSet->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool value) {
  FEnabled = value;
  UpdateState();
}

void TDataSource::DataSetDestroyed() noexcept {
  // Cleared first, so that UpdateState computes dsInactive and asks the dying dataset nothing.
  FDataSet = nullptr;
  try {
    UpdateState();
  } catch (...) {
    // A link failing while the dataset goes away has nobody to report to.
  }
}

void TDataSource::UpdateState() {
  const TDataSetState state = (FEnabled && FDataSet != nullptr) ? FDataSet->GetState() : dsInactive;
  if (state == FState) return;
  // Stored before the links are told, since they read the new state back through GetState.
  FState = state;
  NotifyLinks(deUpdateState, 0);
  if (OnStateChange) OnStateChange(*this);
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info) {
  // A handler may attach or detach links, so the walk uses a copy and looks each link up again
  // before calling it. A link added meanwhile waits for the next event.
  const std::vector<TDataLink*> links = FLinks;
  for (TDataLink* l : links) {
    if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end()) l->DataEvent(event, info);
  }
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (FState == dsInactive) return;
  NotifyLinks(event, info);
  if (OnDataChange &&
      (event == deFieldChange || event == deRecordChange || event == deDataSetChange ||
       event == deDataSetScroll || event == deLayoutChange)) {
    // Here info is a field pointer for deFieldChange alone; for a scroll it is a distance, which
    // must not be cast.
    OnDataChange(*this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
  }
}

void TDataSource::AddLink(TDataLink* link) {
  FLinks.push_back(link);
  if (FDataSet != nullptr && FDataSet->GetActive()) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveLink(TDataLink* link) noexcept {
  std::erase(FLinks, link);
  if (FDataSet != nullptr && FDataSet->GetActive()) {
    try {
      FDataSet->UpdateBufferCount();
    } catch (...) {
      // Shrinking the ring fetches nothing; the ring stays usable.
    }
  }
}

// ---- TDataLink ---------------------------------------------------------------

TDataLink::~TDataLink() {
  if (FDataSource != nullptr) FDataSource->RemoveLink(this);
}

TDataSet* TDataLink::GetDataSet() const noexcept {
  return FDataSource != nullptr ? FDataSource->GetDataSet() : nullptr;
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  if (FDataSource != nullptr) {
    FDataSource->RemoveLink(this);
    FDataSource = nullptr;
  }
  if (source != nullptr) {
    FDataSource = source;
    source->AddLink(this);
  }
  UpdateState();
}

void TDataLink::SetBufferCount(int value) {
  value = std::max(value, 1);
  if (value == FBufferCount) return;
  FBufferCount = value;
  TDataSet* ds = GetDataSet();
  if (FActive && ds != nullptr) {
    // The window is fitted to its new size first. Resizing the ring can then shift the active
    // record's index, by records added or dropped in front of it, so the window is fitted again
    // afterwards.
    UpdateRange();
    ds->UpdateBufferCount();
    UpdateRange();
  }
}

int TDataLink::GetActiveRecord() const noexcept {
  const TDataSet* ds = GetDataSet();
  if (!FActive || ds == nullptr || FDataSource->GetState() == dsSetKey) return 0;
  return ds->FActiveRecord - FFirstRecord;
}

void TDataLink::SetActiveRecord(int value) {
  TDataSet* ds = GetDataSet();
  if (!FActive || ds == nullptr || FDataSource->GetState() == dsSetKey) return;
  const int index = value + FFirstRecord;
  // An index outside the loaded records is ignored. This changes the index alone: no event is
  // sent, and the descendant's cursor follows at the next UpdateCursorPos.
  if (index >= 0 && index < ds->FRecordCount) ds->FActiveRecord = index;
}

int TDataLink::GetRecordCount() const noexcept {
  const TDataSet* ds = GetDataSet();
  if (!FActive || ds == nullptr) return 0;
  if (FDataSource->GetState() == dsSetKey) return 1;
  // Near the end of the ring the window may be partly filled: 10 records, first record 6 and a
  // buffer count of 5 give min(4, 5) = 4.
  return std::min(ds->FRecordCount - FFirstRecord, FBufferCount);
}

bool TDataLink::Edit() {
  TDataSet* ds = GetDataSet();
  // The state change comes back through DataEvent before Edit returns, so FEditing is current
  // below, unless the dataset's controls are disabled.
  if (FActive && ds != nullptr && !FEditing) ds->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::UpdateRange() noexcept {
  const TDataSet* ds = GetDataSet();
  if (ds == nullptr) return;
  // The window must hold the active record and fit in the ring.
  const int minFirst = std::max(0, ds->FActiveRecord - FBufferCount + 1);
  const int maxFirst = std::min(ds->FActiveRecord, std::max(0, ds->FBufferCount - FBufferCount));
  // With a ring of 10, a link of 4 and active record 6, the first record may be 3 to 6, so 1
  // becomes 3. The inner max keeps the bounds in order, as std::clamp requires, when the ring is
  // smaller than the window.
  FFirstRecord = std::clamp(FFirstRecord, minFirst, std::max(minFirst, maxFirst));
}

void TDataLink::UpdateState() {
  const bool active = FDataSource != nullptr && FDataSource->GetState() != dsInactive;
  SetActive(active);
  // Read again because ActiveChanged runs the control's code, which may have changed the state or
  // detached the source.
  const TDataSetState state = FDataSource != nullptr ? FDataSource->GetState() : dsInactive;
  SetEditing(active && (state == dsEdit || state == dsInsert || state == dsSetKey));
}

void TDataLink::SetActive(bool value) {
  if (value == FActive) return;
  FActive = value;
  if (value) {
    UpdateRange();
  } else {
    FFirstRecord = 0;
  }
  ActiveChanged();
}

void TDataLink::SetEditing(bool value) {
  if (value == FEditing) return;
  FEditing = value;
  EditingChanged();
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  TDataSet* ds = GetDataSet();
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // Move the window with the records (info: how far they moved in the
      // ring), then just enough to keep the active record in it.
      int count = 0;
      if (FDataSource->GetState() != dsSetKey && ds != nullptr) {
        const int active = ds->FActiveRecord;
        const int first = FFirstRecord + static_cast<int>(info);
        const int last = first + FBufferCount - 1;
        if (active > last) {
          count = active - last;
        } else if (active < first) {
          count = active - first;
        }
        // Example: first 2, buffer count 3 and info -1 give a window of 1 to 3. If the active
        // record is 4, count is 1 and the window starts at 2 again, so the control sees a scroll
        // of one row.
        FFirstRecord = first + count;
      }
      if (event == deDataSetChange) {
        UpdateRange();
        DataSetChanged();
      } else if (event == deDataSetScroll) {
        DataSetScrolled(count);
      } else {
        UpdateRange();
        LayoutChanged();
      }
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}
