/* A plain C caller that computes with a yield callback installed and then
 * returns from main without freeing anything and without dlclose: the
 * library's unload runs while the process ends. It must exit with 0.
 *
 *   exit_without_freeing LIBRARY FOLDER wordlist|keywords|concordance
 *
 * FOLDER receives two small texts and the saved lists. Exit status: 0 done,
 * 2 bad usage, 3 a call failed (the library's unload is what is tested, so
 * the calls themselves must succeed). */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cv7_api.h"

static int yields;

static void on_yield(void *data) {
  (void)data;
  ++yields;
}

/* UTF-16 of an ASCII text, in one of a few buffers that live to the end. */
static char16_t *wide(const char *text) {
  static char16_t buffers[8][4096];
  static int next;
  const size_t n = strlen(text);
  if (n >= 4096 || next == 8) exit(3);
  char16_t *out = buffers[next++];
  for (size_t i = 0; i <= n; ++i) out[i] = (char16_t)(unsigned char)text[i];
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

static void write_text(const char *path, const char *text, int times) {
  FILE *f = fopen(path, "wb");
  if (!f) exit(3);
  for (int i = 0; i < times; ++i) fputs(text, f);
  fclose(f);
}

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    exit(3);
  }
}

int main(int argc, char **argv) {
  if (argc != 4 || (strcmp(argv[3], "wordlist") != 0 && strcmp(argv[3], "keywords") != 0 &&
                    strcmp(argv[3], "concordance") != 0))
    return 2;
  void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 3;
  }
  void (*read_settings)(uintptr_t, TYieldProcessProc, void *) = need(lib, "ReadSettingsAndSetupWindowMessaging");
  void (*set_tool)(int32_t) = need(lib, "SetCurrentTool");
  int16_t (*add_file)(const char16_t *) = need(lib, "AddAFileToProcess");
  int16_t (*free_files)(void) = need(lib, "FreeFilesToProcess");
  int16_t (*compute_wordlist)(int32_t, int32_t, const char16_t *) = need(lib, "ComputeWordList");
  int16_t (*save_wordlist)(const char16_t *, int32_t) = need(lib, "SaveWordList");
  int16_t (*compute_keywords)(int32_t, int32_t, const char16_t *, const char16_t *) = need(lib, "ComputeKeyWords");

  char study_text[4096], reference_text[4096], study_list[4096], reference_list[4096];
  snprintf(study_text, sizeof study_text, "%s/study.txt", argv[2]);
  snprintf(reference_text, sizeof reference_text, "%s/reference.txt", argv[2]);
  snprintf(study_list, sizeof study_list, "%s/study.lst", argv[2]);
  snprintf(reference_list, sizeof reference_list, "%s/reference.lst", argv[2]);
  write_text(study_text, "whale whale the sea whale ", 60);
  write_text(reference_text, "the dog the sea the cat ", 400);

  read_settings(0, on_yield, NULL);
  set_tool(0);
  check(add_file(wide(study_text)) == CV7_API_TRUE, "add the study text");
  check(compute_wordlist(0, 0, NULL) == CV7_API_TRUE, "word list");
  if (strcmp(argv[3], "keywords") == 0) {
    check(save_wordlist(wide(study_list), 0) == CV7_API_TRUE, "save the study list");
    check(free_files() == CV7_API_TRUE, "free the study text");
    check(add_file(wide(reference_text)) == CV7_API_TRUE, "add the reference text");
    check(compute_wordlist(0, 0, NULL) == CV7_API_TRUE, "reference word list");
    check(save_wordlist(wide(reference_list), 0) == CV7_API_TRUE, "save the reference list");
    check(compute_keywords(0, 0, wide(study_list), wide(reference_list)) == CV7_API_TRUE, "key words");
  }
  if (strcmp(argv[3], "concordance") == 0) {
    int16_t (*setup_words)(int32_t) = need(lib, "SetupSearchWords");
    int16_t (*add_word)(const char16_t *, int32_t) = need(lib, "AddASearchWord");
    int16_t (*compute_concordance)(int32_t, int32_t) = need(lib, "ComputeConcordance");
    int32_t (*concordance_count)(void) = need(lib, "GetConcordanceCount");
    void (*concordance_line)(TAPIConcordEntryRec *, int32_t) = need(lib, "ConcordanceLine");
    static TAPIConcordEntryRec line;
    set_tool(1);
    check(add_file(wide(study_text)) == CV7_API_TRUE, "add the text");
    check(setup_words(0) == CV7_API_TRUE && add_word(wide("whale"), 0) == CV7_API_TRUE, "search word");
    check(compute_concordance(0, 0) == CV7_API_TRUE, "concordance");
    check(concordance_count() == 180, "180 lines");
    concordance_line(&line, 179);
    check(line.hit_characters == 5 && line.conc_line[line.midpoint] == u'w', "the last line");
  }
  check(yields > 0, "the yield callback ran");
  return 0; /* nothing freed, the library still loaded */
}
