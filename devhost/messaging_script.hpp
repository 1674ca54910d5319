#pragma once

#include <string>
#include <string_view>

namespace devhost {

// Where the host's page opens its bridge socket (beside the page server's reserved paths).
inline constexpr std::string_view kSocketPath = "/__bridge/socket";

// The messaging script of the browser host: provides the send function of the bridge's
// runtime script (shell/bridge/page_scripts.hpp) over a WebSocket to `socketPath` on the
// page's own host, offering `token`, and hands every text frame that comes back to the
// runtime's receive function as it stands.
std::string SocketMessagingScript(std::string_view socketPath, std::string_view token);

}  // namespace devhost
