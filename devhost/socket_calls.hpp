#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devhost {

// A call whose longest text argument the page sends as bare UTF-8 rather than inside its JSON,
// so that the page neither escapes nor converts megabytes twice (see socket_messaging.js).
// The binary frame is
//
//   "R" <prefix bytes> ":" <argument bytes> ":" prefix argument suffix
//
// (the two lengths in decimal), and the call message is prefix + the argument as a JSON string
// + suffix. Binary frames that do not start with "R" carry a call message as they stand.
inline constexpr char kSplicedCallMark = 'R';

// The call message a spliced frame stands for, or nothing (with `whyNot` set) when the frame
// is cut short or its header is not two lengths that fit it. The argument's bytes that are not
// UTF-8 become U+FFFD, as the page's own conversion would have made them.
std::optional<std::string> SplicedCallMessage(std::string_view frame, std::string& whyNot);

}  // namespace devhost
