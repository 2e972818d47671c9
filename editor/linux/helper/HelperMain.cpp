// brackle-webview-helper: the editors' web views, in a process of its own so the host never
// loads GTK 3 or WebKit. Started by the plug-in with its control socket as a file descriptor;
// every editor of the host process is a view of this one helper.
#include "HelperContext.h"
#include "HelperEnvironment.h"
#include "HelperViews.h"
#include "InheritedDescriptors.h"
#include "OpenTiming.h"
#include "StartupTheme.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
long ArgumentValue(int argc, char** argv, const char* name)
{
  const size_t length = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, length) == 0) return std::strtol(argv[i] + length, nullptr, 10);
  return -1;
}
} // namespace

int main(int argc, char** argv)
{
  ForgetHelperOnlyEnvironment();
  const long socketFd = ArgumentValue(argc, argv, "--socket-fd=");
  const long parentPid = ArgumentValue(argc, argv, "--parent-pid=");
  if (socketFd < 0 || parentPid <= 0) return 64;
  MarkOpenStep("helper-started");
  // Die with the plug-in's process; it may already have gone before this line ran.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != static_cast<pid_t>(parentPid)) return 0;
  const int fd = static_cast<int>(socketFd);
  CloseInheritedDescriptors(fd);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);

  // The page is drawn in software (hardware acceleration NEVER), so WebKit's DMA-BUF renderer is
  // never used; probing for it loads and starts the system's EGL driver (Mesa with LLVM here,
  // a GPU's driver on a desktop), which took three quarters of the helper's start-up.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  gdk_set_allowed_backends("x11");
  StartupTheme::Begin();
  if (!gtk_init_check(&argc, &argv)) return 69;
  StartupTheme::Loaded();
  MarkOpenStep("gtk-ready");

  HelperContext::Prepare();
  MarkOpenStep("context-ready");
  HelperViews views(fd);
  gtk_main();
  return 0;
}
