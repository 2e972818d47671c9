#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

// Tells a host's echoes of the UI's own control writes from real changes. Hosts such as
// Ardour send every control change back to the UI a little later, the UI's own ones too. The
// page made those values itself, so an echo tells it nothing; and the page hears of it only
// after the script has travelled through the web view's socket, when a quick run of key steps
// or a drag has moved on: the echo of an earlier step would move the page back, and the next
// step would start from there, losing one. So an echo of any write still pending (the host
// echoes in order, so older writes are then settled too) leaves the page alone; any other
// value moves it. Writes the host never echoed are forgotten after kEchoWindow, so a host
// that does not echo still moves the page to any value. UI thread only.
class HostEchoFilter
{
public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kEchoWindow = std::chrono::seconds(1);
  // Writes remembered per control; older ones are forgotten first.
  static constexpr int kDepth = 16;

  explicit HostEchoFilter(int controls) : mPending(static_cast<std::size_t>(controls)) {}

  void Wrote(int control, float value, Clock::time_point now);
  // Whether the host's value for the control should move the page: false for an echo.
  bool Accept(int control, float value, Clock::time_point now);

private:
  struct Write
  {
    float value;
    Clock::time_point at;
  };
  struct Pending
  {
    std::array<Write, kDepth> writes{}; // oldest first
    int count = 0;
    void DropFirst(int n);
  };

  std::vector<Pending> mPending;
};
