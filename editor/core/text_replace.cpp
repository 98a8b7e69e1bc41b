/*
 * Plans Replace All by walking find_in_text's matches left to right, copying the gaps and
 * replacements into one new span, and tells whether a selection is exactly one match.
 */
#include "editor/core/text_replace.h"

namespace sy {

replace_all_plan plan_replace_all(std::u16string_view text, std::u16string_view needle, bool match_case,
                                  std::u16string_view replacement) {
  replace_all_plan plan;
  const search_request request{needle, match_case, true};
  text_match match = find_in_text(text, request, 0);
  if (!match.found()) return plan;
  plan.start = match.start;
  size_t copied_to = match.start;  // the text before it is in new_span already
  while (match.found()) {
    plan.new_span.append(text.substr(copied_to, match.start - copied_to));
    plan.new_span.append(replacement);
    copied_to = match.end;
    ++plan.count;
    // Searching on from match.end keeps occurrences from overlapping, and the replacement is never
    // searched, since it is not in text.
    match = find_in_text(text, request, match.end);
  }
  // The last match's end, so only the span from start to end is swapped and the text after it
  // stays as it is.
  plan.end = copied_to;
  return plan;
}

bool is_occurrence(std::u16string_view selected, std::u16string_view needle, bool match_case) {
  if (selected.empty() || selected.size() != needle.size()) return false;
  // Same length as the needle plus a match at 0 means the whole selection is the needle under the
  // case rule.
  return find_in_text(selected, search_request{needle, match_case, true}, 0).start == 0;
}

}  // namespace sy
