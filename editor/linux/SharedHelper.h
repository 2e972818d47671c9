#pragma once

#include "HelperProcess.h"

#include <cstdint>
#include <sys/types.h>

// The one web view helper of this process, shared by every open web view. Each view talks to
// it over a socket pair of its own, whose helper end is handed over the helper's control
// socket; the helper serves each connection as a view of its own. The first view to connect
// starts the helper, and it ends when the last view lets go (its control socket closes), so
// nothing of it runs while no editor is open. UI thread only.
class SharedHelper
{
public:
  struct Connection
  {
    int socket = -1;         // the plug-in's end, non-blocking and close-on-exec; -1: none
    uint32_t generation = 0; // which helper the connection was made to
  };

  static SharedHelper& Get();
  ~SharedHelper() { mProcess.Stop(0); }

  // A new connection for one view; starts the helper if none runs. socket is -1 when no helper
  // could be started or reached.
  Connection Connect();
  // Closes the connection; the last one of the running helper stops it, with graceMs to leave on
  // its own before it is killed.
  void Disconnect(Connection& connection, int graceMs);
  // A view found the helper dead, hung or talking nonsense: the helper the connection was made
  // to is killed, so every other view using it hears of it (its socket closes) and none waits
  // on a hung one.
  void Fail(const Connection& connection);
  // The helper the connection was made to still runs; never blocks.
  bool IsAlive(const Connection& connection);
  pid_t Pid() const { return mProcess.Pid(); }
  int ConnectionCount() const { return mConnections; }

private:
  SharedHelper() = default;
  bool Hand(int helperEnd);

  HelperProcess mProcess;
  uint32_t mGeneration = 0;
  int mConnections = 0;
};
