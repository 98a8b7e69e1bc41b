// The floor of the editor's load: a bare maximised window whose one
// multi-line EDIT control, made as the editor makes its text area (styles,
// a private device context, face, size and font quality: what any program
// can give that control), is given the file's text: the file read whole,
// converted from GBK with the system's converter, and set in one message.
// Any editor on that control pays this much to show a file; the editor's
// load is measured against it (editor_bench_driver). Not part of the tests.
// Usage: editor_floor_window <file>
#include <windows.h>

#include <string>

namespace {

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE: {
      RECT client{};
      GetClientRect(window, &client);
      MoveWindow(GetWindow(window, GW_CHILD), 0, 0, client.right, client.bottom, TRUE);
      return 0;
    }
    case WM_CLOSE: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// The quality the editor names for its font (the system's smoothing), so
// that both lay out the text with the same font.
BYTE system_font_quality() {
  BOOL smoothing = FALSE;
  UINT type = 0;
  if (!SystemParametersInfoW(SPI_GETFONTSMOOTHING, 0, &smoothing, 0)) return DEFAULT_QUALITY;
  if (!smoothing) return NONANTIALIASED_QUALITY;
  if (!SystemParametersInfoW(SPI_GETFONTSMOOTHINGTYPE, 0, &type, 0)) return DEFAULT_QUALITY;
  return type == FE_FONTSMOOTHINGSTANDARD ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
}

std::wstring text_of(const wchar_t* path) {
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return L"";
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  std::string bytes(size_t(size.QuadPart), '\0');
  DWORD read = 0;
  ReadFile(file, &bytes[0], DWORD(bytes.size()), &read, nullptr);
  CloseHandle(file);
  std::wstring text(size_t(MultiByteToWideChar(936, 0, bytes.data(), int(read), nullptr, 0)), L'\0');
  MultiByteToWideChar(936, 0, bytes.data(), int(read), &text[0], int(text.size()));
  return text;
}

// The one argument, the file, with its quotes taken off: no library beyond
// what the window needs is loaded for it.
std::wstring file_argument(const wchar_t* arguments) {
  while (*arguments == L' ') ++arguments;
  std::wstring file(arguments);
  if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"') file = file.substr(1, file.size() - 2);
  return file;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  const std::wstring file = file_argument(arguments);
  if (file.empty()) return 87;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"sy_editor_floor";
  RegisterClassW(&window_class);
  HWND window = CreateWindowExW(0, L"sy_editor_floor", L"floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                                0, nullptr, nullptr, instance, nullptr);
  ShowWindow(window, SW_MAXIMIZE);
  // The system's EDIT with a private device context, as the editor registers
  // it: Wine measures every line of a new text with the window's context.
  WNDCLASSW edit_class{};
  GetClassInfoW(nullptr, L"EDIT", &edit_class);
  edit_class.style |= CS_OWNDC;
  edit_class.hInstance = instance;
  edit_class.lpszClassName = L"EDIT";
  RegisterClassW(&edit_class);
  HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                  ES_AUTOHSCROLL | ES_NOHIDESEL,
                              0, 0, 100, 100, window, nullptr, instance, nullptr);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  HFONT font = CreateFontW(MulDiv(14, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, system_font_quality(), DEFAULT_PITCH | FF_DONTCARE,
                           L"\x5b8b\x4f53");
  SendMessageW(edit, WM_SETFONT, WPARAM(font), FALSE);
  SendMessageW(window, WM_SIZE, 0, 0);
  SendMessageW(edit, EM_LIMITTEXT, 0x7FFFFFFF, 0);
  {
    const std::wstring text = text_of(file.c_str());
    SendMessageW(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DestroyWindow(window);
  DeleteObject(font);
  return 0;
}
