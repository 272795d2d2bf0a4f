#include "api/inifile_consts.h"

#include "suite/general/resource_strings.h"

namespace cv7 {

const std::array<std::u16string_view, 4> kIniPercentRanges = {
    u"percentages 0-33", u"percentages 34-67", u"percentages 68-85", u"percentages 86-100"};

const std::array<std::u16string_view, 10> kIniRulerPlotColours = {
    u"plot marks", u"",        u"ruler marks", u"margins",     u"wordcloud shapes",
    u"wordcloud window", u"matched", u"joined", u"marked head", u"marked member"};

const std::array<std::u16string_view, 4> kIniTextColours = {u"text", u"selected", u"background",
                                                            u"selected_background"};

const std::array<std::u16string_view, 21> kIniWordHandlingKinds = {
    u"normal text",           u"tags",                   u"search word",
    u"main sort word",        u"second sort word",       u"third sort word",
    u"context word",          u"deleted",                u"most frequent collocate",
    u"viewing texts keywords", u"viewing texts",         u"timeline hits line",
    u"timeline hits blob",    u"timeline quantity line", u"timeline quantity blob",
    u"timeline quantity fill", u"timeline year divider", u"timeline horiz divider",
    u"sort_triangle",         u"wont_fit",               u""};

const std::array<std::u16string_view, 4> kIniListKinds = {u"lemma match list file", u"match list file",
                                                          u"stop list file", u"relation word file"};

const std::array<std::u16string_view, 5> kIniConcDisplayFlags = {u"hide tagfile tags", u"hide words", u"cut spaces",
                                                                 u"sentence only", u"tag_string only"};

const std::array<std::u16string_view, 5> kIniConcHideFlags = {u"hide undefined tags", u"hide sentence tags",
                                                              u"hide paragraph tags", u"hide heading tags",
                                                              u"hide section tags"};

const std::array<std::u16string_view, 5> kIniTextConversionOptions = {
    u"convert text files in place", u"convert text files into temporary folder",
    u"convert text files confirm each one", u"convert text files UTF8 to Unicode", u"convert text files other"};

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
