#pragma once
// Window bases: CWindowWnd wraps one window of the window system; WindowImplBase builds its
// control tree from a skin layout, routes its messages (specific handlers, then
// HandleCustomMessage, then the paint manager, then the system default) and its
// notifications (message maps).
#include "platform/ui/builder.h"
#include "platform/ui/notify_pump.h"
#include "platform/ui/paint_manager.h"

namespace DuiLib {

inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
inline constexpr DWORD UI_WNDSTYLE_FRAME = 0x16CF0000, UI_WNDSTYLE_DIALOG = 0x16C80000, UI_WNDSTYLE_CHILD = 0x56000000,
                       WS_POPUP = 0x80000000, WS_CLIPCHILDREN = 0x02000000, WS_EX_TOOLWINDOW = 0x00000080,
                       WS_EX_TOPMOST = 0x00000008, WS_VISIBLE = 0x10000000, WS_CAPTION = 0x00C00000,
                       WS_CLIPSIBLINGS = 0x04000000, WS_EX_NOACTIVATE = 0x08000000;
inline constexpr UINT CS_DBLCLKS = 0x0008;

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // Creates the window on the calling thread. Null when the window system or the window's own
  // set-up refuses it.
  HWND Create(HWND hwndParent, const char* pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, void* hMenu = nullptr);
  HWND Create(HWND hwndParent, const char* pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
              void* hMenu = nullptr);
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Shows the window and runs a nested loop until it closes; returns the code given to Close,
  // 0 when the window was destroyed another way, -1 when it never existed or the program quit.
  // The object may be gone when this returns (a window that deletes itself in OnFinalMessage).
  int ShowModal();
  // Posts the close; a modal loop of this window ends with `nRet`.
  void Close(UINT nRet = 1);
  // Centres on the owner, else on the screen's work area.
  void CenterWindow();
  // Shows the pictures given for the id (SetIconPictures) as the window's icon on the display.
  void SetIcon(UINT nRes);
  UINT GetIcon() const { return m_nIcon; }
  void ResizeClient(int cx = -1, int cy = -1);
  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool IsZoomed() const;
  bool IsIconic() const;
  DWORD GetStyle() const { return m_dwStyle; }
  // The window object behind a handle of this process, while its window lives.
  static CWindowWnd* FromHandle(HWND hWnd);
  // The first live window object of this thread with that window class (owned ones included).
  static CWindowWnd* FindByClass(const char* class_name);
  DWORD GetExStyle() const { return m_dwExStyle; }

 protected:
  virtual const char* WindowClass() const = 0;
  virtual UINT GetClassStyle() const { return 0; }
  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Called once the window is gone (after WM_NCDESTROY, and only after every message handler of
  // this window that was running has returned). The object may delete itself here.
  virtual void OnFinalMessage(HWND hWnd);

  HWND m_hWnd = nullptr;
  UINT m_nIcon = 0;
  DWORD m_dwStyle = 0;
  DWORD m_dwExStyle = 0;

 private:
  LRESULT WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  int m_nDepth = 0;
  bool m_bFinalPending = false;
  bool m_bCreating = false;
  HWND m_hDeadWnd = nullptr;
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText,
                       public IToolTipCallBack {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  CPaintManagerUI& GetPaintManager() { return m_pm; }

  // Overridables.
  virtual void InitWindow() {}
  void OnFinalMessage(HWND hWnd) override;
  void Notify(TNotifyUI& msg) override;
  // The base answers the title-bar buttons: "closebtn" closes (0), "minbtn", "maxbtn" and
  // "restorebtn" send the system commands.
  virtual void OnClick(TNotifyUI& msg);
  virtual CDuiString GetSkinFolder() { return ""; }
  virtual CDuiString SkinFileName() = 0;
  CControlUI* CreateControl(const char* pstrClass) override;
  const char* QueryControlText(const char* lpstrId, const char* lpstrType) override;
  // The message filter: Enter and Escape go to ResponseDefaultKeyEvent; nothing is marked
  // handled.
  LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  // Enter: nothing (0). Escape: closes with 0 and answers 1.
  virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

  virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // The frame is the window's own: no system frame is drawn, the client area is the whole
  // window, and the hit test answers the caption rectangle of the skin as caption.
  virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  // Messages the specific handlers left: runs while still unhandled, before the paint manager.
  virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  DUI_DECLARE_MESSAGE_MAP()

 protected:
  // A DPI-change message (the new DPI in the low word of wParam, the suggested rectangle at
  // lParam): the paint manager takes the DPI and its assets, the window the rectangle without
  // activation or change of order, and the root is laid out again.
  void FollowDpiChange(WPARAM wParam, LPARAM lParam);

  CPaintManagerUI m_pm;
};

// The events of an embedded browser control. There is no browser here; windows that host one
// derive from this and override what they answer, the others keep these empty answers.
class CWebBrowserEventHandler {
 public:
  static constexpr LRESULT E_NOTIMPL = static_cast<LRESULT>(static_cast<int32_t>(0x80004001u));
  struct DOCHOSTUIINFO {
    DWORD cbSize = 0;
    DWORD dwFlags = 0;
    DWORD dwDoubleClick = 0;
  };
  virtual ~CWebBrowserEventHandler() = default;
  virtual void BeforeNavigate2(const char* url, bool& cancel) { (void)url, (void)cancel; }
  virtual void NavigateComplete2(const char* url) { (void)url; }
  virtual void NavigateError(const char* url, bool& cancel) { (void)url, (void)cancel; }
  virtual void TitleChange(const char* title) { (void)title; }
  virtual LRESULT GetHostInfo(DOCHOSTUIINFO* info) {
    (void)info;
    return E_NOTIMPL;
  }
  virtual LRESULT TranslateUrl(const char* url, std::string* translated) {
    (void)url, (void)translated;
    return E_NOTIMPL;
  }
};

}  // namespace DuiLib
