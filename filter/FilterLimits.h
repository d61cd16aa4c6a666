// Limits that stop hostile filter input with a clear error instead of
// exhausting the stack, and the messages they raise. The parser and the blob
// builder recurse once per level; the dataset's evaluator walks the same tree.
#pragma once

// Parentheses may be nested this deep.
inline constexpr int kMaxFilterNesting = 256;
// Operators (AND, OR, NOT) may stand this deep in a tree. A chain of ORs
// without parentheses is as deep as it is long, so this is set well above
// any filter a person writes.
inline constexpr int kMaxFilterTreeDepth = 4096;

inline constexpr const char* SExprTooDeep =
    "Filter expression nested too deeply: more than %s levels of parentheses";
inline constexpr const char* SExprTooComplex =
    "Filter expression too complex: more than %s nested operators";
