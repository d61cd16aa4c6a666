// The owner of one filter's expression nodes and of its compiled blob.
//
// A filter expression is a tree of TExprNode records. TFakeFilterExpr is the
// only place where nodes are made (NewNode) and freed (all together, in the
// destructor); the parser builds the tree through it and its second half,
// defined in FilterBlob.cpp, compiles the finished tree into the filter blob.
//
// Usage:
//   TFakeFilterExpr builder(dataSet, options);
//   TExprNode* cmp = builder.NewCompareNode(field, opGreater, Variant(5));
//   const std::uint8_t* blob = builder.GetFilterData(cmp);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/db/DBEnums.h"
#include "host/db/Dbcommon.h"

class TDataSet;
class TField;

// Makes, owns and frees the nodes of one expression tree, and compiles the
// tree into a filter blob.
//
// Owns:    every node it created (the chain from FNodeChain) with their
//          values, and the blob.
// Borrows: the dataset given to the constructor; it must outlive every call
//          of GetFilterData (names are resolved and texts translated there).
// Threads: one builder per thread.
//
// Invariants:
//   - FNodeChain links every node this builder made, newest first, through
//     Next; no node is freed before the builder.
//   - FBlob.size() == 10 + FNodeAreaSize + FLiteralAreaSize once GetFilterData
//     has begun, also after it failed part-way; FBlob is empty and both area
//     sizes are 0 before.
class TFakeFilterExpr {
 public:
  // Stores the dataset and the options; makes nothing yet.
  TFakeFilterExpr(TDataSet* fieldSource, TFilterOptions filterOpts) noexcept;
  ~TFakeFilterExpr();
  TFakeFilterExpr(const TFakeFilterExpr&) = delete;  // the nodes have one owner
  TFakeFilterExpr& operator=(const TFakeFilterExpr&) = delete;

  // Makes one node and puts it at the head of the chain. The node keeps its
  // own copy of value; left and right may be nil and must be nodes of this
  // builder. The node lives as long as the builder.
  TExprNode* NewNode(TExprNodeKind kind, CANOp op, const Variant& value, TExprNode* left,
                     TExprNode* right);

  // Makes the three nodes of "field <op> value": the field node (value: the
  // field's name), the constant node, then the comparison node, which is
  // returned and is now the head of the chain.
  TExprNode* NewCompareNode(TField* field, CANOp op, const Variant& value);

  // The newest node: after a successful parse, the root of the tree.
  [[nodiscard]] TExprNode* GetNodes() const noexcept { return FNodeChain; }

  // Checks the tree under root against the dataset's fields and compiles it
  // into the filter blob; returns the blob's first byte. Called once. The
  // blob stays valid as long as the builder. Raises EDatabaseError with the
  // filter compiler's messages, the dataset's error for an unknown field
  // name, and EConvertError / EVariantError for constants that do not convert
  // to their field's type. After a throw the builder is still safe to destroy.
  // REQUIRES: the builder was given a dataset.
  const std::uint8_t* GetFilterData(TExprNode* root);

  // Bytes in the blob; 0 before GetFilterData.
  [[nodiscard]] std::int32_t GetBlobSize() const noexcept {
    return static_cast<std::int32_t>(FBlob.size());
  }
  [[nodiscard]] TDataSet* GetFieldSource() const noexcept { return FFieldSource; }
  [[nodiscard]] TFilterOptions GetFilterOpts() const noexcept { return FFilterOpts; }

 private:
  // Blob operations (FilterBlob.cpp). Each returns an offset: node offsets
  // count from the start of the node area, literal offsets from the start
  // of the literal area.
  std::uint8_t* GetExprData(std::int32_t pos, std::int32_t size);  // valid until the blob grows
  std::int32_t PutNode(NODEClass nodeClass, CANOp op, int count);
  void SetNodeOp(std::int32_t node, int index, std::int32_t value);
  std::int32_t PutData(const void* data, std::int32_t size);
  std::int32_t PutExprNode(const TExprNode* node, int depth);
  std::int32_t PutCompareNode(const TExprNode* node);
  std::int32_t PutFieldNode(TField* field);
  std::int32_t PutConstNode(std::int32_t code, const void* data, std::int32_t size);
  std::int32_t PutConstStr(const std::string& value);
  std::int32_t PutConstInt(std::int32_t code, const Variant& value);
  std::int32_t PutConstInt64(const Variant& value);
  std::int32_t PutConstBool(const Variant& value);
  std::int32_t PutConstFloat(const Variant& value);
  std::int32_t PutConstBCD(const Variant& value, int decimals);
  std::int32_t PutConstDate(const Variant& value);
  std::int32_t PutConstTime(const Variant& value);
  std::int32_t PutConstDateTime(const Variant& value);
  TField* FieldFromNode(const TExprNode* node) const;

  // Constant after construction.
  TDataSet* FFieldSource;      // resolves names and translates texts; borrowed
  TFilterOptions FFilterOpts;  // bit 0 case-insensitive, bit 1 no partial compare

  TExprNode* FNodeChain = nullptr;    // newest node; each node's Next is the one before
  std::vector<std::uint8_t> FBlob;    // the filter blob; its size is the blob size, exactly
  std::int32_t FNodeAreaSize = 0;     // bytes of the node area used so far
  std::int32_t FLiteralAreaSize = 0;  // bytes of the literal area used so far
};
