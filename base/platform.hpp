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

}  // namespace base
