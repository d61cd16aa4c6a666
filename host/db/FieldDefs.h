// Field definitions: what a dataset's columns are (name, type, size,
// required, number), as the descendant describes them in
// InternalInitFieldDefs. CreateFields makes one field per definition and
// BindFields numbers data fields from the definition of their name.
//
// Owns:    TFieldDefs owns its definitions (a collection).
// Borrows: TFieldDefs names its dataset in the errors it raises.
#pragma once

#include <cstdint>
#include <string>

#include "host/classes/Collection.h"
#include "host/db/DBEnums.h"

class TDataSet;
class TFieldDefs;

class TFieldDef : public TCollectionItem {
 public:
  // An empty definition (the collection's item factory).
  TFieldDef() = default;
  // The classic form of a definition for `owner`. As with every collection
  // item, it becomes a member only when handed to the collection: Create
  // does both (owner.AddItem<TFieldDef>(owner, ...)), so does TFieldDefs::Add.
  TFieldDef(TFieldDefs& owner, const std::string& name, TFieldType dataType, std::uint16_t size,
            bool required, int fieldNo);
  static TFieldDef& Create(TFieldDefs& owner, const std::string& name, TFieldType dataType,
                           std::uint16_t size, bool required, int fieldNo);

  [[nodiscard]] std::string GetClassName() const override { return "TFieldDef"; }

  [[nodiscard]] const std::string& GetName() const noexcept { return FName; }
  void SetName(const std::string& name) { FName = name; }
  [[nodiscard]] TFieldType GetDataType() const noexcept { return FDataType; }
  void SetDataType(TFieldType type) noexcept { FDataType = type; }
  [[nodiscard]] std::uint16_t GetSize() const noexcept { return FSize; }
  void SetSize(std::uint16_t size) noexcept { FSize = size; }
  [[nodiscard]] bool GetRequired() const noexcept { return FRequired; }
  void SetRequired(bool required) noexcept { FRequired = required; }
  // 1-based column number.
  [[nodiscard]] int GetFieldNo() const noexcept { return FFieldNo; }
  void SetFieldNo(int fieldNo) noexcept { FFieldNo = fieldNo; }

 private:
  std::string FName;
  TFieldType FDataType = ftUnknown;
  std::uint16_t FSize = 0;
  bool FRequired = false;
  int FFieldNo = 0;
};

class TFieldDefs : public TCollection {
 public:
  explicit TFieldDefs(TDataSet* dataSet);
  [[nodiscard]] std::string GetClassName() const override { return "TFieldDefs"; }

  // Adds a definition; its field number is the new Count.
  TFieldDef& Add(const std::string& name, TFieldType dataType, std::uint16_t size = 0,
                 bool required = false);
  [[nodiscard]] TFieldDef& GetItem(int index) const;
  // The first definition whose name equals `name` without regard to ASCII
  // case; raises EDatabaseError (SFieldDefNotFound) naming the dataset when
  // none does.
  [[nodiscard]] TFieldDef& Find(const std::string& name) const;
  // Its index, or -1.
  [[nodiscard]] int IndexOf(const std::string& name) const;
  [[nodiscard]] TDataSet* GetDataSet() const noexcept { return FDataSet; }

 private:
  TDataSet* FDataSet;  // borrowed: the dataset that owns this collection
};
