// Loaded into the game with LD_PRELOAD by startup.sh: at the first swapped
// frame it writes the milliseconds since the launcher's exec (DH_PROBE_T0, a
// CLOCK_MONOTONIC time in nanoseconds) and the resident memory so far; at
// exit, the peak resident memory of the whole run. The game itself is the
// one players run, unchanged. Times: the wall clock (which a busy machine
// stretches) and the process's own CPU time up to that frame.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

static char g_out[4096];
static double g_t0 = -1;

// Read once and taken out of the environment, so that nothing the game starts
// carries the probe.
__attribute__((constructor)) static void Init(void) {
  const char* out = getenv("DH_PROBE_OUT");
  const char* t0 = getenv("DH_PROBE_T0");
  if (out) snprintf(g_out, sizeof g_out, "%s", out);
  if (t0) g_t0 = strtod(t0, NULL);
  unsetenv("LD_PRELOAD");
  unsetenv("DH_PROBE_OUT");
  unsetenv("DH_PROBE_T0");
}

static FILE* Out(void) { return g_out[0] ? fopen(g_out, "a") : NULL; }

static double CpuMs(void) {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

static long StatusKb(const char* key) {
  FILE* f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  size_t n = strlen(key);
  while (fgets(line, sizeof line, f))
    if (strncmp(line, key, n) == 0) {
      kb = strtol(line + n, NULL, 10);
      break;
    }
  fclose(f);
  return kb;
}

static int g_frames = 0;

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = NULL;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (g_frames++ != 0) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  double ms = g_t0 < 0 ? -1 : ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - g_t0) / 1e6;
  FILE* f = Out();
  if (!f) return;
  fprintf(f, "first_frame_ms=%.1f cpu_ms=%.1f rss_at_first_frame_mib=%.1f\n", ms, CpuMs(), StatusKb("VmRSS:") / 1024.0);
  fclose(f);
}

__attribute__((destructor)) static void AtExit(void) {
  FILE* f = g_frames ? Out() : NULL;
  if (!f) return;
  fprintf(f, "frames=%d peak_rss_mib=%.1f\n", g_frames, StatusKb("VmHWM:") / 1024.0);
  fclose(f);
}
