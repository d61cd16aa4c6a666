// Expression-node types of the filter language: the tree node record, node
// kinds, operator codes and the node classes of the compiled filter blob.
// The numeric codes are those of the filter-expression blob layout; the blob
// is read by other programs, so they never change.
#pragma once

#include <cstdint>

#include "host/rtl/Variant.h"

enum TExprNodeKind : std::uint8_t { nkField = 0, nkConst = 1, nkOperator = 2 };

// Operator codes, shared by the tree and the blob. 12 is unused. The last
// three belong to the extended filter language; their numbers are those the
// blob layout gives LIKE, IN and an element of a list.
enum CANOp : std::int32_t {
  opNone = 0,
  opIsBlank = 1,
  opNotBlank = 2,
  opEqual = 3,
  opNotEqual = 4,
  opGreater = 5,
  opLess = 6,
  opGreaterEqual = 7,
  opLessEqual = 8,
  opNot = 9,
  opAnd = 10,
  opOr = 11,
  opField = 13,
  opConst = 14,
  opLike = 30,      // Left LIKE Right: a field and a text pattern; Value: the
                    // ESCAPE character as a one-byte text, or Unassigned
  opIn = 31,        // Left IN (list): a field and a chain of opListElem nodes
  opListElem = 36,  // one element of a list: Left a constant, Right the next
                    // element or nil
};

// Node classes of the blob's node area.
enum NODEClass : std::int32_t {
  ncUnary = 1,
  ncBinary = 2,
  ncCompare = 3,
  ncField = 4,
  ncConst = 5,
};

// One node of a filter expression tree. Nodes are created, chained and freed
// only by the builder that owns them (see the filter compiler); a node owns
// its Value. Left and Right borrow nodes of the same builder.
struct TExprNode {
  TExprNode* Next = nullptr;     // node created just before this one, in the builder's chain
  TExprNodeKind Kind = nkField;  // what the node is
  bool Partial = false;          // partial-match flag; never set, read by the blob builder
  CANOp Op = opNone;             // operator of an nkOperator node, opNone otherwise
  Variant Value;                 // field name, constant, or Unassigned for operators
  TExprNode* Left = nullptr;     // first operand (the only one of opNot)
  TExprNode* Right = nullptr;    // second operand; nil for opNot and leaves
#if LST_HOST_VERSION >= 4
  // Fields the version-4 host keeps for its own expression evaluator; the
  // component never reads or sets them.
  std::int32_t FDataType = 0;
  std::int32_t FDataSize = 0;
  std::uint8_t FScopeKind = 0;
#endif
};
