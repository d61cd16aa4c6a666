// Message texts of the class library (lists, collections, components,
// property tables), as host/db/Dbconsts.h holds those of the dataset
// framework. Each %s is filled by Format with the argument named in the
// comment. Tests compare against these constants, so a text may be reworded
// here without touching them.
#pragma once

// %s: the index that is outside the list.
inline constexpr const char* SListIndexError = "List index out of bounds (%s)";
