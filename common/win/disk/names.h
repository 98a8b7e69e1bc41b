#pragma once
// Every name the programs leave on disk, and nothing else: a file is never
// taken for one of ours by its name alone. A journal is ours when it ends in
// a whole trailer (common/save_journal.h); the files we make whole (the
// temporary of a new file, the side copies, the journal until its trailer is
// on disk) vanish with their last handle until they are, so a kill leaves
// nothing of them, and none of them is ever written over an existing file.
// (An empty file at a journal's name is removed: it holds nothing of
// anyone's, and a kill in the instant between making a journal and marking
// it to vanish leaves one.)
//
// | name                                   | where                                 | appears                                      | removed by |
// |----------------------------------------|---------------------------------------|----------------------------------------------|------------|
// | <file>.存盘中                           | beside the file                       | a save in place, from the old bytes' copy    | the save, once the new content is flushed; after a kill, the next repair from any name of the file |
// | <path key>.<identity key>.存盘中        | room 存盘日志                          | the same, where the beside name cannot be used: the folder takes no new file, a file not ours has that name, or the file has more than one link | as above |
// | <file>.写入中, <file>.写入中-<n>          | beside the file                       | a new file while it is written, then renamed into place | the rename; vanishes when killed (a power cut may leave one: never removed by name) |
// | <file>.存盘前-<date>-<time>[-<n>]        | where the journal was (beside, or room 存盘日志) | a repair found the file written by another program since a killed save: the old content, told once | the user |
// | <file>.另存-<date>-<time>[-<n>]          | beside the file, or room 存盘日志       | the editor saved over another program's change to the same lines: the file's content before that save | the user; the editor itself when the file changed again before its write |
// | <path key>.<identity key>.text / .base | room 未存盘的修改                      | the editor's recovery copies of unsaved edits, at the first pause after a change | the editor of that file, at a save, a confirmed discard or the answer 否 |
// | <copy>.写入中[-<n>]                     | room 未存盘的修改                      | a recovery copy while it is written          | the rename over the copy; vanishes when killed |
//
// The room is the user's local application data folder, 朔云中文\<room>
// (user_room). Keys (file_identity.h): the path key finds a file replaced by
// another program's rename, the identity key a file reached by another of
// its links. Earlier versions named room journals <hash of the path>.存盘中
// and recovery copies <hash of the path>.text / .base: both are still found.

namespace sy {

inline constexpr wchar_t JOURNAL_SUFFIX[] = L".存盘中";
inline constexpr wchar_t NEW_FILE_SUFFIX[] = L".写入中";
inline constexpr wchar_t KEPT_COPY_MARK[] = L"存盘前";
inline constexpr wchar_t CONFLICT_COPY_MARK[] = L"另存";
inline constexpr wchar_t JOURNAL_ROOM[] = L"存盘日志";
inline constexpr wchar_t RECOVERY_ROOM[] = L"未存盘的修改";

}  // namespace sy
