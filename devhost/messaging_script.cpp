#include "devhost/messaging_script.hpp"

#include <nlohmann/json.hpp>

#include "devhost/script_sources.hpp"

namespace devhost {

// The script file is a function expression; the call with the two values follows it.
std::string SocketMessagingScript(std::string_view socketPath, std::string_view token) {
  std::string script(scripts::SocketMessaging());
  script += "(" + nlohmann::json(std::string(socketPath)).dump() + ", " +
            nlohmann::json(std::string(token)).dump() + ");\n";
  return script;
}

}  // namespace devhost
