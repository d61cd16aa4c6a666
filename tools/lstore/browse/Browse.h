// lstore browse: one table in a terminal grid (host/ui/Browser.h), opened
// with the table options of the other commands, the component's own methods
// (FindKey, PasteFromClipboard, GetModified, CancelChanges, WriteBack,
// ForceWriteBack) reached through the package session. A write-back that
// finds the file changed by another program asks before it overwrites.
#pragma once

#include "tools/lstore/session/OpenTable.h"

// Raises EUsageError "browse needs a terminal" when standard input or
// output is not one; the table's errors at the open as the other commands
// do. Returns once the user quit.
void RunBrowse(const TGlobalOptions& options, const TViewOptions& view);
