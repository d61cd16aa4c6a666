// lstore browse: one table in a terminal grid (host/ui/Browser.h), opened
// with the table options of the other commands, the component's own methods
// (FindKey, PasteFromClipboard, GetModified, CancelChanges, WriteBack,
// ForceWriteBack) reached through the package session. A write-back that
// finds the file changed by another program asks before it overwrites.
//
// A session that ends without the user's word (the terminal hangs up or goes
// away, SIGTERM) leaves the file as it is and keeps what it did not write in
// a recovery file beside it (Recovery.h), which the next browse of the file
// offers to apply or discard. The hang-up and SIGTERM are taken as the end
// of the keys, so that the recovery is written by the session's own loop,
// never by a signal handler; then the process ends by the signal all the
// same.
#pragma once

#include "tools/lstore/session/OpenTable.h"

// Raises EUsageError "browse needs a terminal" when standard input or
// output is not one; the table's errors at the open as the other commands
// do. Returns once the user quit: 0, or 1 when the terminal went away and
// changes were kept in a recovery file (which standard error names).
int RunBrowse(const TGlobalOptions& options, const TViewOptions& view);
