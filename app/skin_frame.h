#pragma once
// The skin chooser: a popup under the title-bar button "skinbtn" that offers preset background
// pictures, preset colours, a reset and a picture of the user's own. Every choice goes out
// through the one skin observer of the process to its receivers (the main window).
#include <map>
#include <string>

#include "app/control_routes.h"
#include "platform/ui/ui.h"

namespace kavulo {

struct SkinChangedParam {
  bool isColour = false;
  DuiLib::DWORD colour = 0;  // ARGB; used when isColour
  std::string image;         // image description; used when !isColour
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase;

template <typename ReturnT, typename ParamT>
class ObserverImplBase {
 public:
  virtual ~ObserverImplBase() = default;
  virtual void AddReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  virtual void RemoveReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
  virtual ReturnT Broadcast(ParamT param) = 0;
  virtual ReturnT NotifyReceivers(ParamT param) = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase {
 public:
  virtual ~ReceiverImplBase() = default;
  virtual void AddObserver(ObserverImplBase<ReturnT, ParamT>* observer) = 0;
  virtual void RemoveObserver() = 0;
  virtual ReturnT Receive(ParamT param) = 0;
  virtual ReturnT Respond(ParamT param) = 0;
};

// Receivers by registration key, called in key order. User-interface thread only. An observer
// outlives its receivers (the skin observer is never destroyed).
template <typename ReturnT, typename ParamT>
class ObserverImpl : public ObserverImplBase<ReturnT, ParamT> {
 public:
  using Receiver = ReceiverImplBase<ReturnT, ParamT>;

  void AddReceiver(Receiver* receiver) override {
    if (!receiver) return;
    receivers_[count_] = receiver;
    receiver->AddObserver(this);
    ++count_;
  }
  // Forgets the first registration of `receiver` (in key order).
  void RemoveReceiver(Receiver* receiver) override {
    if (!receiver) return;
    for (auto it = receivers_.begin(); it != receivers_.end(); ++it)
      if (it->second == receiver) {
        receivers_.erase(it);
        return;
      }
  }
  ReturnT Broadcast(ParamT param) override {
    ForEach([&](Receiver* r) { r->Receive(param); });
    return ReturnT();
  }
  ReturnT NotifyReceivers(ParamT param) override {
    ForEach([&](Receiver* r) { r->Respond(param); });
    return ReturnT();
  }
  size_t ReceiverCount() const { return receivers_.size(); }

 private:
  // A receiver may register or leave while it is called: the walk goes over the keys as they
  // stood and skips a key that is gone by the time it comes.
  template <typename Fn>
  void ForEach(Fn fn) {
    std::map<int, Receiver*> snapshot = receivers_;
    for (auto& [key, receiver] : snapshot) {
      auto it = receivers_.find(key);
      if (it != receivers_.end() && it->second == receiver) fn(receiver);
    }
  }

  std::map<int, Receiver*> receivers_;
  int count_ = 0;
};

// A receiver leaves every observer it joined when it goes, so that no broadcast reaches an
// object that no longer exists.
template <typename ReturnT, typename ParamT>
class ReceiverImpl : public ReceiverImplBase<ReturnT, ParamT> {
 public:
  using Observer = ObserverImplBase<ReturnT, ParamT>;

  ReceiverImpl() = default;
  ReceiverImpl(const ReceiverImpl&) = delete;
  ReceiverImpl& operator=(const ReceiverImpl&) = delete;
  ~ReceiverImpl() override { ReceiverImpl::RemoveObserver(); }

  void AddObserver(Observer* observer) override {
    observers_[count_] = observer;
    ++count_;
  }
  // Leaves every observer it joined.
  void RemoveObserver() override {
    std::map<int, Observer*> observers;
    observers.swap(observers_);
    for (auto& [key, observer] : observers) observer->RemoveReceiver(this);
  }
  ReturnT Receive(ParamT) override { return ReturnT(); }
  ReturnT Respond(ParamT) override { return ReturnT(); }

 private:
  std::map<int, Observer*> observers_;
  int count_ = 0;
};

using SkinObserver = ObserverImpl<int, SkinChangedParam>;
using SkinReceiver = ReceiverImpl<int, SkinChangedParam>;

// The process's one skin observer; created on first use, never destroyed.
SkinObserver& GetSkinObserver();

// The chooser. It deletes itself when its window is gone; it closes when it loses the focus.
class CSkinFrame : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  // Stores both and opens the popup at once, placed under the anchor.
  CSkinFrame(DuiLib::HWND owner, DuiLib::CControlUI* anchor);
  // Opens a chooser; null (and nothing left behind) when its window could not be built.
  static CSkinFrame* Open(DuiLib::HWND owner, DuiLib::CControlUI* anchor);

  DuiLib::CPaintManagerUI& GetPaintManager() { return m_pm; }
  // The user data folder, where "main.ini" lies.
  static std::string GetSettingsPath();

  void Notify(DuiLib::TNotifyUI& msg) override;
  // The chooser's clicks, by control name.
  using Route = ControlRoute<CSkinFrame>;
  static std::span<const Route> Routes();

 protected:
  const char* WindowClass() const override { return "UISkinFrame"; }
  DuiLib::UINT GetClassStyle() const override { return DuiLib::CS_DBLCLKS; }
  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam) override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;

 private:
  ~CSkinFrame() override = default;
  DuiLib::LRESULT OnCreate();
  void Place();
  void ChooseOwnPicture();
  // Whether the picture loads; if not, the chooser says so.
  bool Usable(const std::string& image);
  // The chooser's line under its buttons (a text key; nullptr hides it).
  void Say(const char* text_key);
  static void SaveChoice(const char* flags, const std::string& image);
  void OnImageButton(const ControlEvent& e);
  void OnColourButton(const ControlEvent& e);
  void OnTab(const ControlEvent& e);
  void OnReset(const ControlEvent& e);
  void OnCustom(const ControlEvent& e);

  DuiLib::CPaintManagerUI m_pm;
  DuiLib::HWND m_hOwner = nullptr;
  DuiLib::CControlUI* m_pAnchor = nullptr;
};

}  // namespace kavulo
