/* Key words of a study archive through the C interface, for
 * bench/zip_bomb_keywords.sh: the archive's entries may inflate to far more
 * than the process may hold. Prints the answer, the seconds taken and the
 * process's peak resident and virtual memory.
 *
 *   zip_bomb_keywords LIBRARY list TEXT LIST      word list of TEXT saved as LIST
 *   zip_bomb_keywords LIBRARY keywords STUDY LIST key words of STUDY against LIST
 *
 * Exit status: 0 the call answered (true or false), 2 bad usage, 3 the
 * library or a call could not be reached. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "cv7_api.h"

/* UTF-16 of an ASCII name. */
static char16_t *wide(const char *text) {
  const size_t n = strlen(text);
  char16_t *out = calloc(n + 1, sizeof *out);
  if (!out) exit(3);
  for (size_t i = 0; i < n; ++i) out[i] = (char16_t)(unsigned char)text[i];
  return out;
}

static void *need(void *lib, const char *name) {
  void *symbol = dlsym(lib, name);
  if (!symbol) {
    fprintf(stderr, "not exported: %s\n", name);
    exit(3);
  }
  return symbol;
}

static long status_kb(const char *key) {
  FILE *f = fopen("/proc/self/status", "r");
  char line[256];
  long kb = -1;
  const size_t n = strlen(key);
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, key, n) == 0) kb = atol(line + n);
  if (f) fclose(f);
  return kb;
}

int main(int argc, char **argv) {
  if (argc != 5) return 2;
  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 3;
  }
  void (*read_settings)(uintptr_t, TYieldProcessProc, void *) = need(lib, "ReadSettingsAndSetupWindowMessaging");
  void (*set_tool)(int32_t) = need(lib, "SetCurrentTool");
  read_settings(0, NULL, NULL);

  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int16_t answer;
  if (strcmp(argv[2], "list") == 0) {
    int16_t (*add_file)(const char16_t *) = need(lib, "AddAFileToProcess");
    int16_t (*compute_wordlist)(int32_t, int32_t, const char16_t *) = need(lib, "ComputeWordList");
    int16_t (*save_wordlist)(const char16_t *, int32_t) = need(lib, "SaveWordList");
    set_tool(0);
    answer = add_file(wide(argv[3])) == CV7_API_TRUE && compute_wordlist(0, 0, NULL) == CV7_API_TRUE &&
                     save_wordlist(wide(argv[4]), 0) == CV7_API_TRUE
                 ? CV7_API_TRUE
                 : CV7_API_FALSE;
  } else if (strcmp(argv[2], "keywords") == 0) {
    int16_t (*compute_keywords)(int32_t, int32_t, const char16_t *, const char16_t *) = need(lib, "ComputeKeyWords");
    set_tool(2);
    answer = compute_keywords(0, 0, wide(argv[3]), wide(argv[4]));
  } else {
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  printf("%s: %s in %.3f s, peak resident %ld kB, peak virtual %ld kB\n", argv[2],
         answer == CV7_API_TRUE ? "true" : "false",
         (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9, status_kb("VmHWM:"),
         status_kb("VmPeak:"));
  return 0;
}
