// How lstore reads a field's value for output, the one rule that the
// cursor's reader and the reader straight from the cells (DirectRecords.h)
// both follow, so that they give the same texts (but for what follows a
// zero byte in a value, which only the cells hold).
//
//   rkTyped   a typed field of the kinds a table's FieldTypes gives
//             (Integer, Largeint, Float, Boolean, Date, DateTime): its text
//             as the file has it (the table's ReadRecordTexts, and through
//             the cursor its GetFieldText); without the table's reader, its
//             value in its plain text form (ReadTypedText, host/db/
//             FieldText.h: the shortest float that reads back, true/false,
//             YYYY-MM-DD hh:mm:ss), empty when it has none;
//   rkText    a string field of exactly the framework's class: its cell's
//             text whole when read straight from the cells (a zero byte in
//             it too); through the cursor its text up to the first zero
//             byte, through GetData (as AsString answers it, without
//             allocating), which is all a record buffer can tell;
//   rkAsString any other field (a derived class may answer AsString its own
//             way): AsString, and only through the cursor.
#pragma once

#include <string>

#include "host/db/Fields.h"

enum TReadingKind : unsigned char { rkTyped, rkText, rkAsString };

[[nodiscard]] TReadingKind ReadingOf(const TField& field);

// The plain text of an rkTyped field's value, into `out`; empty when the
// field has no value. For a dataset that cannot say its field's text.
void ReadTypedText(const TField& field, std::string& out);
