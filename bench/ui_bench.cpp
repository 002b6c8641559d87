// What users feel of the UI layer: building a window's tree from its layout, and sending the
// notifications that clicks and value changes produce.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ui/ui.h"

namespace {

using namespace DuiLib;

// About 300 controls: 30 rows of a label, two buttons, two options, an edit, a slider, a check
// box and a progress bar, under one vertical layout.
std::string BigLayout() {
  std::string xml = "<Window size=\"1000,900\"><VerticalLayout name=\"root\" bkcolor=\"#FFFFFFFF\">";
  for (int r = 0; r < 30; ++r) {
    std::string n = std::to_string(r);
    xml += "<HorizontalLayout height=\"28\" childpadding=\"2\" inset=\"2,2,2,2\">";
    xml += "<Label name=\"label_" + n + "\" text=\"Row " + n + "\" width=\"80\" textcolor=\"#FF000000\"/>";
    xml += "<Button name=\"btn_a_" + n + "\" text=\"A\" width=\"40\" bkcolor=\"#FF2060A0\"/>";
    xml += "<Button name=\"btn_b_" + n + "\" text=\"B\" width=\"40\" hotbkcolor=\"#FF3070B0\"/>";
    xml += "<Option name=\"opt_a_" + n + "\" group=\"g" + n + "\" text=\"1\" width=\"40\" selected=\"true\"/>";
    xml += "<Option name=\"opt_b_" + n + "\" group=\"g" + n + "\" text=\"2\" width=\"40\"/>";
    xml += "<Edit name=\"edit_" + n + "\" width=\"120\" maxchar=\"16\"/>";
    xml += "<Slider name=\"slider_" + n + "\" width=\"200\" min=\"0\" max=\"100\" value=\"50\"/>";
    xml += "<CheckBox name=\"check_" + n + "\" width=\"30\"/>";
    xml += "<Progress name=\"prog_" + n + "\" value=\"30\" forecolor=\"#FF00A000\"/>";
    xml += "</HorizontalLayout>";
  }
  xml += "</VerticalLayout></Window>";
  return xml;
}

void BM_BuildLayout300Controls(benchmark::State& state) {
  const std::string xml = BigLayout();
  int controls = 0;
  for (auto _ : state) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(xml, STRINGorID(""), nullptr, &pm);
    pm.AttachDialog(root);
    pm.UpdateLayout();
    benchmark::DoNotOptimize(pm.FindControl("prog_29"));
    if (controls == 0) {
      auto* top = static_cast<CContainerUI*>(root->GetInterface("Container"));
      controls = 1 + top->GetCount() * 10;
    }
  }
  state.counters["controls"] = controls;
}
BENCHMARK(BM_BuildLayout300Controls)->Unit(benchmark::kMillisecond);

class Pump : public CNotifyPump, public INotifyUI {
 public:
  void Notify(TNotifyUI& msg) override { NotifyPump(msg); }
  void OnClick(TNotifyUI&) { ++clicks; }
  void OnSelect(TNotifyUI&) { ++selects; }
  void OnValue(TNotifyUI&) { ++values; }
  void OnOk(TNotifyUI&) { ++oks; }
  long clicks = 0, selects = 0, values = 0, oks = 0;
  DUI_DECLARE_MESSAGE_MAP()
};
DUI_BEGIN_MESSAGE_MAP(Pump, CNotifyPump)
DUI_ON_CLICK_CTRNAME("btn_a_29", OnOk)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_SELECTCHANGED, OnSelect)
DUI_ON_MSGTYPE(DuiLib::DUI_MSGTYPE_VALUECHANGED, OnValue)
DUI_END_MESSAGE_MAP()

// 10,000 notifications from controls of the big layout through a message map, as a window's
// dispatcher sees them.
void BM_Dispatch10000Notifications(benchmark::State& state) {
  CPaintManagerUI pm;
  CDialogBuilder builder;
  pm.AttachDialog(builder.Create(BigLayout(), STRINGorID(""), nullptr, &pm));
  Pump pump;
  pm.AddNotifier(&pump);
  CControlUI* senders[3] = {pm.FindControl("btn_a_29"), pm.FindControl("opt_b_3"), pm.FindControl("slider_7")};
  const char* types[3] = {DUI_MSGTYPE_CLICK, DUI_MSGTYPE_SELECTCHANGED, DUI_MSGTYPE_VALUECHANGED};
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) pm.SendNotify(senders[i % 3], types[i % 3]);
  }
  benchmark::DoNotOptimize(pump.oks + pump.selects + pump.values);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Dispatch10000Notifications)->Unit(benchmark::kMillisecond);

}  // namespace
