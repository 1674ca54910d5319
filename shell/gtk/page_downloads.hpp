#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "shell/desktop/save_report.hpp"

namespace shell::gtk {

// Where the user wants a download saved.
class SaveDialog {
 public:
  using Answer = std::function<void(std::optional<std::string> path)>;

  virtual ~SaveDialog() = default;
  // Asks where to save a file, opening in `folder` with `name` filled in, and hands the chosen
  // path to `answer` (at once or later, on the main loop), or nothing when the user cancels.
  // A chosen file that exists is one the user agreed to replace. `answer` is never called
  // once the dialog is destroyed.
  virtual void Ask(const std::string& title, const std::string& folder, const std::string& name,
                   Answer answer) = 0;
};

// The desktop's own save dialog (GtkFileChooserNative, through the desktop portal where
// there is one), modal over `parent`, asking before it replaces an existing file.
class NativeSaveDialog : public SaveDialog {
 public:
  explicit NativeSaveDialog(GtkWindow* parent) : parent_(parent) {}
  ~NativeSaveDialog() override;
  NativeSaveDialog(const NativeSaveDialog&) = delete;
  NativeSaveDialog& operator=(const NativeSaveDialog&) = delete;

  void Ask(const std::string& title, const std::string& folder, const std::string& name,
           Answer answer) override;

 private:
  struct Open {
    GtkFileChooserNative* chooser = nullptr;
    Answer answer;
  };
  static void OnResponse(GtkNativeDialog* chooser, gint response, NativeSaveDialog* self);

  GtkWindow* parent_;
  std::list<std::unique_ptr<Open>> open_;
};

// The folder a save dialog opens in: the user's downloads folder (the XDG user directory)
// where it exists, else the home folder.
std::string DownloadsFolder();

// Takes every download the page of one web view starts: asks `dialog` where it goes
// ("Save debts.csv", in DownloadsFolder(), the suggested name filled in), has WebKit write it
// into a hidden folder of the user's alone beside the chosen file and moves it to the chosen
// name once complete (a download cut short leaves nothing; a file replaced is replaced whole),
// makes the saved file the user's alone, and hands what became of it to `report`: saved
// (where), failed (why) or cancelled. Cancel writes nothing. Downloads
// that do not come from the page origin are cancelled and logged. Downloads still running
// when this is destroyed are cancelled, unreported.
class PageDownloads {
 public:
  using Report = std::function<void(const desktop::SaveReport&)>;

  PageDownloads(WebKitWebView* view, SaveDialog& dialog, Report report);
  ~PageDownloads();
  PageDownloads(const PageDownloads&) = delete;
  PageDownloads& operator=(const PageDownloads&) = delete;

 private:
  struct Tracked;
  static void OnStarted(WebKitWebContext* context, WebKitDownload* download, PageDownloads* self);
  static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, Tracked* tracked);
  static void OnFailed(WebKitDownload* download, GError* error, Tracked* tracked);
  static void OnFinished(WebKitDownload* download, Tracked* tracked);

  void Ended(Tracked* tracked, const desktop::SaveReport& report);

  WebKitWebView* view_;
  WebKitWebContext* context_;
  SaveDialog& dialog_;
  Report report_;
  std::list<std::shared_ptr<Tracked>> running_;
};

}  // namespace shell::gtk
