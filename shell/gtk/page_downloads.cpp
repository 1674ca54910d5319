/*
 * Follows a download from a web view from its start to its end: a save dialog picks the place,
 * WebKit writes into a private folder beside it, and a rename puts the finished file there.
 * NativeSaveDialog keeps its open choosers in a list and hands each response to the stored answer.
 * PageDownloads keeps a shared record per running download in `running_`, whose raw address is the
 * data of its signal handlers. Control goes from OnStarted through OnDecideDestination to OnFailed
 * or OnFinished, and both end in Ended, which drops the record and reports. Everything runs as
 * GLib signal callbacks, so objects may go away between two steps.
 */
#include "shell/gtk/page_downloads.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <utility>

#include "base/tagged_log.hpp"
#include "shell/gtk/page_origin.hpp"

namespace shell::gtk {

NativeSaveDialog::~NativeSaveDialog() {
  // Handlers go first, so that destroying a chooser cannot call back into this half-destroyed
  // object. The stored answers are dropped uncalled.
  for (const auto& open : open_) {
    g_signal_handlers_disconnect_by_data(open->chooser, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(open->chooser));
    g_object_unref(open->chooser);
  }
}

void NativeSaveDialog::Ask(const std::string& title, const std::string& folder,
                           const std::string& name, Answer answer) {
  // The reference returned here is ours; the destructor or the idle callback in OnResponse gives
  // it back.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  gtk_file_chooser_set_local_only(files, TRUE);
  gtk_file_chooser_set_current_folder(files, folder.c_str());
  gtk_file_chooser_set_current_name(files, name.c_str());
  // Listed before the dialog is shown, because OnResponse ignores a chooser it cannot find in
  // `open_`.
  open_.push_back(std::make_unique<Open>(Open{chooser, std::move(answer)}));
  g_signal_connect(chooser, "response", G_CALLBACK(OnResponse), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void NativeSaveDialog::OnResponse(GtkNativeDialog* chooser, gint response, NativeSaveDialog* self) {
  const auto open = std::find_if(self->open_.begin(), self->open_.end(),
                                 [chooser](const auto& o) { return GTK_NATIVE_DIALOG(o->chooser) == chooser; });
  if (open == self->open_.end()) return;
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The name is an allocated copy, or null when the choice has no local path; null leaves `path`
    // empty, which the answer takes as a cancel.
    if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      path = chosen;
      g_free(chosen);
    }
  }
  // Moved out because the erase below destroys the Open that holds it.
  Answer answer = std::move((*open)->answer);
  g_signal_handlers_disconnect_by_data(chooser, self);
  // Let go of once its response has been handled, not from inside it.
  g_idle_add(+[](gpointer dialog) {
    g_object_unref(dialog);
    return G_SOURCE_REMOVE;
  }, chooser);
  self->open_.erase(open);
  // Last, once `open_` is consistent again: the answer is outside code that may ask again, and
  // nothing of `self` is used after it.
  answer(std::move(path));
}

std::string DownloadsFolder() {
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // The configured folder may be unset (null) or no longer exist, so both are checked.
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

namespace {

// The suggested name as a file name of its own: never a path, never empty.
std::string FileNameOf(const char* suggested) {
  // "../x/debts.csv" becomes "debts.csv". Null and "" are replaced beforehand, since GLib's base
  // name of "" is ".".
  gchar* base = g_path_get_basename(suggested && *suggested ? suggested : "download");
  std::string name = base;
  g_free(base);
  if (name == "." || name == ".." || name == "/") name = "download";
  return name;
}

}  // namespace

// Lives from OnStarted to Ended. An empty `temporary` means nothing has been put on disk yet, and
// a non-empty `refusal` turns a cancellation into a failure in OnFailed.
struct PageDownloads::Tracked {
  PageDownloads* owner = nullptr;  // nullptr once the window's downloads are gone
  WebKitDownload* download = nullptr;
  std::string address;
  std::string path;       // where the user chose to save it
  std::string temporary;  // what WebKit writes, beside it, until it is complete
  std::string refusal;    // why it was cancelled, when not by the user
};

namespace {

// Where WebKit writes a download until it is complete: a file of the chosen name in a new
// hidden folder of the user's alone beside `path` (WebKit makes the file with the usual
// permissions, so the folder is what keeps it private); empty with `error` set when no folder
// can be made there.
std::string TemporaryBeside(const std::string& path, std::string& error) {
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* name = g_path_get_basename(path.c_str());
  // For "/home/u/debts.csv" the pattern is "/home/u/.debts.csv.XXXXXX". Staying in the same parent
  // folder lets OnFinished use a plain rename, which cannot cross file systems.
  gchar* pattern = g_strdup_printf("%s/.%s.XXXXXX", folder, name);
  std::string made;
  // Replaces the X's in `pattern` in place, so afterwards it holds the real folder name.
  if (g_mkdtemp_full(pattern, 0700)) {
    made = std::string(pattern) + "/" + name;
  } else {
    error = g_strerror(errno);
  }
  g_free(pattern);
  g_free(name);
  g_free(folder);
  return made;
}

// Serves both ends: after a failure it deletes the partial file, after a successful rename the
// unlink finds nothing and the rmdir takes the emptied folder. The rmdir leaves a folder that
// still holds something.
void RemoveTemporary(const std::string& temporary) {
  if (temporary.empty()) return;
  unlink(temporary.c_str());
  gchar* folder = g_path_get_dirname(temporary.c_str());
  rmdir(folder);
  g_free(folder);
}

}  // namespace

PageDownloads::PageDownloads(WebKitWebView* view, SaveDialog& dialog, Report report)
    : view_(view), context_(webkit_web_view_get_context(view)), dialog_(dialog),
      report_(std::move(report)) {
  g_signal_connect(context_, "download-started", G_CALLBACK(OnStarted), this);
}

PageDownloads::~PageDownloads() {
  g_signal_handlers_disconnect_by_data(context_, this);
  for (const auto& tracked : running_) {
    tracked->owner = nullptr;
    // Disconnected before the cancel, so OnFailed does not run for it and nothing is reported.
    g_signal_handlers_disconnect_by_data(tracked->download, tracked.get());
    webkit_download_cancel(tracked->download);
    RemoveTemporary(tracked->temporary);
    g_object_unref(tracked->download);
  }
}

void PageDownloads::OnStarted(WebKitWebContext*, WebKitDownload* download, PageDownloads* self) {
  // The signal belongs to the context, which several views can share.
  if (webkit_download_get_web_view(download) != self->view_) return;
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!uri || !IsPageOrigin(uri)) {
    base::tagged_log::Error(std::string("refused a download from outside the page origin: ") +
                            (uri ? uri : ""));
    webkit_download_cancel(download);
    return;
  }
  auto tracked = std::make_shared<Tracked>();
  tracked->owner = self;
  // Our own reference keeps the download valid until Ended or the destructor releases it.
  tracked->download = WEBKIT_DOWNLOAD(g_object_ref(download));
  tracked->address = uri;
  self->running_.push_back(tracked);
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), tracked.get());
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), tracked.get());
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), tracked.get());
}

// Answered later: WebKit holds the download until its destination is set or it is cancelled.
gboolean PageDownloads::OnDecideDestination(WebKitDownload*, gchar* suggested, Tracked* tracked) {
  const std::string name = FileNameOf(suggested);
  std::weak_ptr<Tracked> weak;
  // Finds the shared pointer behind the raw signal data. The answer holds it weakly, so a dialog
  // answered after the download has ended does nothing.
  for (const auto& running : tracked->owner->running_) {
    if (running.get() == tracked) weak = running;
  }
  tracked->owner->dialog_.Ask("Save " + name, DownloadsFolder(), name,
                              [weak](std::optional<std::string> path) {
                                const std::shared_ptr<Tracked> tracked = weak.lock();
                                if (!tracked || !tracked->owner) return;
                                if (!path) {
                                  webkit_download_cancel(tracked->download);
                                  return;
                                }
                                tracked->path = *path;
                                std::string error;
                                tracked->temporary = TemporaryBeside(*path, error);
                                if (tracked->temporary.empty()) {
                                  // Set before the cancel, so that OnFailed reports this reason
                                  // and not a cancellation by the user.
                                  tracked->refusal = error;
                                  webkit_download_cancel(tracked->download);
                                  return;
                                }
                                webkit_download_set_allow_overwrite(tracked->download, TRUE);
                                webkit_download_set_destination(tracked->download,
                                                                tracked->temporary.c_str());
                              });
  return TRUE;
}

// What was written so far goes; "finished" follows, after the handlers are gone.
void PageDownloads::OnFailed(WebKitDownload*, GError* error, Tracked* tracked) {
  RemoveTemporary(tracked->temporary);
  desktop::SaveReport report;
  report.address = tracked->address;
  // Our own cancel can carry the same error code as the user's, so `refusal` is what tells them
  // apart.
  if (tracked->refusal.empty() &&
      g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    report.outcome = desktop::SaveReport::Outcome::kCancelled;
  } else {
    report.outcome = desktop::SaveReport::Outcome::kFailed;
    report.reason = !tracked->refusal.empty()           ? tracked->refusal
                    : error && error->message && *error->message ? error->message
                                                        : "the download failed";
    base::tagged_log::Error("a download failed (" + report.reason + "): " + tracked->path);
  }
  tracked->owner->Ended(tracked, report);
}

void PageDownloads::OnFinished(WebKitDownload*, Tracked* tracked) {
  desktop::SaveReport report;
  report.address = tracked->address;
  report.outcome = desktop::SaveReport::Outcome::kSaved;
  // Complete: it takes the chosen name (and the place of the file the user agreed to replace).
  chmod(tracked->temporary.c_str(), 0600);
  // The mode is narrowed before this rename, so the file never stands under its chosen name with
  // wider permissions. The rename replaces an existing file in one step.
  const bool moved = rename(tracked->temporary.c_str(), tracked->path.c_str()) == 0;
  // Saved at once, because the cleanup below makes system calls that can overwrite errno.
  const int error = errno;
  RemoveTemporary(tracked->temporary);
  if (!moved) {
    report.outcome = desktop::SaveReport::Outcome::kFailed;
    report.reason = g_strerror(error);
    base::tagged_log::Error("a download failed (" + report.reason + "): " + tracked->path);
    tracked->owner->Ended(tracked, report);
    return;
  }
  gchar* file = g_path_get_basename(tracked->path.c_str());
  gchar* folder = g_path_get_dirname(tracked->path.c_str());
  report.file = file;
  report.folder = desktop::FolderForReading(folder, g_get_home_dir());
  g_free(file);
  g_free(folder);
  tracked->owner->Ended(tracked, report);
}

void PageDownloads::Ended(Tracked* tracked, const desktop::SaveReport& report) {
  const auto at = std::find_if(running_.begin(), running_.end(),
                               [tracked](const auto& running) { return running.get() == tracked; });
  if (at == running_.end()) return;
  // Keeps the record alive past the erase; without it `tracked` would dangle in the lines below.
  const std::shared_ptr<Tracked> ended = *at;
  running_.erase(at);
  ended->owner = nullptr;
  // Also keeps OnFinished from running for a download that OnFailed has already ended.
  g_signal_handlers_disconnect_by_data(ended->download, ended.get());
  g_object_unref(ended->download);
  // Called last, with the download already off the list, so the callback sees finished state and
  // no member is used after it.
  report_(report);
}

}  // namespace shell::gtk
