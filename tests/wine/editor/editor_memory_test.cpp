// Running out of memory while the editor saves or keeps its recovery copy:
// the step fails with error 8 in the box that step shows for any failure,
// and the edits stay. The allocation is refused through this binary's own
// operator new, which refuses blocks from a size the test chooses.
#include "common/win/gbk_text.h"
#include "editor/editor_form.h"
#include "tests/wine/editor/box_answerer.h"
#include "tests/wine/support/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<size_t> g_refuse_from{0};  // 0: refuse nothing
std::atomic<int> g_refused{0};

}  // namespace

void* operator new(size_t size) {
  const size_t limit = g_refuse_from.load();
  if (limit != 0 && size >= limit) {
    ++g_refused;
    throw std::bad_alloc();
  }
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

using editor_test::box_answerer;

// While it lives, blocks of `size` bytes and more are refused.
struct refusing_blocks_from {
  explicit refusing_blocks_from(size_t size) { g_refuse_from = size; }
  ~refusing_blocks_from() { g_refuse_from = 0; }
};

// A table of whole lines, large enough that the step asks for a block of a megabyte or more.
std::string table_of(size_t size) {
  std::string table;
  for (int line = 0; table.size() < size; ++line) table += "aaaa 工" + std::to_string(line) + "\r\n";
  return table;
}

bool close_requested(HWND window) {
  MSG msg;
  return PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) != 0;
}

class editor_memory_test : public testing::Test {
 protected:
  void SetUp() override {
    path = dir / "shuoyun.usr";
    sy_test::write_bytes(path, table);
    ASSERT_TRUE(form.build_editor_form(sy::wide_from_gbk(path)));
  }
  void TearDown() override {
    form.edits.finish();
    form.main_window.destroy();
    MSG msg;  // the window's end posts WM_QUIT; the next test must not see it
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  const std::string table = table_of(1 << 20);
  sy_test::temp_directory dir;
  std::string path;
  sy::editor_form form;
};

TEST_F(editor_memory_test, a_save_without_memory_fails_with_error_8_and_keeps_the_text) {
  SendMessageW(form.text_area.handle(), WM_CHAR, L'z', 1);
  const std::u16string text = form.text_area.text();
  box_answerer answers;
  g_refused = 0;
  {
    refusing_blocks_from refusing(1 << 20);
    form.save_and_exit();
  }
  EXPECT_GT(g_refused.load(), 0) << "no allocation was refused: the test proves nothing";
  EXPECT_NE(answers.texts.find(u"（错误号 8）"), std::u16string::npos) << sy::gbk_from_wide(std::wstring(answers.texts.begin(), answers.texts.end()));
  EXPECT_TRUE(sy_test::read_bytes(path) == table);
  EXPECT_TRUE(form.text_area.text() == text);
  EXPECT_FALSE(close_requested(form.main_window.handle()));
}

TEST_F(editor_memory_test, a_recovery_copy_without_memory_is_told_with_error_8) {
  box_answerer answers;
  g_refused = 0;
  {
    // From before the first change: the copies' thread makes no snapshot memory in advance either.
    refusing_blocks_from refusing(1 << 20);
    SendMessageW(form.text_area.handle(), WM_CHAR, L'z', 1);
    form.edits.on_pause();
  }
  EXPECT_GT(g_refused.load(), 0) << "no allocation was refused: the test proves nothing";
  EXPECT_NE(answers.texts.find(u"无法另存未存盘的修改"), std::u16string::npos);
  EXPECT_NE(answers.texts.find(u"（错误号 8）"), std::u16string::npos);
  EXPECT_EQ(form.edits.state(), sy::edits_state::retry_due) << "a copy that failed counts as written";
  EXPECT_FALSE(close_requested(form.main_window.handle()));
}

}  // namespace
