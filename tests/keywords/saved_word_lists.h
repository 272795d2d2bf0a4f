// The saved word lists the key-word tests compute from: each made from a
// text by the word-list tool's own holder, as a user would save it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/wide_path.h"
#include "suite/general/my_types.h"
#include "suite/general/mykpsmall.h"
#include "text_input/chosen_files.h"
#include "wordlist/wordlist_holder.h"

namespace cv7::kwtest {

// Writes text to txt, makes its word list with the word-list tool current
// and saves it as lst (whose folder must exist).
inline void SaveWordListOfText(const std::filesystem::path& txt, const std::string& text,
                               const std::filesystem::path& lst) {
  std::ofstream(txt, std::ios::binary) << text;
  SetCurrentTool(tool_wordlist);
  TSharedChosenFilesClass chosen(false, tool_wordlist);
  EXPECT_TRUE(chosen.ToolAddAFile(WideFromPath(txt)));
  T_WholeWordlistHolder holder(lt_word_list, nullptr, nullptr, false, false);
  std::int32_t converted = 0;
  EXPECT_TRUE(holder.MakeWordlist(chosen, 0, converted));
  EXPECT_TRUE(holder.SaveToFile(WideFromPath(lst), 0, 0, 0));
}

}  // namespace cv7::kwtest
