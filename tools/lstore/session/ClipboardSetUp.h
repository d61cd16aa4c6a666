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

#include <functional>
#include <string_view>

#include "tools/lstore/session/OpenTable.h"

void SetUpClipboard(const TGlobalOptions& options);

// Raises Exception "no clipboard was found (no display); " and `remedy`
// (or "(no wl-paste, xclip or xsel)" on a desktop without the tools) when
// SetUpClipboard found no clipboard at all and nothing has been put on the
// empty in-process one since (the shell's clip puts text there): it would
// otherwise read as a clipboard that holds nothing.
inline constexpr std::string_view kClipboardRemedy = "use --clipboard-file FILE or -";
void RequireClipboard(std::string_view remedy = kClipboardRemedy);

// Runs `action`, a paste or an import of the clipboard's rows: the
// component's refusal of a line ("Clipboard line 1 has 2 fields, the table
// 7; nothing appended") is raised as Exception with the rule a person who
// copied a table of commas misses: " (clipboard rows are TAB-divided,
// whatever the table's divider)".
void NoteClipboardDivider(const std::function<void()>& action);
