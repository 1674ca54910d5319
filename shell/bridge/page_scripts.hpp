#pragma once

#include <string>
#include <string_view>

// The page-side half of the bridge: two classic scripts that run at the very start of the
// page's head, the messaging script first, then the runtime script.
//
// The contract between them (both names live on the page's global object):
//
//   __tallowin_send(messageText)     provided by the messaging script: carries one call
//                                    message, a JSON text, to the native side. Looked up at
//                                    call time, so it only has to exist by the first call.
//
//   __tallowin_saved(reportText)     provided by the page where it shows what became of its
//                                    downloads: takes one report of a download (a JSON text,
//                                    desktop::SaveReportJson). A host whose messaging script
//                                    sets __tallowin_saves_reported to true reports every
//                                    download the page starts.
//
//   __tallowin_receive(answerText)   provided by the runtime script: takes one answer as a
//                                    JSON text (a string, never an object), parses it and
//                                    settles the pending call with its id. Unknown ids and
//                                    text that is not an answer settle nothing.
//
// A transport hands answers over as data only: the WebKit host evaluates
// AnswerDeliveryScript(answerJson), which calls __tallowin_receive with the answer as a JSON
// string literal; a WebSocket messaging script passes the frame's text straight in. No
// transport builds code from an answer's content.
//
// The runtime script's first line hands over the description of the bound operations; the
// rest creates the root object `backend` with one function per operation
// (backend.debt.Debt.RetrieveDebts()), each returning a promise that resolves with the result
// or rejects with the error text (a plain string).
namespace shell::bridge {

inline constexpr std::string_view kSendFunction = "__tallowin_send";
inline constexpr std::string_view kReceiveFunction = "__tallowin_receive";
inline constexpr std::string_view kRootObject = "backend";

// The name of the WebKit script message handler the messaging script posts to:
// window.webkit.messageHandlers.tallowinBridge.postMessage(messageText).
inline constexpr std::string_view kWebKitMessageHandler = "tallowinBridge";

// The runtime script for a description (BindingTable::DescriptionJson()).
std::string RuntimeScript(std::string_view descriptionJson);

// The messaging script for the WebKit script message handler above.
std::string WebKitMessagingScript();

// A script that hands `answerJson` to __tallowin_receive as a JSON string literal.
std::string AnswerDeliveryScript(std::string_view answerJson);

// A script that hands `reportJson` to __tallowin_saved, where the page has one, as a JSON
// string literal.
std::string SaveReportDeliveryScript(std::string_view reportJson);

}  // namespace shell::bridge
