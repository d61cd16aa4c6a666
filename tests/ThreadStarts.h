// Counts the threads the process starts, for tests that check when a job
// runs on helper threads and when it must not. Linking ThreadStarts.cpp into
// a test program puts a pthread_create of its own in front of the system's
// (every std::thread starts through it), which counts and passes the call on.
#pragma once

// The threads started so far by this process.
[[nodiscard]] int ThreadsStarted() noexcept;
