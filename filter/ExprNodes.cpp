// Node half of TFakeFilterExpr: making nodes, chaining them newest first and
// freeing them all together. The blob half is in FilterBlob.cpp.
#include "filter/ExprNodes.h"

#include <memory>

#include "host/db/Fields.h"

TFakeFilterExpr::TFakeFilterExpr(TDataSet* fieldSource, TFilterOptions filterOpts,
                                 TFilterLanguage language) noexcept
    : FFieldSource(fieldSource), FFilterOpts(filterOpts), FLanguage(language) {}

TFakeFilterExpr::~TFakeFilterExpr() {
  // Walk the chain rather than recurse: a chain may be as long as the
  // filter text, and the operand links are not ownership.
  while (FNodeChain != nullptr) {
    std::unique_ptr<TExprNode> head(FNodeChain);
    FNodeChain = head->Next;
  }
}

TExprNode* TFakeFilterExpr::NewNode(TExprNodeKind kind, CANOp op, const Variant& value,
                                    TExprNode* left, TExprNode* right) {
  auto node = std::make_unique<TExprNode>();
  node->Kind = kind;
  node->Partial = false;
  node->Op = op;
  node->Value = value;
  node->Left = left;
  node->Right = right;
  // Linked only once it is complete, so a throwing copy leaks nothing.
  node->Next = FNodeChain;
  FNodeChain = node.release();
  return FNodeChain;
}

TExprNode* TFakeFilterExpr::NewCompareNode(TField* field, CANOp op, const Variant& value) {
  TExprNode* fieldNode = NewNode(nkField, opNone, Variant(field->GetFieldName()), nullptr, nullptr);
  TExprNode* constNode = NewNode(nkConst, opNone, value, nullptr, nullptr);
  return NewNode(nkOperator, op, Variant(), fieldNode, constNode);
}
