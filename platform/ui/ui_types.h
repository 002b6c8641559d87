#pragma once
// Plain types shared by every part of the UI layer: geometry, events, notifications, the small
// interfaces windows implement, and the flag values controls and layouts use.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/window.h"
#include "platform/ui/dui_string.h"

namespace DuiLib {

using os::HWND;
using os::LPARAM;
using os::LRESULT;
using os::UINT;
using os::WPARAM;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using UINT_PTR = uintptr_t;
using RECT = os::Rect;
using POINT = os::Point;
struct SIZE {
  int cx = 0, cy = 0;
};

class ICanvas;
using HDC = ICanvas*;
class CControlUI;
class CPaintManagerUI;

inline RECT MakeRect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
inline bool PtInRect(const RECT& rc, POINT pt) {
  return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}
inline bool IsRectEmpty(const RECT& rc) { return rc.right <= rc.left || rc.bottom <= rc.top; }
// Writes the overlap into `out`; false (and an empty `out`) when the two do not meet.
inline bool IntersectRect(RECT* out, const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
         a.bottom < b.bottom ? a.bottom : b.bottom};
  if (IsRectEmpty(r)) r = RECT{};
  if (out) *out = r;
  return !IsRectEmpty(r);
}
inline void OffsetRect(RECT* rc, int dx, int dy) {
  rc->left += dx;
  rc->right += dx;
  rc->top += dy;
  rc->bottom += dy;
}
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>((static_cast<uint32_t>(hi & 0xFFFF) << 16) | static_cast<uint32_t>(lo & 0xFFFF));
}
inline int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

// Key codes and key states as the window messages carry them.
inline constexpr WPARAM VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                        VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                        VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E;
inline constexpr WORD MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3, WM_MOUSEHOVER = 0x02A1, WM_CONTEXTMENU = 0x007B,
                      WM_RBUTTONDBLCLK = 0x0206, WM_GETMINMAXINFO = 0x0024, WM_SETCURSOR = 0x0020;
// The non-client messages: the windows draw their own frame, so the window base answers these.
inline constexpr UINT WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086;
inline constexpr LRESULT HTCLIENT = 1, HTCAPTION = 2;

// Events a control receives.
enum UIEVENT_TYPE {
  UIEVENT__FIRST = 1,
  UIEVENT__KEYBEGIN,
  UIEVENT_KEYDOWN,
  UIEVENT_KEYUP,
  UIEVENT_CHAR,
  UIEVENT_SYSKEY,
  UIEVENT__KEYEND,
  UIEVENT__MOUSEBEGIN,
  UIEVENT_MOUSEMOVE,
  UIEVENT_MOUSELEAVE,
  UIEVENT_MOUSEENTER,
  UIEVENT_MOUSEHOVER,
  UIEVENT_BUTTONDOWN,
  UIEVENT_BUTTONUP,
  UIEVENT_RBUTTONDOWN,
  UIEVENT_RBUTTONUP,
  UIEVENT_DBLCLICK,
  UIEVENT_CONTEXTMENU,
  UIEVENT_SCROLLWHEEL,
  UIEVENT__MOUSEEND,
  UIEVENT_KILLFOCUS,
  UIEVENT_SETFOCUS,
  UIEVENT_WINDOWSIZE,
  UIEVENT_SETCURSOR,
  UIEVENT_TIMER,
  UIEVENT__LAST,
};

// Control flags (GetControlFlags).
inline constexpr UINT UIFLAG_TABSTOP = 0x01, UIFLAG_SETCURSOR = 0x02, UIFLAG_WANTRETURN = 0x04;
// State bits of buttons and options.
inline constexpr UINT UISTATE_FOCUSED = 0x01, UISTATE_SELECTED = 0x02, UISTATE_DISABLED = 0x04, UISTATE_HOT = 0x08,
                      UISTATE_PUSHED = 0x10, UISTATE_READONLY = 0x20, UISTATE_CAPTURED = 0x40;
// FindControl flags.
inline constexpr UINT UIFIND_ALL = 0x0, UIFIND_VISIBLE = 0x1, UIFIND_ENABLED = 0x2, UIFIND_HITTEST = 0x4,
                      UIFIND_UPDATETEST = 0x8, UIFIND_TOP_FIRST = 0x10, UIFIND_ME_FIRST = 0x8000;
// Text styles.
inline constexpr UINT DT_LEFT = 0x0, DT_TOP = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                      DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000;
// Resource types.
inline constexpr int UILIB_FILE = 1;

// Notification types the layer sends itself.
inline constexpr const char* DUI_MSGTYPE_WINDOWINIT = "windowinit";
inline constexpr const char* DUI_MSGTYPE_WINDOWSIZE = "windowsize";
inline constexpr const char* DUI_MSGTYPE_CLICK = "click";
inline constexpr const char* DUI_MSGTYPE_DBCLICK = "dbclick";
inline constexpr const char* DUI_MSGTYPE_SELECTCHANGED = "selectchanged";
inline constexpr const char* DUI_MSGTYPE_CHECKCLICK = "checkclick";
inline constexpr const char* DUI_MSGTYPE_VALUECHANGED = "valuechanged";
inline constexpr const char* DUI_MSGTYPE_VALUECHANGED_MOVE = "movevaluechanged";
inline constexpr const char* DUI_MSGTYPE_ITEMSELECT = "itemselect";
inline constexpr const char* DUI_MSGTYPE_ITEMCLICK = "itemclick";
inline constexpr const char* DUI_MSGTYPE_ITEMACTIVATE = "itemactivate";
inline constexpr const char* DUI_MSGTYPE_ITEMEDITRETURN = "itemeditreturn";
inline constexpr const char* DUI_MSGTYPE_TEXTCHANGED = "textchanged";
inline constexpr const char* DUI_MSGTYPE_COLORCHANGED = "colorchanged";
inline constexpr const char* DUI_MSGTYPE_KILLFOCUS = "killfocus";
inline constexpr const char* DUI_MSGTYPE_SETFOCUS = "setfocus";
inline constexpr const char* DUI_MSGTYPE_RETURN = "return";
inline constexpr const char* DUI_MSGTYPE_DROPDOWN = "dropdown";
inline constexpr const char* DUI_MSGTYPE_MENU = "menu";
inline constexpr const char* DUI_MSGTYPE_TIMER = "timer";
inline constexpr const char* DUI_MSGTYPE_MOUSEENTER = "msenter";
inline constexpr const char* DUI_MSGTYPE_MOUSELEAVE = "msleave";

struct TNotifyUI {
  CDuiString sType;
  CDuiString sVirtualWnd;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse;
  uint32_t chKey = 0;  // the character of UIEVENT_CHAR, the key code of key events
  WORD wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* CreateControl(const char* pstrClass) = 0;
};

// Answers texts of controls that ask for them by id (the text of a label such as "{titletext}").
class IQueryControlText {
 public:
  virtual ~IQueryControlText() = default;
  virtual const char* QueryControlText(const char* lpstrId, const char* lpstrType) = 0;
};

// Asked for the tool tip of a control before it is shown; a window that answers may change the
// text (the key-cover tips of the main window).
class IToolTipCallBack {
 public:
  virtual ~IToolTipCallBack() = default;
  virtual void OnToolTipQuery(CControlUI* pControl, CDuiString& sToolTip) { (void)pControl, (void)sToolTip; }
};

// A layout or resource given by name or by number.
class STRINGorID {
 public:
  STRINGorID(const char* s) : s_(s ? s : "") {}
  STRINGorID(const CDuiString& s) : s_(s.str()) {}
  STRINGorID(const std::string& s) : s_(s) {}
  STRINGorID(int id) : s_(std::to_string(id)), id_(id) {}
  const char* m_lpstr() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  int id() const { return id_; }

 private:
  std::string s_;
  int id_ = -1;
};

// "#RRGGBB", "#AARRGGBB" or "0x..." to ARGB; "#RRGGBB" is opaque. 0 for anything unparsable.
DWORD ParseColor(const char* value);
// "l,t,r,b" into a rectangle; missing parts stay 0.
// Layout coordinates and lengths beyond this many pixels either way are refused: they cannot be
// placed, and sums of many of them still fit an int.
inline constexpr int kMaxLayoutValue = 1 << 20;
// Up to four numbers; all zero when one lies beyond kMaxLayoutValue (traced).
RECT ParseRect(const char* value);
// One layout length (width, padding, ...); false (traced) when it is no number or beyond
// kMaxLayoutValue, and the attribute is then left as it was.
bool ParseLength(const char* value, int* out);
SIZE ParseSize(const char* value);
bool ParseBool(const char* value);
// Whole-string integer; `fallback` for anything else.
int ParseInt(const char* value, int fallback = 0);
// The name="value" (or name='value') pairs of an attribute list, in order, up to the first one
// that is not well formed.
using AttributeList = std::vector<std::pair<std::string, std::string>>;
AttributeList ParseAttributeList(const char* list);

}  // namespace DuiLib
