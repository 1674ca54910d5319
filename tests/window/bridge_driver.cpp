// Drives the real web view of the real shell. Without arguments: once the window shows, runs a script in the
// page that calls the bound objects through the real message handler, downloads a file the
// way the page's export does, tries to reach the objects from a frame of another origin and
// to leave the page origin, prints what the page saw as one JSON line and closes the window.
// With "end-web-process-early": ends the web process before the page has loaded.
// With "use-every-panel": works every panel of the page through its buttons and fields,
// then tries to reach other origins in several ways.
// With "export-through-the-dialog": presses "Export Debts" twice and prints the page's saved
// line after each download has ended; the desktop's save dialog asks where they go, and the
// test answers it. Otherwise downloads are saved in the home folder without a dialog.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/bound_objects.hpp"
#include "app/main_window_settings.hpp"
#include "shell/gtk/app.hpp"
#include "shell/gtk/page_downloads.hpp"

namespace {

// Runs as the body of an async function, which is why it can use await and return at the top
// level; the returned JSON text goes to OnScriptDone. The order matters: the download must have
// started before location.href is set, so the script polls downloadStarted for up to 200 times 50
// ms, or 10 seconds. The data: frame has an origin of its own, and its forged call tries to
// replace the note. If it is refused, notesAfterForgery still reads 'written by the page'. A null
// in rejected means that the call with a surplus argument was accepted.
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
// A navigation of the page before the download has started would cancel it: the driver says
// when it has started.
for (let i = 0; i < 200 && !window.downloadStarted; i++) await sleep(50);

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

// Also the body of an async function. until looks every 50 ms for up to 10 seconds and then
// throws, which ends the script and is printed as scriptError, so done is returned only after
// every step has passed. Save exists both in dialogs and beside the notes, so press searches the
// open dialog when its second argument is true. Setting a field's value from script fires no
// event, so type sends the input event itself. Group by Type is toggled twice to put the table
// back. Failures of the requests to other origins are swallowed so that the script reaches its
// result.
constexpr const char* kEveryPanelScript = R"JS(
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
async function until(find, what) {
  for (let i = 0; i < 200; i++) {
    const found = find();
    if (found) return found;
    await sleep(50);
  }
  throw new Error('never found ' + what);
}
const visible = (element) => element.getClientRects().length > 0;
const nameOf = (element) => (element.getAttribute('aria-label') || element.textContent).trim();
// A row's actions carry the debt's name ("Edit Car"): `name` ending in a space matches the
// first control whose name starts with it.
const named = (element, name) =>
  name.endsWith(' ') ? nameOf(element).startsWith(name) : nameOf(element) === name;
const control = (name, scope) => [...(scope ?? document).querySelectorAll('button, .v-icon')]
  .find((element) => visible(element) && named(element, name));
const dialog = () => document.querySelector('.v-overlay--active');
const field = (label) => [...document.querySelectorAll('.v-input')]
  .find((input) => visible(input) && input.querySelector('label')?.textContent.trim() === label)
  ?.querySelector('input, textarea, [contenteditable]');
const settle = () => sleep(400);
async function press(name, inDialog = false) {
  (await until(() => control(name, inDialog ? dialog() : document), name)).click();
  await settle();
}
// An editable element (the notes editor) takes text as typing does: select all, insert.
async function type(label, text) {
  const input = await until(() => field(label), label);
  if (input.isContentEditable) {
    input.focus();
    document.execCommand('selectAll');
    document.execCommand('insertText', false, text);
  } else {
    input.value = text;
    input.dispatchEvent(new Event('input', {bubbles: true}));
  }
  await settle();
}
async function toggle(label) {
  (await until(() => field(label), label)).click();
  await settle();
}

const done = [];
await until(() => document.querySelector('tr.v-data-table-group-header-row'), 'a group row');
document.querySelector('tr.v-data-table-group-header-row button').click();
await settle();
await press('Edit ');
await press('Cancel', true);
done.push('edit dialog');
await press('Delete ');
await press('Cancel', true);
done.push('delete dialog');
await press('Add debt');
await type('Debt Name', 'Gym');
await type('Total Amount', '90');
await type('Due Day', '5');
await press('Save', true);
done.push('add dialog');
await type('Search', 'Car');
await type('Search', '');
await toggle('Group by Type');
await toggle('Group by Type');
done.push('table');
await press('light theme');
await press('dark theme');
done.push('themes');
await toggle('Use Actual Monthly Payments');
done.push('totals');
await type('My Notes', 'kept offline');
await press('Save');
await press('Helpful Notes');
done.push('notes');
await press('Export Debts');
done.push('export');
await press('Export calendar');
await until(() => document.querySelector('.calendar-note'), 'the calendar saved');
done.push('calendar');
await press('Record payment for ');
await press('Save', true);
await until(() => document.querySelector('.this-month-paid'), 'the payment recorded');
done.push('payment');
await sleep(1500);
const fonts = document.documentElement.classList;
await until(() => fonts.contains('wf-active') || fonts.contains('wf-inactive'), 'the web fonts');
const roboto = fonts.contains('wf-active') &&
  [...document.fonts].some((face) => face.family.includes('Roboto') && face.status === 'loaded');

// Other origins, each asked for twice: every one must be refused.
for (let i = 0; i < 2; i++) {
  fetch('https://example.com/probe').catch(() => {});
  new Image().src = 'http://example.org/pixel.png';
  try { new WebSocket('wss://example.net/socket'); } catch (error) {}
}
await sleep(1500);
return JSON.stringify({done, roboto, notes: await window.backend.notes.Note.ReadNotes(),
                       debts: (await window.backend.debt.Debt.RetrieveDebts()).map((d) => d.name)});
)JS";

// Each export waits for its download to end (the driver counts them in window.downloadsEnded).
constexpr const char* kExportScript = R"JS(
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// The markup drawn before the app mounts has buttons that do nothing yet.
while (!document.querySelector('[data-v-app]')) await sleep(50);
await sleep(500);
const exportButton = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Export Debts');
const line = document.querySelector('.export-saved');
const lines = [];
for (let round = 1; round <= 2; round++) {
  exportButton.click();
  while ((window.downloadsEnded ?? 0) < round) await sleep(50);
  await sleep(500);  // the report follows the download's end
  lines.push(line.textContent.trim());
}
return JSON.stringify({lines, role: line.getAttribute('role')});
)JS";

// The window closes once the script has answered and every download it started has ended,
// so that a slow machine never cuts a download short. The downloads the script makes are
// counted in, so the window also waits for them to start.
struct Closing {
  bool scriptDone = false;
  int downloads = 0;  // started and not yet finished
  // Only ever grows. It is needed beside downloads, which is 0 both before the first download
  // starts and after the last one ends.
  int finished = 0;
  // Stays 0 unless RunPageScript sets it; at 0 only downloads that have already started hold the
  // window open.
  int expected = 0;
} closing;

// Called both when the script ends and when a download ends, since either can come last. With one
// download expected and the script done first, the counts are 1 running and 0 finished, so nothing
// happens; when the download ends they become 0 and 1, and the window closes.
void CloseWhenIdle(WebKitWebView* view) {
  if (closing.scriptDone && closing.downloads == 0 && closing.finished >= closing.expected) {
    gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
  }
}

void FollowDownloads(WebKitWebView* view) {
  g_signal_connect(webkit_web_view_get_context(view), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, WebKitWebView* view) {
                     ++closing.downloads;
                     webkit_web_view_evaluate_javascript(view, "window.downloadStarted = true", -1,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr);
                     g_signal_connect(download, "finished",
                                      G_CALLBACK(+[](WebKitDownload*, WebKitWebView* view) {
                                        --closing.downloads;
                                        ++closing.finished;
                                        const std::string script =
                                            "window.downloadsEnded = " + std::to_string(closing.finished);
                                        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr,
                                                                            nullptr, nullptr, nullptr, nullptr);
                                        CloseWhenIdle(view);
                                      }),
                                      view);
                   }),
                   view);
}

// Runs on the main loop once the script's promise has settled. A null value means that the script
// threw or could not be run, and error is then set. The value, the text made from it and the error
// are each owned here and released on their own branch.
void OnScriptDone(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    gchar* text = jsc_value_to_string(value);
    // The script has already made its result into JSON text, so it is printed as it stands, on one
    // line.
    std::printf("%s\n", text);
    g_free(text);
    g_object_unref(value);
  } else {
    std::printf("{\"scriptError\": \"%s\"}\n", error->message);
    g_error_free(error);
  }
  // Standard output is buffered when it goes to a pipe or a file, so the line is pushed out before
  // the window starts to close.
  std::fflush(stdout);
  // Set after success and failure alike; from here on only the download counts decide when the
  // window closes.
  closing.scriptDone = true;
  CloseWhenIdle(WEBKIT_WEB_VIEW(view));
}

// Returns at once, and the answer comes later through OnScriptDone. The length -1 means that the
// script ends at its null character. No world is named, so the script runs in the page's own one
// and can see window.backend as the page does.
void RunScript(WebKitWebView* view, const char* script) {
  webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, nullptr, nullptr,
                                                 nullptr, OnScriptDone, nullptr);
}

void RunPageScript(WebKitWebView* view) {
  closing.expected = 1;  // debts.csv
  RunScript(view, kPageScript);
}
void UseEveryPanel(WebKitWebView* view) { RunScript(view, kEveryPanelScript); }
void ExportThroughTheDialog(WebKitWebView* view) {
  closing.expected = 2;
  RunScript(view, kExportScript);
}

}  // namespace

void ReportLoaded(WebKitWebView*) { std::puts("loaded"); }

// Ends the web process as soon as the page starts to arrive, before the window can show.
void EndWebProcessEarly(WebKitWebView* view) {
  // The signal comes several times during one load, so the handler picks out the commit, when the
  // first data of the page has arrived. It is connected from the created hook to be in place
  // before that moment.
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_COMMITTED) webkit_web_view_terminate_web_process(view);
                   }),
                   nullptr);
}

// Saves each download in the home folder under the name the page gave it.
class HomeFolderAnswers : public shell::gtk::SaveDialog {
 public:
  void Ask(const std::string&, const std::string&, const std::string& name, Answer answer) override {
    answer(std::string(g_get_home_dir()) + "/" + name);
  }
};

int main(int argc, char** argv) {
  HomeFolderAnswers answers;
  shell::gtk::RunHooks hooks;
  hooks.saveDialog = &answers;
  hooks.created = FollowDownloads;
  hooks.loaded = RunPageScript;
  if (argc > 1 && std::string_view(argv[1]) == "end-web-process-early") {
    hooks.created = EndWebProcessEarly;
    hooks.loaded = ReportLoaded;
  }
  if (argc > 1 && std::string_view(argv[1]) == "use-every-panel") hooks.loaded = UseEveryPanel;
  if (argc > 1 && std::string_view(argv[1]) == "export-through-the-dialog") {
    hooks.loaded = ExportThroughTheDialog;
    hooks.saveDialog = nullptr;  // the desktop's own
  }
  app::BoundObjects objects;
  const base::Status status =
      shell::gtk::Run(app::kMainWindowSettings, [&objects] { return objects.Bindings(); }, hooks);
  if (!status) std::fprintf(stderr, "Error: %s\n", status.message().c_str());
  return status ? 0 : 1;
}
