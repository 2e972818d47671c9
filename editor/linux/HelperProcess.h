#pragma once

#include <string>
#include <sys/types.h>

// The web view helper executable, started with one end of a socket pair as its file
// descriptor 3 and the environment of HelperEnvironment. The helper dies with its parent.
// UI thread only.
class HelperProcess
{
public:
  HelperProcess() = default;
  ~HelperProcess() { Stop(0); }
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool Start(const std::string& program);
  bool IsRunning() const { return mPid > 0; }
  pid_t Pid() const { return mPid; }
  // The plug-in's end of the socket, non-blocking; -1 when not running.
  int Socket() const { return mSocket; }
  // True (and reaped) once the process has ended; never blocks.
  bool HasExited();
  // Closes the socket, gives the helper graceMs to leave on its own, then kills and reaps it.
  void Stop(int graceMs);

private:
  pid_t mPid = -1;
  int mSocket = -1;
};

// The helper beside this module's own file (the bundle's binary folder), unless a program
// path was set, as tests do.
std::string WebViewHelperPath();
void SetWebViewHelperPath(const char* path);
