/*
 * Builds the notice text for a kept copy and wraps it in a teller that shows it in a warning box
 * owned by the given window.
 */
#include "common/win/kept_copy_notice.h"

#include "common/win/file_io.h"

namespace sy {

namespace {

std::wstring notice_text(const kept_copy& copy) {
  // A read_error of 0 means another program changed the file; otherwise that error stopped the
  // check.
  if (copy.read_error == 0) {
    return L"上次存盘没有完成，此后另一个程序又改写了文件：\r\n" + copy.target_path +
           L"\r\n\r\n为了不丢掉那个程序写入的内容，文件保持现在的样子，没有改回。\r\n"
           L"存盘之前的原内容完整地保存在：\r\n" +
           copy.copy_path + L"\r\n\r\n需要时可以打开这个文件取回原来的内容；不再需要时可以删除它。";
  }
  return L"上次存盘没有完成，而现在无法检查或修复文件：\r\n" + copy.target_path + L"\r\n" +
         system_error_text(copy.read_error) + L"\r\n\r\n存盘之前的原内容保存在：\r\n" + copy.copy_path +
         L"\r\n\r\n排除原因（例如关闭正在使用这个文件的程序）后再打开，程序会检查文件，需要时放回原内容。";
}

}  // namespace

kept_copy_teller kept_copy_box(HWND owner) {
  return [owner](const kept_copy& copy) {
    MessageBoxW(owner, notice_text(copy).c_str(), L"信息", MB_OK | MB_ICONWARNING);
  };
}

}  // namespace sy
