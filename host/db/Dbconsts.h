// Message texts of the dataset framework and of the filter expression
// compiler. Each %s is filled by DatabaseErrorFmt with the argument named in
// the comment. Tests compare against these constants, so a text may be
// reworded here without touching them.
#pragma once

// --- Filter expressions --------------------------------------------------
// Tokens are left over after a complete expression.
inline constexpr const char* SExprTermination =
    "Unexpected text after the end of the filter expression";
// A quoted string is not closed before the end of the text.
inline constexpr const char* SExprStringError = "Unterminated string constant in filter expression";
// A '[' has no matching ']'.
inline constexpr const char* SExprNameError = "Unterminated field name in filter expression";
// %s: the character that begins no token.
inline constexpr const char* SExprInvalidChar = "Invalid character in filter expression: '%s'";
// %s: the token found where ')' belongs (quoted), or SExprNothing.
inline constexpr const char* SExprNoRParen = "')' expected in filter expression but %s found";
// %s: the token found where an operand belongs (quoted), or SExprNothing.
inline constexpr const char* SExprExpected =
    "Field name, constant or '(' expected in filter expression but %s found";
// Stands for the end of the filter text in the two messages above.
inline constexpr const char* SExprNothing = "end of text";
// A constant stands where a condition belongs.
inline constexpr const char* SExprIncorrect = "Filter expression is not a valid condition";
// %s: the field name.
inline constexpr const char* SExprNotBoolean =
    "Field '%s' is not of type Boolean and cannot stand alone as a condition";
// %s: the field name.
inline constexpr const char* SExprBadField = "Field '%s' cannot be used in a filter expression";
// NULL compared by an operator other than = and <>.
inline constexpr const char* SExprBadNullTest =
    "NULL can only be compared with '=' or '<>' in a filter expression";
// A constant does not fit the type of the field it is compared with.
inline constexpr const char* SExprRangeError =
    "Constant in filter expression is out of range for its field";
// --- The extended filter language (LIKE, IN) ------------------------------
// %s: the token after NOT where LIKE or IN belongs (quoted), or SExprNothing.
inline constexpr const char* SExprLikeOrIn =
    "LIKE or IN expected after NOT in filter expression but %s found";
// %s: the operator as written (quoted): what stands on its left is no field.
inline constexpr const char* SExprNeedsField = "Field name expected before %s in filter expression";
// %s: the token found where LIKE's pattern belongs (quoted), or SExprNothing.
inline constexpr const char* SExprPatternExpected =
    "Text constant expected after LIKE in filter expression but %s found";
// %s: the token found after ESCAPE (quoted), or SExprNothing.
inline constexpr const char* SExprEscapeChar =
    "ESCAPE in filter expression needs one character in quotes but %s found";
// %s: the pattern as written (quoted).
inline constexpr const char* SExprEscapeAtEnd =
    "LIKE pattern %s in filter expression ends in its escape character";
// %s: the token found after IN (quoted), or SExprNothing.
inline constexpr const char* SExprListExpected =
    "'(' expected after IN in filter expression but %s found";
// %s: the token found where an element of an IN list belongs (quoted), or
// SExprNothing.
inline constexpr const char* SExprConstExpected =
    "Constant expected in IN list of filter expression but %s found";
// %s: the comparison as written ("Name LIKE 'a!%' ESCAPE '!'"). The blob
// layout's LIKE has '%' and '_' as wildcards and no escape.
inline constexpr const char* SExprNoBlobForm =
    "The filter blob cannot hold %s: its LIKE has no escape for a literal '%%' or '_'";
// The localized words for true and false (also the Boolean fields' texts).
inline constexpr const char* STextTrue = "True";
inline constexpr const char* STextFalse = "False";

// --- Dataset framework ---------------------------------------------------
// %s: the field name (the dataset's name is put in front).
inline constexpr const char* SFieldNotFound = "Field '%s' not found";
// %s: the field definition's name.
inline constexpr const char* SFieldDefNotFound = "Field definition '%s' not found";
// %s: the index.
inline constexpr const char* SFieldIndexError = "Field index out of range (%s)";
inline constexpr const char* SDataSetClosed = "Operation not allowed on a closed dataset";
inline constexpr const char* SDataSetOpen = "Operation not allowed on an open dataset";
inline constexpr const char* SDataSetEmpty = "Operation not allowed on an empty dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
// The dataset is open but its descendant opened no cursor (a table without
// fields): there are no record buffers to edit in.
inline constexpr const char* SNoCursor =
    "Operation not allowed: the dataset has no records to work on";
inline constexpr const char* SNotEditing = "Dataset is not in edit or insert mode";
inline constexpr const char* SRecordNotFound = "Record not found";
// A bookmark whose size is not the dataset's bookmark size.
inline constexpr const char* SInvalidBookmark = "Invalid bookmark";
// %s: the field name (the field's dataset is put in front when it has one).
inline constexpr const char* SFieldNoDataSet = "Field '%s' has no dataset";
// %s: the field name, the type the field has, the type of its definition.
inline constexpr const char* SFieldTypeMismatch =
    "Type mismatch for field '%s': the field is %s, its definition %s";
// %s: the text, the field name.
inline constexpr const char* SInvalidFieldValue = "'%s' is not a valid value for field '%s'";
// %s: the value, the field name, the lowest and the highest value allowed.
inline constexpr const char* SFieldRangeError =
    "%s is not a valid value for field '%s': the range is %s to %s";
// %s: the field name, the type asked for.
inline constexpr const char* SFieldAccessError = "Field '%s' cannot be accessed as %s";
// %s: the number of values, the number of fields.
inline constexpr const char* STooManyValues = "%s values given for a record of %s fields";
// %s: the number of key values, the number of key fields.
inline constexpr const char* SKeyCountMismatch = "%s key values given for %s key fields";
// %s: the field name (a calculated or lookup field stored in a record).
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
// A data source that is already linked to this dataset or to a link.
inline constexpr const char* SCircularDataLink = "Circular data link";
