#include "StartupTheme.h"

#include <gtk/gtk.h>

namespace
{
// The bare theme's name; GTK looks a theme up among the registered resources first.
constexpr const char* kBareTheme = "BrackleBare";
bool sBare = false;
unsigned sEndSource = 0;
// However the first page fares, the desktop's theme is back after this long.
constexpr unsigned kLatestEndMs = 3000;

gboolean OnEndTimeout(gpointer)
{
  sEndSource = 0;
  StartupTheme::End();
  return G_SOURCE_REMOVE;
}
} // namespace

namespace StartupTheme
{
bool Begin()
{
  if (g_getenv("GTK_THEME")) return false;
  g_setenv("GTK_THEME", kBareTheme, TRUE);
  sBare = true;
  return true;
}

void Loaded()
{
  if (!sBare) return;
  gtk_settings_get_default();
  g_unsetenv("GTK_THEME");
  EndAfter(kLatestEndMs);
}

void EndAfter(unsigned delayMs)
{
  if (!sBare) return;
  if (sEndSource) g_source_remove(sEndSource);
  sEndSource = g_timeout_add_full(G_PRIORITY_LOW, delayMs, OnEndTimeout, nullptr, nullptr);
}

void End()
{
  if (!sBare) return;
  sBare = false;
  if (sEndSource) g_source_remove(sEndSource);
  sEndSource = 0;
  // Makes GTK read the theme's name again (the desktop's setting, or its default) and load it.
  if (GtkSettings* settings = gtk_settings_get_default())
    gtk_settings_reset_property(settings, "gtk-theme-name");
}
} // namespace StartupTheme
