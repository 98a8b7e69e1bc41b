#include "common/win/disk/repair.h"

#include "common/win/disk/guarded.h"
#include "common/win/disk/journal.h"
#include "common/win/disk/names.h"
#include "common/win/disk/save_steps.h"

namespace sy {

using namespace save_step;

namespace {

// Each round settles one journal, or tells about one and looks again.
constexpr int ROUNDS = 8;

// A kept copy the user was told about, by the journal it is made from.
struct told_copy {
  std::wstring journal;
  uint64_t saved_at = 0;
  std::wstring copy;
  bool matches(const found_journal& j) const { return j.name == journal && j.trailer.saved_at == saved_at; }
};

struct outcome {
  bool done;    // false: look again
  DWORD error;  // when done
};
constexpr outcome LOOK_AGAIN{false, 0};
outcome done(DWORD error) { return {true, error}; }

// The file opened to be judged: for writing where it may be repaired, else
// for reading only. `write_error` says why it cannot be written.
struct held_target {
  file_handle handle;
  DWORD write_error = 0;
};

DWORD hold_target(const std::wstring& target, held_target& held) {
  // A read-only file is not ours to write, even where Wine running as root would let us.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool read_only = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (!read_only) held.handle.reset(open(target, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  held.write_error = held.handle.valid() ? 0 : read_only ? ERROR_ACCESS_DENIED : GetLastError();
  if (held.handle.valid() || held.write_error == ERROR_FILE_NOT_FOUND || held.write_error == ERROR_PATH_NOT_FOUND)
    return 0;
  // A file we may only read can still be judged; a repair must wait.
  held.handle.reset(open(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  return held.handle.valid() ? 0 : GetLastError();
}

// Nothing held while the user reads the box.
outcome cannot_check(found_journal& journal, held_target& target, const file_names& names, DWORD why,
                     const kept_copy_teller& tell) {
  const std::wstring name = journal.name;
  journal.handle.reset();
  target.handle.reset();
  if (tell) tell({display_path(name), display_path(names.target), why});
  return done(why);
}

outcome remove_journal(found_journal& journal) {
  journal.handle.reset();
  delete_file(journal.name);
  return LOOK_AGAIN;
}

// `<file name>.存盘前-<date>-<time>` where the journal is, by the time of the save.
std::wstring kept_name(const found_journal& journal, const file_names& names) {
  const std::wstring folder = folder_of(journal.name);
  return dated_name(folder, copy_base_name(names, folder), KEPT_COPY_MARK, journal.trailer.saved_at);
}

// Another program wrote, shortened, replaced or deleted the file since: its
// content stays, and the old content becomes a plain file of the user's.
// Told first, with nothing held; the name it then gets is the record of that.
outcome keep_old_content(found_journal& journal, held_target& target, const file_names& names, told_copy& told,
                         const kept_copy_teller& tell) {
  target.handle.reset();
  const journal_trailer& t = journal.trailer;
  if (tell && !told.matches(journal)) {
    told = {journal.name, t.saved_at, kept_name(journal, names)};
    journal.handle.reset();
    tell({display_path(told.copy), display_path(names.target), 0});
    return LOOK_AGAIN;  // what the user was told is checked again
  }
  const std::wstring copy = tell ? told.copy : kept_name(journal, names);
  journal.handle.reset();
  if (const DWORD error = move_file(journal.name, copy, 0)) {
    told = {};  // the name was taken meanwhile: told again under another
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? LOOK_AGAIN : done(error);
  }
  // Cut short of its trailer; were that step lost, the copy would still hold
  // every old byte, followed by the trailer.
  const file_handle kept(open(copy, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  if (kept.valid()) cut(kept.get(), t.old_size);
  return done(0);
}

outcome settle(found_journal& journal, const file_names& names, told_copy& told, const kept_copy_teller& tell) {
  held_target target;
  if (const DWORD error = hold_target(names.target, target)) return cannot_check(journal, target, names, error, tell);
  const journal_trailer& t = journal.trailer;
  judged_as verdict = judged_as::other;
  file_identity identity;
  if (target.handle.valid() && identity_of(target.handle.get(), identity) &&
      identity.same_file(file_identity{t.volume, t.index})) {
    if (const DWORD error = judge_file(target.handle.get(), journal.handle.get(), t, verdict))
      return cannot_check(journal, target, names, error, tell);
  }
  switch (verdict) {
    case judged_as::old_content:
    case judged_as::new_content: return remove_journal(journal);
    case judged_as::mixed: {
      if (target.write_error != 0) return cannot_check(journal, target, names, target.write_error, tell);
      std::vector<char> buffer(save_piece());
      if (const DWORD error = put_back(journal.handle.get(), target.handle.get(), t.old_size, buffer))
        return done(error);
      return remove_journal(journal);
    }
    case judged_as::other: break;
  }
  return keep_old_content(journal, target, names, told, tell);
}

}  // namespace

DWORD repair_killed_save(const std::wstring& path, const kept_copy_teller& tell) {
  return guarded([&]() -> DWORD {
    const file_names names = names_of(path);
    if (names.target.empty()) return 0;
    const journal_places places = journal_places_for(names);
    told_copy told;
    for (int round = 0; round < ROUNDS; ++round) {
      std::optional<found_journal> journal;
      if (const DWORD error = find_journal(names, places, journal)) return error;
      if (!journal) return 0;
      const outcome step = settle(*journal, names, told, tell);
      if (step.done) return step.error;
    }
    return 0;
  });
}

}  // namespace sy
