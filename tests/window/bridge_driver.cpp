// Drives the real web view of the real shell. Without arguments: once the window shows, runs a script in the
// page that calls the bound objects through the real message handler, downloads a file the
// way the page's export does, tries to reach the objects from a frame of another origin and
// to leave the page origin, prints what the page saw as one JSON line and closes the window.
// With "end-web-process-early": ends the web process before the page has loaded.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "app_settings.hpp"
#include "backend/debt/debt.hpp"
#include "backend/notes/note.hpp"
#include "shell/gtk/app.hpp"

namespace {

constexpr const char* kPageScript = R"JS(
const api = window.backend;
const out = {};
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

out.updated = await api.notes.Note.UpdateNotesBody('written by the page');
out.notes = await api.notes.Note.ReadNotes();
out.created = await api.debt.Debt.CreateDebtItem(undefined, 31, '1200.50', '25', '50', '19.99',
                                                 'Visa & Co', 'Credit Card');
out.debts = await api.debt.Debt.RetrieveDebts();
try {
  await api.debt.Debt.RetrieveDebts(1);
  out.rejected = null;
} catch (reason) {
  out.rejected = reason;
}
out.parallel = await Promise.all([api.notes.Note.ReadNotes(), api.debt.Debt.RetrieveDebts()]);

// A download the page makes itself, as its export does, goes to the web view's downloads.
const csv = document.createElement('a');
csv.href = URL.createObjectURL(new Blob(['Name,Type,Total,Interest\n'], {type: 'text/csv'}));
csv.download = 'debts.csv';
document.body.appendChild(csv);
csv.click();
csv.remove();

// Another origin must not reach the bridge, not even from inside the page.
const forged = 'window.webkit.messageHandlers.tallowinBridge.postMessage(JSON.stringify(' +
  '{id: "forged", method: "notes.Note.UpdateNotesBody", params: ["from another origin"]}))';
const frame = document.createElement('iframe');
frame.src = 'data:text/html,<script>' + encodeURIComponent(forged) + '</scr' + 'ipt>';
document.body.appendChild(frame);
out.popupOpened = window.open('https://example.com/') !== null;
const link = document.createElement('a');
link.href = 'https://example.com/new';
link.target = '_blank';
document.body.appendChild(link);
link.click();
location.href = 'https://example.com/';
await sleep(1500);
out.location = location.href;
out.notesAfterForgery = await api.notes.Note.ReadNotes();
return JSON.stringify(out);
)JS";

void OnScriptDone(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    gchar* text = jsc_value_to_string(value);
    std::printf("%s\n", text);
    g_free(text);
    g_object_unref(value);
  } else {
    std::printf("{\"scriptError\": \"%s\"}\n", error->message);
    g_error_free(error);
  }
  std::fflush(stdout);
  gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
}

void RunPageScript(WebKitWebView* view) {
  webkit_web_view_call_async_javascript_function(view, kPageScript, -1, nullptr, nullptr, nullptr,
                                                 nullptr, OnScriptDone, nullptr);
}

}  // namespace

void ReportShown(WebKitWebView*) { std::puts("shown"); }

// Ends the web process as soon as the page starts to arrive, before the window can show.
void EndWebProcessEarly(WebKitWebView* view) {
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) webkit_web_view_terminate_web_process(view);
                   }),
                   nullptr);
}

int main(int argc, char** argv) {
  shell::gtk::RunHooks hooks;
  hooks.shown = RunPageScript;
  if (argc > 1 && std::string_view(argv[1]) == "end-web-process-early") {
    hooks.created = EndWebProcessEarly;
    hooks.shown = ReportShown;
  }
  std::unique_ptr<debt::Debt> service = debt::NewDebt("debt");
  notes::Note note("debt-notes", "");
  plan::Planner planner(*service);
  const support::Status status = shell::gtk::Run(
      app::kWindowSettings,
      [&] {
        shell::bridge::BindingTable table;
        app::RegisterBoundObjects(table, *service, note, planner);
        return table;
      },
      hooks);
  if (!status) std::fprintf(stderr, "Error: %s\n", status.message().c_str());
  return status ? 0 : 1;
}
