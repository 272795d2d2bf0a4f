/* A program outside the tree, built against an installed library (through
 * pkg-config or find_package) and linked to it in the ordinary way: it
 * computes the word list of the one text named on its command line and
 * prints the number of rows and the most frequent word with its frequency,
 * so the caller sees that the installed libraries load and work together. */
#include <stdio.h>
#include <string.h>

#include "cv7_api.h"

/* The name as UTF-16; only ASCII names are taken (the test's are). */
static int Widen(const char *name, char16_t *out, size_t size) {
  size_t i = 0;
  for (; name[i]; ++i) {
    if ((unsigned char)name[i] >= 0x80 || i + 1 >= size) return 0;
    out[i] = (char16_t)name[i];
  }
  out[i] = 0;
  return 1;
}

int main(int argc, char **argv) {
  char16_t name[1024];
  if (argc != 2 || !Widen(argv[1], name, sizeof name / sizeof name[0])) {
    fprintf(stderr, "usage: wordlist_program ASCII-TEXT-FILE\n");
    return 2;
  }
  ReadSettingsAndSetupWindowMessaging(0, NULL, NULL);
  SetCurrentTool(0);
  if (AddAFileToProcess(name) != CV7_API_TRUE || ComputeWordList(0, 0, NULL) != CV7_API_TRUE) {
    fprintf(stderr, "the word list of %s could not be computed\n", argv[1]);
    return 1;
  }
  TAPIWordlistEntryRec rec;
  GetWordListDetails(&rec, 0, 1);
  char word[200];
  size_t i = 0;
  for (; rec.word[i] && i + 1 < sizeof word; ++i) word[i] = rec.word[i] < 0x80 ? (char)rec.word[i] : '?';
  word[i] = 0;
  printf("rows %d, first %s %d\n", (int)GetWordlistCount(), word, (int)rec.frequency);
  const int freed = FreeUpWordlist() == CV7_API_TRUE && FreeFilesToProcess() == CV7_API_TRUE;
  return freed ? 0 : 1;
}
