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

#include "filter/FilterError.h"
#include "filter/FilterLanguage.h"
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
  // Stores the dataset, the options and the language the tree is read in
  // (which decides what the stars of a text constant mean); makes nothing
  // yet.
  TFakeFilterExpr(TDataSet* fieldSource, TFilterOptions filterOpts,
                  TFilterLanguage language = flClassic) noexcept;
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
  // to their field's type; GetFault() then names the node at fault. After a
  // throw the builder is still safe to destroy.
  // The extended operators are written with the layout's own codes: LIKE as
  // opLike (ncBinary, or ncCompare with the case-insensitive flag), a text
  // with stars as the LIKE it is ('*' as '%'; under NOT for "<>") unless its
  // stars are all at its end (a prefix, as a trailing star always was), IN
  // as the comparisons "=" of its constants joined by OR, NOT IN as NOT of
  // those. A pattern the layout's LIKE cannot say (a literal '%' or '_')
  // raises EFilterBlobError (SExprNoBlobForm) once the whole tree is checked,
  // with the blob emptied.
  // REQUIRES: the builder was given a dataset.
  const std::uint8_t* GetFilterData(TExprNode* root);

  // The node a failed GetFilterData was checking, and what it found; nil
  // before any check.
  struct TFault {
    const TExprNode* Node = nullptr;
    TFilterFault Kind = ffCheck;
  };
  [[nodiscard]] const TFault& GetFault() const noexcept { return FFault; }

  // Bytes in the blob; 0 before GetFilterData.
  [[nodiscard]] std::int32_t GetBlobSize() const noexcept {
    return static_cast<std::int32_t>(FBlob.size());
  }
  [[nodiscard]] TDataSet* GetFieldSource() const noexcept { return FFieldSource; }
  [[nodiscard]] TFilterOptions GetFilterOpts() const noexcept { return FFilterOpts; }
  [[nodiscard]] TFilterLanguage GetLanguage() const noexcept { return FLanguage; }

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
  // "left op right" of the comparison `at` (or of an IN's element).
  std::int32_t PutComparison(CANOp op, const TExprNode* left, const TExprNode* right,
                             const TExprNode* at);
  std::int32_t PutLikeNode(const TExprNode* node);
  std::int32_t PutInNode(const TExprNode* node);
  // The layout's LIKE of `field` and `pattern`, with the case-insensitive
  // flag of the options; under NOT when `negate`.
  std::int32_t PutLike(TField* field, const std::string& pattern, bool negate);
  // Notes that `what` cannot be written (the first such note is raised at
  // the end of GetFilterData).
  void NoBlobForm(const std::string& what);
  void Blame(const TExprNode* node, TFilterFault kind) noexcept { FFault = {node, kind}; }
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
  TField* FieldFromNode(const TExprNode* node);

  // Constant after construction.
  TDataSet* FFieldSource;      // resolves names and translates texts; borrowed
  TFilterOptions FFilterOpts;  // bit 0 case-insensitive, bit 1 no partial compare
  TFilterLanguage FLanguage;   // flExtended: a star anywhere in a text is a run

  TExprNode* FNodeChain = nullptr;    // newest node; each node's Next is the one before
  std::vector<std::uint8_t> FBlob;    // the filter blob; its size is the blob size, exactly
  std::int32_t FNodeAreaSize = 0;     // bytes of the node area used so far
  std::int32_t FLiteralAreaSize = 0;  // bytes of the literal area used so far
  TFault FFault;                      // the node being checked
  std::string FNoBlobForm;            // the first part the layout cannot hold
};
