#pragma once
// One window's control tree: its root, layout, focus and mouse routing, notifications, control
// timers, fonts, images, styles and DPI. Works without a window too (tests and off-screen
// rendering), in which case only the window-bound parts (os timers, posted messages) are idle.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/control_index.h"
#include "platform/ui/render.h"
#include "platform/ui/ui_types.h"

namespace DuiLib {

// Messages of the layer's own.
inline constexpr UINT UIMSG_TRAYICON = os::WM_USER + 1;      // 0x401, tray icon callback
inline constexpr UINT UIMSG_MENUCLICK = os::WM_USER + 0x79;  // 0x479, a chosen menu item
inline constexpr UINT UIMSG_WINDOWINIT = 0x7FF0;             // posted so "windowinit" follows Create

// Control timers use window-timer ids from this range only; the programs' own window timers
// are small numbers, so the two never meet.
inline constexpr uintptr_t kControlTimerFirstId = 0x4D550000;
inline constexpr uintptr_t kControlTimerLastId = 0x4D55FFFF;
// The one-shot timer that shows the hovered control's tooltip.
inline constexpr uintptr_t kToolTipTimerId = 0x4D54FF01;

class CDPI {
 public:
  int GetDPI() const { return m_nDPI; }
  int GetScale() const { return m_nDPI * 100 / 96; }
  void SetScale(int dpi) { m_nDPI = dpi > 0 ? dpi : 96; }
  // Computed wide and held to the int range, so a large size at a large DPI cannot overflow.
  int Scale(int iValue) const {
    return static_cast<int>(std::clamp<int64_t>(int64_t{iValue} * m_nDPI / 96, INT_MIN, INT_MAX));
  }
  RECT Scale(RECT rc) const { return RECT{Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)}; }
  SIZE Scale(SIZE sz) const { return SIZE{Scale(sz.cx), Scale(sz.cy)}; }
  POINT Scale(POINT pt) const { return POINT{Scale(pt.x), Scale(pt.y)}; }

 private:
  int m_nDPI = 96;
};

class CToolTipWnd;

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  void Init(HWND hWnd, const char* pstrName = nullptr);
  HWND GetPaintWindow() const { return m_hWndPaint; }
  CDuiString GetName() const { return m_sName; }

  // Paths: the instance path is the program's folder; resources are files under the resource
  // path. Names may use '\' as separator.
  // The program's module; kept for the callers that hand it over; paths come from the program
  // folder.
  static void SetInstance(void* hInstance);
  static void* GetInstance();
  static CDuiString GetInstancePath();
  static void SetInstancePath(const char* path);
  static CDuiString GetResourcePath();
  static void SetResourcePath(const char* pStrPath);
  static int GetResourceType();
  static void SetResourceType(int type);  // only UILIB_FILE is supported
  // The full path of a resource file, separators mended; empty for an unsafe name.
  static std::string ResolveResourcePath(const char* name);

  // The tree.
  bool AttachDialog(CControlUI* pControl);
  bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
  CControlUI* GetRoot() const { return m_pRoot; }
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindControl(const char* pstrName) const;
  CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* pParent, const char* pstrName) const;
  CControlUI* FindSubControlByClass(CControlUI* pParent, const char* pstrClass, int iIndex = 0);
  // A control is going away: forget every reference to it.
  void ReapObjects(CControlUI* pControl);
  // Kept by the controls as they join this window, are renamed or regrouped and leave it.
  void IndexControl(CControlUI* pControl);
  void IndexOptionGroup(CControlUI* pOption, const CDuiString& group);
  void UnindexControl(CControlUI* pControl);
  // The options of the group in this window's tree, in no particular order.
  std::vector<CControlUI*> FindOptionGroup(const CDuiString& group) const;
  // Deletes the control once no event or notification is being dispatched.
  void AddDelayedCleanup(CControlUI* pControl);
  bool IsDispatching() const { return m_nDispatchDepth > 0; }
  // Whether the control (or a parent of it) was removed and waits for the dispatch to end.
  bool IsBeingRemoved(const CControlUI* pControl) const;
  // While one lives, controls removed from the tree are deleted only when the outermost one
  // ends: code that goes on after a notification never works on a control already gone.
  class DispatchScope {
   public:
    explicit DispatchScope(CPaintManagerUI& pm) : pm_(pm) { ++pm_.m_nDispatchDepth; }
    ~DispatchScope() { pm_.EndDispatch(); }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

   private:
    CPaintManagerUI& pm_;
  };

  // Layout and painting.
  void NeedUpdate() { m_bUpdateNeeded = true; }
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  // Whether the window has sent its "windowinit" (its controls hold what the window loaded).
  bool IsWindowInitSent() const { return m_bWindowInitSent; }
  void Invalidate();
  void Invalidate(const RECT& rcItem);
  int GetInvalidateCount() const { return m_nInvalidate; }
  SIZE GetClientSize() const;
  void SetClientSize(SIZE sz);
  SIZE GetInitSize();
  void SetInitSize(int cx, int cy);
  RECT GetCaptionRect() const;
  void SetCaptionRect(const RECT& rcCaption) { m_rcCaption = rcCaption; }
  SIZE GetRoundCorner() const;
  void SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
  SIZE GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
  SIZE GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }
  // Lays the tree out now when something changed.
  void UpdateLayout();
  void Paint(HDC hDC, const RECT& rcPaint);
  void Paint(HDC hDC);
  // Renders the whole client area to a PNG file.
  bool RenderToPng(const std::string& path);

  // Notifications: synchronous; SendNotify returns after every notifier ran.
  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  void SendNotify(TNotifyUI& Msg);
  void SendNotify(CControlUI* pControl, const char* pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0);
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);
  // Sees every notification as it is sent, before the notifiers (the test driver records them).
  // Returns the observer it replaces.
  using NotifyObserver = std::function<void(const TNotifyUI&)>;
  NotifyObserver SetNotifyObserver(NotifyObserver observer) {
    NotifyObserver old = std::move(m_notifyObserver);
    m_notifyObserver = std::move(observer);
    return old;
  }

  // Focus, capture, hover.
  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* pControl);
  CControlUI* GetHover() const { return m_pEventHover; }
  bool IsCaptured() const { return m_bMouseCapture; }
  void SetCapture() { m_bMouseCapture = true; }
  void ReleaseCapture() { m_bMouseCapture = false; }
  POINT GetMousePos() const { return m_ptLastMousePos; }

  // Tooltips: the hovered control's tooltip shows once the pointer rested on it for the hover
  // time, and goes when the pointer leaves it, a button is pressed, the wheel turns or a key is
  // pressed.
  void SetHoverTime(int iTime) { m_iHoverTime = std::max(iTime, 1); }
  int GetHoverTime() const { return m_iHoverTime; }
  // The text of the tooltip shown now; empty when none is.
  CDuiString GetShownToolTip() const;
  // The tooltip's window once one was shown (tests look at where it is).
  CToolTipWnd* GetToolTipWindow() const { return m_pToolTip.get(); }

  // Control timers. Safe from any thread; the control receives UIEVENT_TIMER on the window's
  // thread. Re-arming an id replaces it.
  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  void RemoveAllTimers();
  bool HasTimer(CControlUI* pControl, UINT nTimerID) const;

  // DPI.
  CDPI* GetDPIObj() { return &m_dpi; }
  const CDPI* GetDPIObj() const { return &m_dpi; }
  void SetDPI(int iDPI);
  static void SetAllDPI(int iDPI);
  void ResetDPIAssets();

  // Fonts: shared fonts serve every window, own fonts only this one; an own font wins.
  int AddFont(int id, const char* pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
              bool bShared = false);
  void SetDefaultFont(const char* pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                      bool bShared = false);
  void RemoveAllFonts(bool bShared = false);
  // The font `id` scaled for the DPI; the default font for -1 or an unknown id.
  TFontInfo GetFontInfo(int id) const;
  // Has the faces of the window's fonts, in the language in force, worked out aside while the
  // window is still being built: its first paint then finds them made.
  void PrepareFontFacesAside() const;
  bool HasFont(int id) const;

  // Images, cached by name.
  const UiImage* GetImageEx(const char* bitmap, const char* type = nullptr, DWORD mask = 0);
  void RemoveImage(const char* bitmap);
  void RemoveAllImages();
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  // The parsed form of an image description and its modifier. A copy: descriptions composed
  // on the fly (a dragged picture's source) leave nothing behind.
  TDrawInfo GetDrawInfo(const char* pStrImage, const char* pStrModify = nullptr) const;

  // Attribute defaults per element class and named styles.
  void AddDefaultAttributeList(const char* pStrControlName, const char* pStrControlAttrList, bool bShared = false);
  const char* GetDefaultAttributeList(const char* pStrControlName) const;
  void AddStyle(const char* pName, const char* pStyle, bool bShared = false);
  const char* GetStyle(const char* pName) const;
  // A style of this window or a shared one, split into its attributes once: a style is applied
  // to many controls.
  const AttributeList* GetStyleAttributes(const char* pName) const;
  static void RemoveAllShared();
  // A style every window shares; false when there is none of that name.
  static bool GetSharedStyle(const char* pName, std::string* pStyle);

  // Frees a record the layer handed out (a chosen menu item); unknown pointers are traced and
  // left alone.
  static void DeletePtr(void* ptr);
  template <typename T>
  static T* NewPtr(T value) {
    T* p = new T(std::move(value));
    RegisterPtr(p, [p] { delete p; });
    return p;
  }

  // Messages of the window. True when handled; `lRes` is the result then.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Runs the calling thread's message loop until WM_QUIT.
  static int MessageLoop();
  static std::vector<CPaintManagerUI*> GetPaintManagers();
  // Whether `pm` is a manager that still exists.
  static bool IsAlive(const CPaintManagerUI* pm);

 private:
  static void RegisterPtr(void* p, std::function<void()> deleter);
  void DispatchEvent(CControlUI* pControl, TEventUI& event);
  void EndDispatch();
  void SetHover(CControlUI* pControl, POINT pt);
  void FireControlTimer(WPARAM id);
  TFontInfo GetUnscaledFontInfo(int id) const;
  void ShowToolTip();
  void HideToolTip();
  CControlUI* FindNamed(CControlUI* top, const char* name) const;

  // One handler per window message; each returns whether the message is handled.
  bool RunMessageFilters(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  void SendMouseEvent(int type, CControlUI* target, WPARAM wParam, LPARAM lParam);
  CControlUI* EnabledControlAt(POINT pt);
  bool OnWindowInit(LRESULT& lRes);
  bool OnSizeMessage(LPARAM lParam);
  bool OnPaintMessage();
  bool OnTimerMessage(WPARAM wParam, LRESULT& lRes);
  bool OnMouseMoveMessage(WPARAM wParam, LPARAM lParam);
  bool OnLeftButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam);
  bool OnLeftButtonUp(WPARAM wParam, LPARAM lParam);
  bool OnRightButtonDown(WPARAM wParam, LPARAM lParam);
  bool OnRightButtonUp(WPARAM wParam, LPARAM lParam);
  bool OnMouseWheelMessage(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  bool OnMouseLeaveMessage();
  bool OnKeyMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  bool OnSetCursorMessage(LRESULT& lRes);
  bool OnKillFocusMessage();
  void TakeWindowFocus();
  // The pointer's shape over `pControl`: the control sets it when it asks to (UIFLAG_SETCURSOR,
  // answering UIEVENT_SETCURSOR), else the arrow.
  void UpdateCursor(CControlUI* pControl, POINT pt);
  bool OnDestroyMessage();

  HWND m_hWndPaint = nullptr;
  CDuiString m_sName;
  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  bool m_bMouseCapture = false;
  POINT m_ptLastMousePos;
  bool m_bUpdateNeeded = true;
  int m_nInvalidate = 0;
  SIZE m_szClient;
  bool m_bClientSet = false;
  SIZE m_szInitWindowSize;
  RECT m_rcCaption;
  SIZE m_szRoundCorner;
  SIZE m_szMinWindow;
  SIZE m_szMaxWindow;
  CDPI m_dpi;
  int m_iHoverTime = 400;
  std::unique_ptr<CToolTipWnd> m_pToolTip;
  int m_nDispatchDepth = 0;
  bool m_bWindowInitSent = false;
  std::vector<CControlUI*> m_delayedCleanup;
  KeyedControls m_names;  // by name folded to lower case, as names are matched
  int m_nJoining = 0;     // InitControls under way
  KeyedControls m_optionGroups;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_filters;
  std::function<void(const TNotifyUI&)> m_notifyObserver;

  struct TimerInfo {
    CControlUI* control;
    UINT local_id;
    uintptr_t os_id;
  };
  mutable std::mutex m_timerMutex;
  std::vector<TimerInfo> m_timers;
  uintptr_t m_nextTimerId = kControlTimerFirstId;

  std::map<int, TFontInfo> m_fonts;
  TFontInfo m_defaultFont;
  bool m_bOwnDefaultFont = false;
  std::map<std::string, std::unique_ptr<UiImage>> m_images;
  // Names whose load failed: not read again on every repaint (a removal lets them be tried again).
  std::set<std::string> m_failedImages;
  std::map<std::string, std::string> m_defaultAttrs;
  struct Style {
    std::string text;
    AttributeList attributes;
  };
  std::map<std::string, Style, std::less<>> m_styles;
};

}  // namespace DuiLib
