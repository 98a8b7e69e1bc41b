#pragma once
// Replacing a word in the editor's text (UTF-16, as the edit control holds
// it). A word matches where find_in_text finds it, with the same rule for
// case, so Replace and Find always agree about what an occurrence is.
//
// Replace All changes the text as one edit: the span from the first
// occurrence's start to the last one's end, with every occurrence in it
// replaced. The control swaps that one span, which keeps a single undo step
// and lays out only the lines from the first occurrence to the last.

#include "editor/core/text_search.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sy {

struct replace_all_plan {
  size_t count = 0;         // occurrences replaced; 0: nothing to change
  size_t start = 0;         // the span of the text that changes
  size_t end = 0;
  std::u16string new_span;  // what the span becomes
};

// Every occurrence of `needle` from the start of the text, left to right and
// not overlapping (in "aaa", "aa" occurs once), each replaced by
// `replacement`. Text put in is not searched again, so a replacement that
// contains the word ends.
replace_all_plan plan_replace_all(std::u16string_view text, std::u16string_view needle, bool match_case,
                                  std::u16string_view replacement);

// Whether `selected` is an occurrence of `needle` as a whole, by the rule of
// find_in_text: what 替换 replaces, if the selection is one.
bool is_occurrence(std::u16string_view selected, std::u16string_view needle, bool match_case);

}  // namespace sy
