// The baseline of the start-up benchmark: the least a WebKitGTK program does to show the page,
// a window of the same title and size with one web view. Like the program, it serves the page
// through a custom URI scheme from an ephemeral web context, so neither side does work the
// other skips (a network process, a store of website data).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

const char* mime_type(const std::string& path) {
    if (path.ends_with(".css")) {
        return "text/css";
    }
    if (path.ends_with(".js")) {
        return "text/javascript";
    }
    return "text/html";
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    const std::string file = std::string(QUORVANE_PAGE_DIR) + (path == "/" ? "/index.html" : path);
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (path.find("..") != std::string::npos ||
        !g_file_get_contents(file.c_str(), &contents, &length, &error)) {
        if (error == nullptr) {
            error = g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_NOENT, "no such page file");
        }
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream =
        g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), mime_type(path));
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "benchpage", serve_page_file, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Quorvane");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "benchpage://localhost/index.html");
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
