// The floor of this stack: the least a GTK 3 + WebKitGTK program does to show a page from a
// custom scheme, with the web view settings of the program (no GPU compositing, the same
// switches off), so that the start-up benchmark compares like with like.
//
//   startup_floor          a one-line page
//   startup_floor FOLDER   the files of FOLDER (index.html at its top), read from disk, to
//                          tell the cost of a page from the cost of the shell around it
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kPage = "<!doctype html><p>Hello from the floor.</p>";

const char* ContentType(const std::string& path) {
  for (const auto& [suffix, type] : {std::pair{".html", "text/html"}, {".js", "text/javascript"},
                                     {".css", "text/css"}, {".woff2", "font/woff2"}}) {
    if (path.ends_with(suffix)) return type;
  }
  return "application/octet-stream";
}

void ServeFolder(WebKitURISchemeRequest* request, const char* folder) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/") path = "/index.html";
  gchar* bytes = nullptr;
  gsize size = 0;
  if (!g_file_get_contents((folder + path).c_str(), &bytes, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, size, g_free);
  webkit_uri_scheme_request_finish(request, stream, size, ContentType(path));
  g_object_unref(stream);
}

void ServePage(WebKitURISchemeRequest* request, gpointer folder) {
  if (folder) return ServeFolder(request, static_cast<const char*>(folder));
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, std::strlen(kPage), nullptr);
  webkit_uri_scheme_request_finish(request, stream, std::strlen(kPage), "text/html");
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", ServePage, argc > 1 ? argv[1] : nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1050, 550);
  GtkWidget* view = webkit_web_view_new();
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  g_object_set(settings, "enable-developer-extras", FALSE,
               "enable-back-forward-navigation-gestures", FALSE,
               "javascript-can-open-windows-automatically", FALSE, nullptr);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://page/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
