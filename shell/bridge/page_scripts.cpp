#include "shell/bridge/page_scripts.hpp"

#include "base/json_string.hpp"
#include "shell/bridge/script_sources.hpp"

namespace shell::bridge {

std::string RuntimeScript(std::string_view descriptionJson) {
  std::string script = "globalThis.__tallowin_description = ";
  // Inserted unquoted, so it must already be a valid JavaScript expression.
  script += descriptionJson;
  script += ";\n";
  script += scripts::Runtime();
  return script;
}

std::string WebKitMessagingScript() { return std::string(scripts::WebKitMessaging()); }

std::string AnswerDeliveryScript(std::string_view answerJson) {
  // The typeof test makes delivery do nothing while no receiver is defined.
  std::string script = "if (typeof globalThis.__tallowin_receive === \"function\") globalThis.__tallowin_receive(";
  base::AppendJsonString(script, answerJson);
  script += ");";
  return script;
}

std::string SaveReportDeliveryScript(std::string_view reportJson) {
  std::string script = "if (typeof globalThis.__tallowin_saved === \"function\") globalThis.__tallowin_saved(";
  base::AppendJsonString(script, reportJson);
  script += ");";
  return script;
}

}  // namespace shell::bridge
