#pragma once
// A host for a native child window, and a list row built from its own layout file.
#include "platform/ui/list.h"

namespace DuiLib {

class CWndUI : public CControlUI {
 public:
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  // The hosted window; placed and shown with the control from then on.
  void Attach(HWND hWnd);
  HWND Detach();
  HWND GetHostedWindow() const { return m_hWnd; }

 protected:
  void PlaceChildWindow();
  HWND m_hWnd = nullptr;
};

class CComboEditContainerElementUI : public CListContainerElementUI, public INotifyUI {
 public:
  static constexpr const char* kItemLayout = "XML\\CustomControlXML\\ComboEditElementItem.xml";
  ~CComboEditContainerElementUI() override;
  const char* GetClass() const override;
  void* GetInterface(const char* pstrName) override;
  UINT GetControlFlags() const override;
  void DoInit() override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(const char* pstrName, const char* pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void Notify(TNotifyUI& msg) override;

  CControlUI* GetText1() const { return m_pText1; }
  CControlUI* GetText2() const { return m_pText2; }
  CControlUI* GetDelayEdit() const { return m_pDelayEdit; }

 protected:
  CControlUI* m_pText1 = nullptr;
  CControlUI* m_pText2 = nullptr;
  CControlUI* m_pDelayEdit = nullptr;
};

}  // namespace DuiLib
