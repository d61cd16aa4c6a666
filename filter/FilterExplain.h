// Readable listings of a parsed filter, for the command-line host's
// "explain": the expression tree, and a decoded filter blob.
//
// Usage:
//   TFakeExprParser parser(dataSet, "Name = 'ab*'", 0);
//   std::cout << ExplainTree(parser.GetNodes())
//             << ExplainBlob(parser.GetFilterBlob(), parser.GetFilterBlobSize());
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filter/FilterLanguage.h"
#include "host/db/DBEnums.h"
#include "host/db/Dbcommon.h"

// Names of node kinds, operator codes and node classes; "?" plus the number
// for a code that has none.
[[nodiscard]] std::string NodeKindName(int kind);
[[nodiscard]] std::string OperatorName(int op);
[[nodiscard]] std::string NodeClassName(int nodeClass);

// One node a line, operands indented two blanks below their operator:
// kind, operator name, then the value (a field's name as is, a string
// constant in single quotes, NULL, or a number; a LIKE's escape character
// as "ESCAPE 'c'"). The elements of an IN list stand one under the other.
// Walks the tree without recursion; root may be nil (gives an empty text).
[[nodiscard]] std::string ExplainTree(const TExprNode* root);

// How a TLineStore evaluates the tree, one line a step, the operands of AND,
// OR and NOT indented below them: for each comparison, LIKE and IN the text
// as written and what is compared: texts (byte by byte, or with the case
// ignored), a prefix, a pattern (contains, ends with, a LIKE pattern), a
// set of texts or of values, values of a typed field, an empty cell for
// NULL. `options` count when `apply` is set (ApplyFilterOptions); fields
// are looked up in `dataSet` by name (an unknown name says so). Mirrors the
// rules of the table's evaluation (dataset/internal/FilterPlan.h).
class TDataSet;
[[nodiscard]] std::string ExplainPlan(const TExprNode* root, const TDataSet& dataSet,
                                      TFilterOptions options, bool apply, TFilterLanguage language);

// The header fields, then every node of the node area at its offset with
// class, operator and operands, then every literal that a node refers to,
// decoded by its type. The bytes are not trusted: whatever lies outside the
// blob or does not fit the layout is reported on its line and nothing
// outside [data, data + size) is read.
[[nodiscard]] std::string ExplainBlob(const std::uint8_t* data, std::size_t size);
