#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace shell::gtk {

// The program's icon at every size of kIconSizes, as a new list of new pixbufs for
// gtk_window_set_icon_list; free with g_list_free_full(list, g_object_unref).
GList* WindowIcons();

}  // namespace shell::gtk
