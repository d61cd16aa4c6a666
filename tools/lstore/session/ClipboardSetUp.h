// The clipboard of an lstore run: the bytes of --clipboard-file (standard
// input for "-"), else the desktop's clipboard when there is one, else an
// empty in-process clipboard (host/app/Clipboard.h).
//
// Errors: EInOutError naming the file (or standard input) that cannot be
// read; EClipboardError (ClipboardTooLarge) for text beyond the clipboard's
// limit (GetClipboardLimit), so that /dev/zero ends in a clear error rather
// than in the memory's exhaustion.
// Threads: the user-interface thread only.
#pragma once

#include "tools/lstore/session/OpenTable.h"

void SetUpClipboard(const TGlobalOptions& options);
