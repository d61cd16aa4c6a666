// Whether a file can be read, asked before a reader that would take a file
// it cannot open for an empty one (as TLineStore's open does).
//
//   RequireReadable("people.txt");   // EInOutError "Cannot open 'people.txt': ..."
//
// A FIFO or a device is only asked whether it may be read (faccessat with the
// effective ids): opening it to find out would take the writer's connection,
// and its bytes would go with the close, leaving the real reader an empty
// pipe or none at all. A regular file is opened and closed again; a folder
// is refused (EISDIR).
// Threads: any.
#pragma once

#include <string>

// Raises EInOutError::ForFile("Cannot open", file, errno) unless `file` can
// be read.
void RequireReadable(const std::string& file);
