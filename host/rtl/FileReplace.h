// Replacing a file as a whole, so that nothing else that sees the file
// loses anything: the one way the library writes a file (tables and forms).
//
//   const TFileVersion now = ReplaceFile("people.txt", [&](TTextFile& out) {
//     grid.SaveToText(out);
//   }, &versionReadAtOpen);
//
// The contract:
// - The target is `fileName`, or what it resolves to when it is a symbolic
//   link (the link stays a link). A dangling link is written through: its
//   target is created, as the shell's `>` would. Only a regular file is
//   replaced; a folder, FIFO, device, socket or a loop of links is refused
//   before anything is written ("Cannot save 'p': it is a FIFO, not a
//   regular file").
// - A target the user may not write (the access check with the effective
//   ids; root may, as with `>`) is refused: "Cannot save 'd/ro.tsv':
//   Permission denied". So is a target on a read-only file system, or an
//   immutable one.
// - The new text goes into a fresh file in the target's folder: an unnamed
//   one (O_TMPFILE) where the file system has them, else one with a short
//   name (".lst-XXXXXXXX.tmp", so that a target name of up to 255 bytes can
//   be saved), which RemovePendingTempFiles removes when the process is
//   told to end. It is written, flushed to the disk, given the target's
//   owner and group (as far as permitted), extended attributes (ACLs among
//   them) and permission bits (setuid and setgid only when owner and group
//   were both kept), then named and renamed over the target, and the folder
//   is flushed. A reader sees the old or the new text, never a mixture; a
//   failure at any step leaves the target as it was and no new file behind.
// - A target with more than one name (hard links) keeps its inode, so every
//   name sees the new text: the flushed new file is named beside it as a
//   backup, the old text copied aside (".lst-XXXXXXXX.old", flushed), the
//   new size reserved on the target (fallocate), and only then the new
//   text copied over the target in place and flushed; then both backups go.
//   A disk too full for the old text or the reservation fails before the
//   target is touched. A copy that fails part-way is undone from the old
//   text; when even that fails the message names both:
//   "Cannot save 'h1.tsv': No space left on device; the old text is in
//   'dir/.lst-XXXXXXXX.old', the new text in 'dir/.lst-XXXXXXXX.tmp'".
//   SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until the copy is done (see
//   EndSignals.h); a SIGKILL or a crash during it leaves both backups.
// - Every step after the folder is opened works on descriptors, or on a
//   plain name inside the opened folder opened without following links:
//   once the new file exists nothing is opened or resolved by a path that
//   someone who can write the folder could swap for a link.
// - One writer at a time: every replace of an existing target takes an OFD
//   lock on it (waiting up to 30 s while another writer holds it) before
//   its last check, and keeps it until its rename or copy is done; after
//   locking it checks that the name still points at the file it locked.
//   Writers that do not lock are not held up; what they change shows in
//   the check. A file system without locks is written unlocked.
// - `expected`: the version of the target that the caller read (see
//   FileVersion.h). The target is then replaced only while it is still that
//   version: compared before the new text is written and again under the
//   lock just before the rename (or the copy), the bytes read again when
//   the version holds their hash; otherwise EFileChanged, and nothing
//   changed. An Absent() version, or a target that does not exist when the
//   replace begins, is created with a no-replace rename: a file at the name
//   by then raises EFileChanged ("was created by another program
//   meanwhile"). Without `expected` an existing target is replaced whatever
//   it holds.
//
// Errors: EInOutError naming the target, e.g.
//   "Cannot create a file beside 'dir/people.txt': No such file or directory"
//   "Cannot save 'dir/people.txt': No space left on device"
//   "Cannot flush 'dir/people.txt': Input/output error"
//   "Cannot replace 'dir/people.txt': Operation not permitted"
//   "Cannot save 'dir/people.txt': another program holds a lock on it"
// EFileChanged (an EInOutError) as above. An EInOutError of the writer
// becomes "Cannot save '<fileName>': <its reason>"; its exceptions of other
// types are let out unchanged (after the new file is removed).
// EReplaceFailed (an EInOutError) when the failure came after the replace
// had changed the target itself, with the target's version now: a failed
// copy in place (as above), or the folder flush after the rename: "Cannot
// flush the folder of 'dir/people.txt': Input/output error; the new text
// was written, but its folder entry may not survive a power loss".
//
// Threads: one replace per thread; it runs one helper thread of its own
// while the text is written (to have the disk start on it early).
#pragma once

#include <functional>
#include <string>

#include "host/rtl/FileVersion.h"

class TTextFile;

// Writes the new contents with `write` (into a TTextFile attached to the new
// file; `write` need not close it) and replaces the target with them.
// Answers the version of the file that now holds them (as a reader would
// record it: with the hash of the bytes, which were just written).
TFileVersion ReplaceFile(const std::string& fileName, const std::function<void(TTextFile&)>& write,
                         const TFileVersion* expected = nullptr);

// Removes the named new files of the replaces in progress (only the named
// fallback has any). Async-signal-safe: for a handler of a signal that ends
// the process.
void RemovePendingTempFiles() noexcept;

// For a host program: handlers of SIGINT, SIGTERM, SIGHUP and SIGQUIT that call
// RemovePendingTempFiles and then end the process by the same signal, as it
// would have ended without them. A signal that is ignored stays ignored.
void InstallTempFileCleanup() noexcept;
