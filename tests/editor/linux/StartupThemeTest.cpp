// The helper's start-up theme, in a GTK of its own under Xvfb: bare while the first page
// loads, hidden from the helper's children, and the desktop's again afterwards.
#include "StartupTheme.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <string>

namespace
{
// The window's background as the current theme paints it.
std::string WindowBackground(GtkWidget* window)
{
  GtkStyleContext* style = gtk_widget_get_style_context(window);
  GdkRGBA colour{};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_get_background_color(style, GTK_STATE_FLAG_NORMAL, &colour);
  G_GNUC_END_IGNORE_DEPRECATIONS
  char* text = gdk_rgba_to_string(&colour);
  std::string result = text;
  g_free(text);
  return result;
}

std::string ThemeName()
{
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
  std::string result = name ? name : "";
  g_free(name);
  return result;
}
} // namespace

TEST(StartupTheme, BareWhileTheFirstPageLoadsThenTheDesktops)
{
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server (run under xvfb-run)";
  // A theme the user named is theirs: nothing is changed.
  ::setenv("GTK_THEME", "HighContrast", 1);
  EXPECT_FALSE(StartupTheme::Begin());
  EXPECT_STREQ(std::getenv("GTK_THEME"), "HighContrast");
  ::unsetenv("GTK_THEME");

  ASSERT_TRUE(StartupTheme::Begin());
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  StartupTheme::Loaded();
  EXPECT_EQ(std::getenv("GTK_THEME"), nullptr) << "WebKit's processes would inherit it";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  const std::string bare = WindowBackground(window);
  EXPECT_EQ(bare, "rgba(0,0,0,0)") << "the bare theme paints nothing";

  // The page loaded: the desktop's theme (here GTK's default) a moment later, from the loop.
  StartupTheme::EndAfter(20);
  const gint64 deadline = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while (WindowBackground(window) == bare && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  const std::string desktop = WindowBackground(window);
  EXPECT_NE(desktop, bare);
  EXPECT_EQ(ThemeName(), "Adwaita");

  // Once back, it stays: nothing brings the bare theme again.
  StartupTheme::EndAfter(0);
  StartupTheme::End();
  for (int i = 0; i < 10; ++i)
    g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(WindowBackground(window), desktop);
  gtk_widget_destroy(window);
}
