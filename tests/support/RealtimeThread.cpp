#include "RealtimeThread.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>

#if defined(__SANITIZE_THREAD__)
#define BRACKLE_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRACKLE_THREAD_SANITIZED 1
#endif
#endif

#if defined(__x86_64__) && !defined(BRACKLE_THREAD_SANITIZED)
#define BRACKLE_TRAPS_SYSTEM_CALLS 1
#endif

namespace
{
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
// Read by the SIGSYS handler: constant-initialised thread-locals of the executable, so the
// handler touches no lazily made storage. Calls trapped outside the window (the thread's own
// exit) fail the same way but are not counted.
thread_local bool tTrapCounting = false;
thread_local long tTrapped = 0;
thread_local long tFirstNumber = -1;
thread_local const void* tFirstCaller = nullptr;

void OnTrappedCall(int, siginfo_t* info, void* context)
{
  auto* machine = static_cast<ucontext_t*>(context);
  machine->uc_mcontext.gregs[REG_RAX] = -ENOSYS;
  if (!tTrapCounting) return;
  if (tTrapped++ == 0)
  {
    tFirstNumber = info->si_syscall;
    tFirstCaller = info->si_call_addr;
  }
}

// Installed once for the process; only threads under the filter ever raise SIGSYS.
bool InstallHandler()
{
  struct sigaction action
  {
  };
  action.sa_sigaction = OnTrappedCall;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGSYS, &action, nullptr) == 0;
}

bool TrapSystemCalls()
{
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  // Without TSYNC the filter holds for this thread only.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}
#endif
} // namespace

RealtimeCounts RunWithoutSystemCalls(void (*body)(void*), void* context)
{
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
  static const bool handlerInstalled = InstallHandler();
#endif
  RealtimeCounts counts;
  bool trapping = false;
  std::thread audio(
      [&]
      {
        // The thread's malloc arena is made here, not by the first allocation under test
        // (volatile: the compiler may drop a malloc it sees freed).
        void* volatile warm = std::malloc(1);
        std::free(warm);
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
        trapping = handlerInstalled && TrapSystemCalls();
        tTrapCounting = trapping;
#endif
        RealtimeProbe probe;
        body(context);
        counts = probe.Stop();
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
        tTrapCounting = false;
        counts.systemCalls = tTrapped;
        counts.firstSystemCall = tFirstNumber;
        counts.firstSystemCallCaller = tFirstCaller;
#endif
      });
  audio.join();
  // Zero counts from a thread that was not trapped would prove nothing.
  if (SystemCallsCounted() && !trapping) std::abort();
  return counts;
}

bool SystemCallsCounted()
{
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
  return true;
#else
  return false;
#endif
}

testing::AssertionResult NoSystemCalls(const RealtimeCounts& counts)
{
  if (counts.systemCalls == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << counts.systemCalls << " system calls, the first number " << counts.firstSystemCall
         << " from " << DescribeCaller(counts.firstSystemCallCaller);
}
