/*
 * Defines the key texts that the header declares, and including that header is what gives these
 * const tables external linkage. Position carries the meaning: an entry's index is the slot, kind
 * or bit it names, so a reordered table would tie a stored value to a different setting. A missing
 * entry still compiles, because std::array fills the tail with empty views, and an empty view here
 * means a slot that is not stored.
 */
#include "api/inifile_consts.h"

namespace cv7 {

const std::array<std::u16string_view, 4> kIniPercentRanges = {
    u"percentages 0-33", u"percentages 34-67", u"percentages 68-85", u"percentages 86-100"};

// The empty second entry keeps the later colours on their slots: "ruler marks" stays at 2 and
// "matched" at 6.
const std::array<std::u16string_view, 10> kIniRulerPlotColours = {
    u"plot marks", u"",        u"ruler marks", u"margins",     u"wordcloud shapes",
    u"wordcloud window", u"matched", u"joined", u"marked head", u"marked member"};

const std::array<std::u16string_view, 4> kIniTextColours = {u"text", u"selected", u"background",
                                                            u"selected_background"};

// Spaces and underscores are both part of the stored spelling, as in "sort_triangle" (18) and
// "wont_fit" (19).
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

// The index is the bit number, so "sentence only" at 3 goes with mask 8.
const std::array<std::u16string_view, 5> kIniConcDisplayFlags = {u"hide tagfile tags", u"hide words", u"cut spaces",
                                                                 u"sentence only", u"tag_string only"};

const std::array<std::u16string_view, 5> kIniConcHideFlags = {u"hide undefined tags", u"hide sentence tags",
                                                              u"hide paragraph tags", u"hide heading tags",
                                                              u"hide section tags"};

const std::array<std::u16string_view, 5> kIniTextConversionOptions = {
    u"convert text files in place", u"convert text files into temporary folder",
    u"convert text files confirm each one", u"convert text files UTF8 to Unicode", u"convert text files other"};

}  // namespace cv7
