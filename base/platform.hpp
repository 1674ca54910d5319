#pragma once

namespace base {

enum class Platform { Posix, Windows };

// The platform the program was built for, for the few places that must tell (tests that
// only mean something on one of them).
Platform CurrentPlatform();

}  // namespace base
