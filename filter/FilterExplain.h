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

// The header fields, then every node of the node area at its offset with
// class, operator and operands, then every literal that a node refers to,
// decoded by its type. The bytes are not trusted: whatever lies outside the
// blob or does not fit the layout is reported on its line and nothing
// outside [data, data + size) is read.
[[nodiscard]] std::string ExplainBlob(const std::uint8_t* data, std::size_t size);
