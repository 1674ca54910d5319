/*
 * Supplies the runtime check with the version of the WebKitGTK library in use and with modal
 * message boxes. The download, signature and installer steps fail at once with one shared
 * explanation.
 */
#include "shell/gtk/webkit_runtime.hpp"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell::gtk {
namespace {

using base::Status;

const char* kNoInstaller = "WebKitGTK is installed with the system's packages";

int RunMessageBox(GtkMessageType type, GtkButtonsType buttons, const std::string& caption,
                  const std::string& text) {
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), caption.c_str());
  // Runs a nested main loop until the user answers, so the caller waits here while other events
  // are still handled.
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  return response;
}

}  // namespace

desktop::InstalledRuntime WebKitRuntimePlatform::InstalledVersion() {
  gchar* text = g_strdup_printf("%u.%u.%u", webkit_get_major_version(), webkit_get_minor_version(),
                                webkit_get_micro_version());
  desktop::InstalledRuntime installed{Status::Ok(), std::string(text)};
  g_free(text);
  return installed;
}

bool WebKitRuntimePlatform::AskOkCancel(const std::string& caption, const std::string& text) {
  // Closing the box without a button gives another response code and so counts as cancel.
  return RunMessageBox(GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, caption, text) ==
         GTK_RESPONSE_OK;
}

void WebKitRuntimePlatform::ShowError(const std::string& caption, const std::string& text) {
  RunMessageBox(GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, caption, text);
}

std::string WebKitRuntimePlatform::TemporaryFolder() { return g_get_tmp_dir(); }

Status WebKitRuntimePlatform::Download(const std::string&, const std::string&) {
  return Status::Failure(kNoInstaller);
}

Status WebKitRuntimePlatform::VerifySignature(const std::string&) {
  return Status::Failure(kNoInstaller);
}

desktop::InstallerRun WebKitRuntimePlatform::RunInstaller(const std::string&) {
  return {Status::Failure(kNoInstaller), 0};
}

// The result is dropped, so a file that is missing or cannot be removed goes unreported.
void WebKitRuntimePlatform::RemoveFile(const std::string& path) { g_remove(path.c_str()); }

}  // namespace shell::gtk
