/*
 * Checks two families of name functions on tables of texts, comparing results with literal
 * expectations. NamePart and WithoutExtension treat '/', '\' and '|' as separators, so a file
 * inside an archive has a name too. The Path functions cut at '/' alone. Failures print the input
 * through Utf16ToUtf8.
 */
#include <gtest/gtest.h>

#include "platform/file_names.h"
#include "platform/unicode.h"

namespace cv7 {
namespace {

TEST(FileNames, NamePartCutsAtSlashBackslashAndBar) {
  struct Case {
    WideView name, part, without_extension;
  };
  // The last dot of the last part starts the extension, even as its first character:
  // "/home/.profile" leaves "/home/".
  const Case cases[] = {
      {u"", u"", u""},
      {u"a.txt", u"a.txt", u"a"},
      {u"/corpus/a.b.txt", u"a.b.txt", u"/corpus/a.b"},
      {u"C:\\texts\\b.txt", u"b.txt", u"C:\\texts\\b"},
      {u"/x/corpus.zip|inner/c.txt", u"c.txt", u"/x/corpus.zip|inner/c"},
      {u"/x/corpus.zip|notes", u"notes", u"/x/corpus.zip|notes"},
      {u"/folder.d/readme", u"readme", u"/folder.d/readme"},  // a dot in the folder is no extension
      {u"/home/.profile", u".profile", u"/home/"},
      {u"/ends/", u"", u"/ends/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamePart(c.name), c.part) << Utf16ToUtf8(c.name);
    EXPECT_EQ(WithoutExtension(c.name), c.without_extension) << Utf16ToUtf8(c.name);
  }
}

TEST(FileNames, PathFormsCutAtSlashOnly) {
  struct Case {
    WideView path, folder, file_name;
    bool has_extension;
    WideView as_ini;
  };
  const Case cases[] = {
      {u"", u"", u"", false, u".ini"},
      {u"prog", u"", u"prog", false, u"prog.ini"},
      {u"/prog", u"/", u"prog", false, u"/prog.ini"},
      {u"/usr/bin/prog.exe", u"/usr/bin", u"prog.exe", true, u"/usr/bin/prog.ini"},
      {u"/a.d/prog", u"/a.d", u"prog", false, u"/a.d/prog.ini"},
      {u"/a/b\\c.x", u"/a", u"b\\c.x", true, u"/a/b\\c.ini"},  // '\' is part of a Linux name
      {u"/a/name.", u"/a", u"name.", false, u"/a/name.ini"},   // a dot with nothing after
  };
  // A trailing dot counts as no extension, yet ChangePathExtension replaces it: "/a/name." becomes
  // "/a/name.ini", without a double dot. PathFolder keeps the slash for a file in the root, so
  // "/prog" gives "/" and not an empty folder.
  for (const Case& c : cases) {
    EXPECT_EQ(PathFolder(c.path), c.folder) << Utf16ToUtf8(c.path);
    EXPECT_EQ(PathFileName(c.path), c.file_name) << Utf16ToUtf8(c.path);
    EXPECT_EQ(PathHasExtension(c.path), c.has_extension) << Utf16ToUtf8(c.path);
    EXPECT_EQ(ChangePathExtension(c.path, u".ini"), c.as_ini) << Utf16ToUtf8(c.path);
  }
}

}  // namespace
}  // namespace cv7
