// lstore's command line: the options and commands, parsed with CLI11, and
// the exit status of a run.
//
//   lstore [OPTIONS] COMMAND [ARGS]      (options also after the command)
//
// Exit status: 0 done; 1 the job failed (an error, or "find" found nothing);
// 2 wrong usage. Errors print "lstore: <message>" on standard error.
#pragma once

// Parses the arguments, runs the command and answers the exit status.
// Never throws.
int RunLstore(int argc, char** argv) noexcept;
