/*
 * Implements the controls' common operations: text as GBK, placement, colours, and the creation of
 * each kind of control. Placement and colours are kept in per-top-window tables, reached through
 * layout_of and by sending the root window LAYER_GET_COLOURS. A control without such a root is
 * placed with SetWindowPos in pixels, and its colours go into window properties. A parent's window
 * procedure hands its messages to handle_control_message. That function groups radio buttons,
 * sizes drop-down lists as they open, switches tab pages, and answers statics' and buttons' colour
 * requests from the same colours.
 */
#include "ui/controls.h"

#include "ui/layer_internal.h"

namespace sy {

namespace {

// Outside the layer (a control on a window that is not a top_window) a
// colour is a window property of the control: colour_ref + 1, absent = none.
bool colour_property(HWND window, const wchar_t* name, colour_ref& colour) {
  // The property holds colour_ref + 1 so that a stored black (0) still differs from an absent
  // property (0): red 0x0000FF is stored as 0x100.
  const auto value = reinterpret_cast<uintptr_t>(GetPropW(window, name));
  if (value == 0) return false;
  colour = colour_ref(value - 1);
  return true;
}

const wchar_t* property_name(colour_table::kind k) {
  return k == colour_table::kind::background ? BACKGROUND_PROPERTY : TEXT_COLOUR_PROPERTY;
}

void set_own_colour(HWND window, colour_table::kind k, colour_ref colour) {
  // Inside the layer the table holds the colour; the property is used only when colours_of finds
  // no table.
  if (colour_table* table = colours_of(window)) return table->set(window, k, colour);
  SetPropW(window, property_name(k), reinterpret_cast<HANDLE>(uintptr_t(colour) + 1));
}

bool own_colour(const colour_table* table, HWND window, colour_table::kind k, colour_ref& colour) {
  return table ? table->find(window, k, colour) : colour_property(window, property_name(k), colour);
}

HWND create_child(HWND parent, const wchar_t* class_name, const char* caption, DWORD style, const placing& p) {
  return create_placed(parent, class_name, wide_from_gbk(caption), WS_VISIBLE | style, 0, p);
}

bool has_class(HWND window, const wchar_t* class_name) {
  wchar_t name[32] = {};
  // Class names are compared without case; a null window or a name that cannot be read never
  // matches, and names past 31 characters are cut.
  return window && GetClassNameW(window, name, 32) > 0 && lstrcmpiW(name, class_name) == 0;
}

bool is_radio_button(HWND window) {
  // Only plain BS_RADIOBUTTON counts, the type radio_button::create makes; auto radio buttons and
  // other button types do not.
  return has_class(window, WC_BUTTONW) && (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == BS_RADIOBUTTON;
}

}  // namespace

HFONT window_font(HWND window) {
  // The font is asked of the root window, so every control reports its top-level window's font.
  return reinterpret_cast<HFONT>(SendMessageW(GetAncestor(window, GA_ROOT), WM_GETFONT, 0, 0));
}

std::string control::text() const {
  // One character is added for the terminator; the string is then cut to the count GetWindowTextW
  // actually copied.
  std::wstring text(size_t(GetWindowTextLengthW(handle_)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(handle_, &text[0], int(text.size()))));
  return gbk_from_wide(text);
}

RECT control::bounds() const {
  RECT r{};
  GetWindowRect(handle_, &r);
  // Screen coordinates are mapped into the parent's client area, with the rectangle's two corners
  // passed as two POINTs.
  MapWindowPoints(HWND_DESKTOP, GetParent(handle_), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT control::layout_bounds() const {
  // Recorded figures are returned as given, at 96 DPI, with no round trip through pixels.
  if (const layout_table* table = layout_of(handle_)) {
    if (const placing* p = table->find(handle_)) return {p->x, p->y, p->x + p->width, p->y + p->height};
  }
  const RECT r = bounds();
  // Otherwise the pixel rectangle is scaled back to 96 DPI: at 144 DPI a left edge at 150 pixels
  // becomes 100.
  const int dpi = layout_dpi(handle_);
  return {MulDiv(r.left, 96, dpi), MulDiv(r.top, 96, dpi), MulDiv(r.right, 96, dpi), MulDiv(r.bottom, 96, dpi)};
}

namespace {

// Records the new figures and places the control by them at once.
void place_anew(HWND control, const placing& p) {
  layout_table* table = layout_of(control);
  // Without a layout table the figures are used directly as pixels.
  if (!table) {
    SetWindowPos(control, nullptr, p.x, p.y, p.width, p.height, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Recording before applying keeps the table's figures and the placed window in agreement.
  table->record(control, p);
  table->apply(control);
}

}  // namespace

void control::set_bounds(int x, int y, int width, int height) const {
  place_anew(handle_, {x, y, width, height, size_rule::fixed});
}

void control::move(int x, int y) const {
  const layout_table* table = layout_of(handle_);
  const placing* recorded = table ? table->find(handle_) : nullptr;
  if (recorded) {
    placing moved = *recorded;  // keeps its size rule
    moved.x = x;
    moved.y = y;
    return place_anew(handle_, moved);
  }
  // A control with no recorded figures keeps its present size, in 96-DPI figures, and gets the
  // fixed rule.
  const RECT r = layout_bounds();
  place_anew(handle_, {x, y, r.right - r.left, r.bottom - r.top, size_rule::fixed});
}

void control::resize(int width, int height) const {
  // The top-left corner stays where the layout has it now; size_rule::fixed replaces any rule
  // recorded before.
  const RECT r = layout_bounds();
  place_anew(handle_, {r.left, r.top, width, height, size_rule::fixed});
}

void coloured_control::set_background_colour(colour_ref colour) const {
  set_own_colour(handle_, colour_table::kind::background, colour);
  // The new colour shows only once the control repaints and asks its parent for its colours again.
  repaint();
}

void coloured_control::set_text_colour(colour_ref colour) const {
  set_own_colour(handle_, colour_table::kind::text, colour);
  repaint();
}

bool coloured_control::has_own_background() const {
  colour_ref colour = 0;
  return own_colour(colours_of(handle_), handle_, colour_table::kind::background, colour);
}

namespace {

// A control's colours as its window's table (or, outside the layer, its
// properties) gives them: a painting control asks for both at once.
colour_ref background_in(const colour_table* table, HWND control) {
  // Walks up through child windows, stopping at the first without WS_CHILD, so a control without a
  // background of its own shows its nearest parent's; when none has one, the system button face
  // colour is used.
  for (HWND window = control; window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD); window = GetParent(window)) {
    colour_ref colour = 0;
    if (own_colour(table, window, colour_table::kind::background, colour)) return colour;
  }
  return GetSysColor(COLOR_BTNFACE);
}

colour_ref text_in(const colour_table* table, HWND control) {
  colour_ref colour = 0;
  // Text colour is not inherited: the control's own colour, else the system window text colour.
  return own_colour(table, control, colour_table::kind::text, colour) ? colour : GetSysColor(COLOR_WINDOWTEXT);
}

}  // namespace

colour_ref coloured_control::background_colour() const { return background_in(colours_of(handle_), handle_); }

colour_ref coloured_control::text_colour() const { return text_in(colours_of(handle_), handle_); }

void colour_table::set(HWND control, kind k, colour_ref colour) {
  // A control that has gone leaves its row; its handle may name another window one day.
  for (size_t i = rows_.size(); i-- > 0;) {
    if (!IsWindow(rows_[i].window)) rows_.erase(rows_.begin() + std::ptrdiff_t(i));
  }
  // A control has at most one row per kind; setting it again overwrites the colour.
  for (row& r : rows_) {
    if (r.window == control && r.k == k) {
      r.colour = colour;
      return;
    }
  }
  rows_.push_back({control, k, colour});
}

bool colour_table::find(HWND control, kind k, colour_ref& colour) const {
  for (const row& r : rows_) {
    if (r.window == control && r.k == k) {
      colour = r.colour;
      return true;
    }
  }
  return false;
}

colour_table* colours_of(HWND window) {
  // The root window answers with its table's address; a root that does not handle the message
  // gives 0, and so null.
  return reinterpret_cast<colour_table*>(SendMessageW(GetAncestor(window, GA_ROOT), LAYER_GET_COLOURS, 0, 0));
}

group_box group_box::create(HWND parent, const char* caption, int x, int y, int width, int height) {
  HWND box = create_child(parent, L"BUTTON", caption, BS_GROUPBOX | WS_CLIPSIBLINGS, {x, y, width, height});
  forward_to_top_window(box);  // a button passes no notification of its children on
  return group_box(box);
}

check_box check_box::create(HWND parent, const char* caption, int x, int y) {
  return check_box(create_child(parent, L"BUTTON", caption, BS_AUTOCHECKBOX | WS_TABSTOP,
                                {x, y, 0, 0, size_rule::check_box}));
}

radio_button radio_button::create(HWND parent, const char* caption, int x, int y) {
  bool first = true;
  // The new button is checked only when the parent has no radio button yet, so each parent's first
  // radio button starts selected.
  for (HWND sibling = GetWindow(parent, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (is_radio_button(sibling)) first = false;
  }
  // Each button starts its own WS_GROUP and is a plain BS_RADIOBUTTON, so the system neither
  // groups nor checks them; select() keeps exactly one checked among the parent's radio buttons.
  HWND button = create_child(parent, L"BUTTON", caption, BS_RADIOBUTTON | BS_NOTIFY | WS_GROUP | WS_TABSTOP,
                             {x, y, 0, 0, size_rule::check_box});
  radio_button radio(button);
  if (first) radio.set_checked(true);
  return radio;
}

void radio_button::select() const {
  // Checks this button and clears every other radio button of the same parent, in whatever order
  // they come.
  for (HWND sibling = GetWindow(GetParent(handle_), GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (is_radio_button(sibling)) radio_button(sibling).set_checked(sibling == handle_);
  }
}

label label::create(HWND parent, const char* caption, int x, int y) {
  return label(create_child(parent, L"STATIC", caption, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY,
                            {x, y, 0, 0, size_rule::label}));
}

number_edit number_edit::create(HWND parent, int x, int y, int width) {
  return number_edit(create_child(parent, L"EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                                  {x, y, width, 0, size_rule::number_edit}));
}

drop_down drop_down::create(HWND parent, int x, int y, int width, int height) {
  HWND list = create_child(parent, L"COMBOBOX", "",
                           CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
                           {x, y, width, height, size_rule::drop_down});
  // With a layout table, the height given at 96 DPI is scaled to the table's DPI; without one, it
  // is used in pixels with LIKELY_DROP_DOWN_OFFSET.
  if (layout_table* table = layout_of(list)) {
    table->fit_drop_down(list, scale_to_dpi(height, table->dpi()));
  } else {
    int offset = LIKELY_DROP_DOWN_OFFSET;
    fit_drop_down(list, height, offset);
  }
  return drop_down(list);
}

std::string drop_down::item_text(int index) const {
  const LRESULT length = SendMessageW(handle_, CB_GETLBTEXTLEN, WPARAM(index), 0);
  // A negative answer, CB_ERR for an index out of range, gives an empty text.
  if (length < 0) return {};
  std::wstring text(size_t(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(handle_, CB_GETLBTEXT, WPARAM(index), LPARAM(&text[0]));
  text.resize(copied < 0 ? 0 : size_t(copied));
  return gbk_from_wide(text);
}

void drop_down::fit_list_height() const {
  RECT closed{};
  GetWindowRect(handle_, &closed);
  int rows = count();
  // Clamped to between 1 and MOST_OPENED_ROWS rows: an empty list still opens one row high, and a
  // long one opens MOST_OPENED_ROWS high.
  rows = rows < 1 ? 1 : rows > MOST_OPENED_ROWS ? MOST_OPENED_ROWS : rows;
  // The height set on a combo box is its height with the list open; the closed part keeps its own
  // height.
  SetWindowPos(handle_, nullptr, 0, 0, closed.right - closed.left, opened_list_height(closed.bottom - closed.top, rows),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A hidden list is left drawing: where a control hands WM_SETREDRAW to the
// default window procedure, turning drawing back on also sets WS_VISIBLE.
list_filling::list_filling(const drop_down& list)
    : list_((GetWindowLongPtrW(list.handle(), GWL_STYLE) & WS_VISIBLE) ? list.handle() : nullptr) {
  // Drawing is turned off only for a visible list; for a hidden one list_ stays null, so the
  // destructor does nothing.
  if (list_) SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
}

list_filling::~list_filling() {
  if (!list_) return;
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  // Invalidating with erase repaints the items added while drawing was off.
  InvalidateRect(list_, nullptr, TRUE);
}

push_button push_button::create(HWND parent, const char* caption, int x, int y, int width, int height) {
  return push_button(create_child(parent, L"BUTTON", caption, BS_PUSHBUTTON | WS_TABSTOP, {x, y, width, height}));
}

SIZE text_size(HWND window, const char* text) {
  HDC dc = GetDC(window);
  // The window's own font is selected so the measurement matches what it draws; the old object is
  // put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  SIZE size{};
  const std::wstring wide = wide_from_gbk(text);
  GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size;
}

bool handle_control_message(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      // A notification code means something only together with the kind of
      // control that sent it: a button's BN_KILLFOCUS is 7 like a combo box's
      // CBN_DROPDOWN, and a label's STN_CLICKED is 0 like BN_CLICKED.
      HWND control = reinterpret_cast<HWND>(lparam);
      const WORD code = HIWORD(wparam);
      // A click on one of these radio buttons selects it among its siblings.
      if (code == BN_CLICKED && is_radio_button(control)) radio_button(control).select();
      // Each time a drop-down opens, its list height follows the present number of items.
      if (code == CBN_DROPDOWN && has_class(control, WC_COMBOBOXW)) drop_down(control).fit_list_height();
      return false;  // the form still sees the command
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      // Only a tab control's selection change is taken: the page switch is done here and the
      // notification is answered with 0.
      if (header->code != UINT(TCN_SELCHANGE) || !has_class(header->hwndFrom, WC_TABCONTROLW)) return false;
      tab_control(header->hwndFrom).show_selected_page();
      result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Every static and button shows its own colours, or its parents' background.
      HDC dc = reinterpret_cast<HDC>(wparam);
      HWND control = reinterpret_cast<HWND>(lparam);
      const colour_table* table = colours_of(control);
      const colour_ref background = background_in(table, control);
      SetTextColor(dc, text_in(table, control));
      SetBkColor(dc, background);
      // The DC brush gets the same background and is returned, so the control's unpainted area
      // matches its text background.
      SetDCBrushColor(dc, background);
      result = reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
      return true;
    }
  }
  return false;
}

}  // namespace sy
