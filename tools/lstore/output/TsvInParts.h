// TSV of records read straight from the table, formatted in parts on
// helper threads: each part (a run of records) into a buffer of its own,
// and the parts written in order by the calling thread, a bounded number of
// them ahead (host/rtl/OrderedParts.h). Keeps a long `show --format tsv` as
// fast as a pipe takes the text.
#pragma once

#include <ostream>

class TDirectRecords;
class TProgressSteps;

// Writes the records in view [first, first + count) as TSV lines (after
// nothing: the names are the caller's) to `out`, as TTsvWriter writes them;
// each record written is a step of `progress`. Raises the first error in
// record order: what reading or formatting a record raised, or what the
// stream raised; what came before it is written.
void WriteTsvInParts(std::ostream& out, const TDirectRecords& records, int first, int count,
                     TProgressSteps* progress = nullptr);
