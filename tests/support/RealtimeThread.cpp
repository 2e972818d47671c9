#include "RealtimeThread.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>

// ThreadSanitizer: see SystemCallsCounted.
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

// Linked where UndefinedBehaviorSanitizer is: its vptr check probes memory with pipe() and
// write() on a type-cache miss, inside the body too.
extern "C" __attribute__((weak)) void __ubsan_handle_dynamic_type_cache_miss();

namespace
{
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
// Read by the SIGSYS handler: constant-initialised thread-locals of the executable, so the
// handler touches no lazily made storage.
thread_local bool tTrapCounting = false;
thread_local long tTrapped = 0;
thread_local long tFirstNumber = -1;
thread_local const void* tFirstCaller = nullptr;
} // namespace

// The one system call instruction the filter lets through (it checks the address after it):
// calls trapped outside the counting window, the thread's own exit and a sanitizer's
// teardown, are made here for real.
extern "C" long brackle_passed_syscall(long number, long a0, long a1, long a2, long a3, long a4,
                                       long a5);
extern "C" const char brackle_passed_syscall_return[];
asm(R"(
  .text
  .globl brackle_passed_syscall
  .hidden brackle_passed_syscall
  .type brackle_passed_syscall, @function
brackle_passed_syscall:
  mov %rdi, %rax
  mov %rsi, %rdi
  mov %rdx, %rsi
  mov %rcx, %rdx
  mov %r8, %r10
  mov %r9, %r8
  mov 8(%rsp), %r9
  syscall
  .globl brackle_passed_syscall_return
  .hidden brackle_passed_syscall_return
brackle_passed_syscall_return:
  ret
  .size brackle_passed_syscall, .-brackle_passed_syscall
)");

namespace
{
void OnTrappedCall(int, siginfo_t* info, void* context)
{
  greg_t* r = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  if (!tTrapCounting)
  {
    r[REG_RAX] = brackle_passed_syscall(info->si_syscall, r[REG_RDI], r[REG_RSI], r[REG_RDX],
                                        r[REG_R10], r[REG_R8], r[REG_R9]);
    return;
  }
  // Counted calls do not happen: they fail, and the thread goes on.
  r[REG_RAX] = -ENOSYS;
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
  const auto passed = reinterpret_cast<std::uintptr_t>(brackle_passed_syscall_return);
  constexpr auto kIpLow = offsetof(seccomp_data, instruction_pointer);
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 8),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 7, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 6, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 5, 0),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kIpLow),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(passed), 0, 2),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kIpLow + 4),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(passed >> 32), 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
  // Without TSYNC the filter holds for this thread only.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}
#endif

struct Run
{
  void (*body)(void*);
  void* context;
  RealtimeCounts counts;
  bool trapping = false;
};

// A plain thread function: nothing of the thread's own (no std::thread state, whose
// destruction a sanitizer may check with system calls) runs after the body.
void* RunTrapped(void* argument)
{
  Run& run = *static_cast<Run*>(argument);
  // The thread's malloc arena is made here, not by the first allocation under test
  // (volatile: the compiler may drop a malloc it sees freed).
  void* volatile warm = std::malloc(1);
  std::free(warm);
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
  static const bool handlerInstalled = InstallHandler();
  run.trapping = SystemCallsCounted() && handlerInstalled && TrapSystemCalls();
  tTrapCounting = run.trapping;
#endif
  RealtimeProbe probe;
  run.body(run.context);
  run.counts = probe.Stop();
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
  tTrapCounting = false;
  run.counts.systemCalls = tTrapped;
  run.counts.firstSystemCall = tFirstNumber;
  run.counts.firstSystemCallCaller = tFirstCaller;
#endif
  return nullptr;
}
} // namespace

RealtimeCounts RunWithoutSystemCalls(void (*body)(void*), void* context)
{
  Run run{body, context, {}};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, RunTrapped, &run) != 0 || pthread_join(thread, nullptr) != 0)
    std::abort();
  // Zero counts from a thread that was not trapped would prove nothing.
  if (SystemCallsCounted() && !run.trapping) std::abort();
  return run.counts;
}

bool SystemCallsCounted()
{
#if defined(BRACKLE_TRAPS_SYSTEM_CALLS)
  return __ubsan_handle_dynamic_type_cache_miss == nullptr;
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
