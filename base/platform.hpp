#pragma once

namespace base {

enum class Platform { Posix, Windows };

// The platform the program was built for, for the few places that must tell (tests that
// only mean something on one of them).
Platform CurrentPlatform();

// Called once at start-up, before the program or its web view creates anything: what they
// create from then on is the user's alone. POSIX: the umask becomes 077, so folders get 0700
// and files 0600. Windows: nothing to do; what is created in the user's profile inherits its
// owner-only access.
void KeepNewFilesPrivate();

// Gives the calling thread's work (its processor time and, where the system has one, its disk
// access) a lower priority than the rest of the program's, for work that must not slow what the
// user sees, such as the day's backup beside the window's first frames. Best effort.
void LowerThisThreadsPriority();

}  // namespace base
