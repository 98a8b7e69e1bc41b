// The form's side of its unsaved edits (unsaved_edits.h): the question that
// offers an earlier session's edits at the load, the text the copies are
// made of, and the end of the session.
#include "editor/editor_form.h"

#include "editor/core/line_merge.h"
#include "editor/core/recovery_copy.h"

#include <utility>

namespace sy {

bool editor_form::offer_recovery(bool file_exists, DWORD& error) {
  error = 0;
  std::optional<found_recovery> found = edits.earlier_copy();
  if (!found) return false;
  std::optional<merge_base> base = merge_base_from_bytes(found->merge_base_bytes);
  // No save could merge edits without their base: not a copy to offer.
  if (!base || !recovery_accepted(*found, *base, file_exists)) {
    edits.drop_earlier_copy();
    return false;
  }
  error = take_recovered(*found, std::move(*base), file_exists);
  return error == 0;
}

bool editor_form::recovery_accepted(const found_recovery& found, const merge_base& base, bool file_exists) {
  // The file as it is now against the file these edits were made on.
  const wchar_t* since = L"";
  if (!file_exists) {
    since = L"，此后文件被删除或移走了";
  } else if (base.file_size != loaded_base.file_size || base.file_hash != loaded_base.file_hash) {
    since = L"，此后文件又被改过（存盘时会和它现在的内容合并）";
  }
  const std::wstring question = L"上次编辑（" + recovery_time_text(found.time) + L"）有未存盘的修改" + since +
                                L"。要恢复这些修改吗？";
  return MessageBoxW(main_window.handle(), question.c_str(), L"信息", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

DWORD editor_form::take_recovered(found_recovery& found, merge_base base, bool file_exists) {
  text_area.set_text(found.text);
  // A control that found no room holds less of the text, and a save would
  // write the rest away; the copy stays for a later try.
  if (size_t(SendMessageW(text_area.handle(), WM_GETTEXTLENGTH, 0, 0)) != found.text.size()) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // The next save merges against the text these edits were made on, so that
  // whatever the input method wrote since is kept.
  loaded_base = std::move(base);
  tail = std::move(found.tail);
  edits.start_recovered(found.load_id, !file_exists);
  return 0;
}

void editor_form::on_text_changed() {
  // While the load puts its text in, the change is not the user's.
  if (takes_commands()) edits.on_change();
}

size_t editor_form::length_in_units() { return size_t(SendMessageW(text_area.handle(), WM_GETTEXTLENGTH, 0, 0)); }

recovery_snapshot editor_form::snapshot(const recovery_place& place, std::string buffer) {
  return text_area.with_text(
      [&](std::u16string_view text) { return make_recovery_snapshot(place, text, std::move(buffer)); });
}

std::string editor_form::base_payload() { return sy::base_payload(tail, merge_base_to_bytes(loaded_base)); }

void editor_form::on_end_session(bool ending, LPARAM how) {
  edits.on_end_session(ending);
  // Closed for an update: the restart opens the file again, and the copy with it.
  if (ending && (how & ENDSESSION_CLOSEAPP)) DestroyWindow(main_window.handle());
}

void editor_form::register_restart() const {
  const recovery_place& place = edits.place();
  if (place.full_path.empty()) return;
  const std::wstring command = L"\"" + place.full_path + L"\"";
  // Restarted after an update or a reboot; after a crash or a hang the
  // recovery copy waits for the next open instead.
  RegisterApplicationRestart(command.c_str(), RESTART_NO_CRASH | RESTART_NO_HANG);
}

}  // namespace sy
