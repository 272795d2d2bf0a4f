/*
 * Holds the constant texts for coded setting values. In the name tables a code is simply the index
 * of its text, so inserting or reordering an entry renames the codes after it; the colour table
 * instead pairs a name with its value. Only the association measures go through a range-checking
 * function, so users of the exported arrays must check their own index.
 */
#include "suite/settings/setting_names.h"

#include "suite/general/resource_strings.h"

namespace cv7 {

// Code 5 is Centre, with 0 to 4 to its left and 6 to 10 to its right. Too few initialisers would
// still compile and leave empty names at the end.
const std::array<std::u16string_view, kSortNameCount> sort_str_arr = {
    u"L5",          u"L4",
    u"L3",          u"L2",
    u"L1",          u"Centre",
    u"R1",          u"R2",
    u"R3",          u"R4",
    u"R5",          u"Context word",
    u"Set",         u"File",
    u"Date",        u"Tag context",
    u"Tag distance", u"Percent of file",
    u"Word number", u"Sentence",
    u"Position in sentence", u"Paragraph",
    u"Position in paragraph", u"Heading",
    u"Position in heading", u"Section",
    u"Position in section", u"Mean word rank",
    u"Collocate matches", u"Line",
    u"Byte position"};

const std::array<std::u16string_view, kColourStyleNameCount> kColourStyleNames = {
    u"Blue",      u"Silver",       u"Olive",        u"Classic", u"Luna",
    u"Obsidian",  u"Windows XP",   _CV_TMSStyleSilverAndYellow, u"Vista",
    u"Windows 7", u"Terminal",     u"Office 2010 blue", u"Office 2010 black"};

WideView MutualInfoChoices(int measure) {
  static constexpr std::array<std::u16string_view, kMutualInfoChoiceCount> kNames = {
      u"Dice coefficient", _CVSpecificMutualInfo, u"MI3", u"Z score", u"Log likelihood", u"T score", u"Log ratio"};
  // Tested before the cast, since -1 as std::size_t would become a huge index.
  if (measure < 0 || measure >= kMutualInfoChoiceCount) return {};
  return kNames[static_cast<std::size_t>(measure)];
}

const std::array<std::u16string_view, 4> kTagTreatmentNames = {u"tags ignored", u"tag before word",
                                                               u"tag after word", u"tags as words"};

const std::array<TNamedColour, 16> kNamedColours = {{
    {u"black", 0x000000},   {u"maroon", 0x000080}, {u"green", 0x008000},  {u"olive", 0x008080},
    {u"navy", 0x800000},    {u"purple", 0x800080}, {u"teal", 0x808000},   {u"grey", 0x808080},
    {u"silver", 0xC0C0C0},  {u"red", 0x0000FF},    {u"lime", 0x00FF00},   {u"yellow", 0x00FFFF},
    {u"blue", 0xFF0000},    {u"fuchsia", 0xFF00FF}, {u"aqua", 0xFFFF00},  {u"white", 0xFFFFFF},
}};

}  // namespace cv7
