#include "gamemode/game_mode_page.h"

#include <algorithm>

#include "app/device_pages.h"
#include "controls/wp_button.h"
#include "device/json_access.h"
#include "device/keyboard_device.h"
#include "device/mouse_device.h"
#include "platform/core/trace.h"
#include "platform/ui/paint_manager.h"
#include "platform/ui/ui.h"

namespace kavulo {

namespace {

constexpr int kHardwarePlaces = 7;
// Half the card's design size: in the 800 x 572 window six cards with their gaps fill the 768 px
// between the margins, and two rows the height left below the bars, a power row included.
constexpr int kCardWidth = 113;
constexpr int kRowHeight = 164;
constexpr int kCardGap = 13;
constexpr int kCardsPerRow = 6;
constexpr int kCardsPerPage = 2 * kCardsPerRow;
constexpr int kPageTabWidth = 16, kPageTabGap = 10;
constexpr int kFirstSpecialSlot = 5, kLastSpecialSlot = 9;
constexpr DuiLib::DWORD kSpecialCardColour = 0xFF0099FF;

const PagedCardNames kSoftwareNames = {
    "krevo_gm_page_bar", "krevo_gm_bar", "krevo_gm_page_option", "krevo_gm_page_tabbar", "krevo_gm_page_layout",
    kGameModeCardPrefix, nullptr};
const PagedCardNames kLibraryNames = {
    "krevo_gm_Q740_page_bar",    "krevo_Q740_gm_bar", "krevo_Q740_gm_page_option", "krevo_Q740_gm_page_tabbar",
    "krevo_Q740_gm_page_layout", kLibraryCardPrefix,  kLibraryAddCardName};

template <typename T>
T* Cast(DuiLib::CControlUI* c, const char* iface) {
  return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
}

void SelectPage(DuiLib::CControlUI* c, int page) {
  if (auto* tabs = Cast<DuiLib::CTabLayoutUI>(c, "TabLayout")) tabs->SelectItem(page);
}

void ShowControl(DuiLib::CControlUI* c, bool visible) {
  if (c) c->SetVisible(visible);
}

std::string Indexed(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

GameModePage::GameModePage(GameModeHost& host) : GameModePage(host, GameModeStore()) {}
GameModePage::GameModePage(GameModeHost& host, GameModeStore store) : host_(host), store_(std::move(store)) {}

DuiLib::CWPButton* GameModePage::Card(const std::string& name) const {
  return Cast<DuiLib::CWPButton>(host_.FindControl(name.c_str()), "WPButton");
}

std::vector<std::string> GameModePage::HardwareGameModeStems() const {
  std::vector<std::string> stems;
  const Json::Value& entries = ListEntries(list_);
  const int hw = host_.game_mode_state().hardware_count;
  for (int i = 0; i < hw && i < static_cast<int>(entries.size()); ++i)
    stems.push_back(EntryStem(entries[static_cast<Json::ArrayIndex>(i)]));
  return stems;
}

DuiLib::CWPButton* GameModePage::AddCard(DuiLib::CContainerUI* parent, int type, const char* name, int height) {
  auto* card = new DuiLib::CWPButton;
  parent->Add(card);
  // Styles of the window apply only once the card is in it.
  card->SetAttribute("style", "gm_btn_style");
  card->SetFixedWidth(kCardWidth);
  card->SetFixedHeight(height);
  card->SetTextStyle((card->GetTextStyle() & ~0x2Fu) | DuiLib::DT_WORDBREAK | DuiLib::DT_END_ELLIPSIS);
  if (name) card->SetName(name);
  card->SetCardType(type);
  return card;
}

void GameModePage::FillCard(DuiLib::CWPButton* card, const Json::Value& entry) {
  card->SetGameImage(JsonString(entry, "GameImagePath").c_str());
  card->SetModeName(JsonString(entry, "game_mode").c_str());
  // The profile stem: empty for one that may name no file.
  card->SetUserData(EntryStem(entry).c_str());
  card->SetIndicatorColour(EntryColour(entry));
}

void GameModePage::CenterTabs(DuiLib::CContainerUI* bar, int pages) {
  const int width = host_.paint_manager().GetClientSize().cx;
  const int scale = std::max(1, host_.paint_manager().GetDPIObj()->GetScale());
  const int left = (width - (kPageTabWidth * pages + kPageTabGap * (pages - 1))) / 2 * 100 / scale;
  bar->SetInset(DuiLib::RECT{std::max(0, left), 0, 0, 0});
  bar->SetChildPadding(kPageTabGap);
  bar->SetChildVAlign(DuiLib::DT_VCENTER);
}

void GameModePage::BuildPages(const PagedCardNames& names, const Json::Value& list, int first) {
  auto* tab_bar = Cast<DuiLib::CContainerUI>(host_.FindControl(names.tab_bar), "Container");
  auto* pages_tab = Cast<DuiLib::CTabLayoutUI>(host_.FindControl(names.pages), "TabLayout");
  if (!tab_bar || !pages_tab) {
    DebugTrace("the game-mode page lacks %s or %s", names.tab_bar, names.pages);
    return;
  }
  const Json::Value& entries = ListEntries(list);
  const int count = static_cast<int>(entries.size());
  const int soft = std::max(0, count - first);
  const int pages = soft / kCardsPerPage + 1;
  tab_bar->RemoveAll();
  CenterTabs(tab_bar, pages);
  pages_tab->RemoveAll();
  const int full = kCardsPerPage * (soft / kCardsPerPage);
  const int rem = soft % kCardsPerPage;
  const int row0 = std::min(rem, kCardsPerRow), row1 = rem < kCardsPerRow ? 0 : rem - kCardsPerRow;
  int e = first;
  DuiLib::COptionUI* first_tab = nullptr;
  for (int l = 0; l < pages; ++l) {
    auto* tab = new DuiLib::CCheckBoxUI;
    tab_bar->Add(tab);
    const std::string tab_name = names.option_prefix + ("_" + std::to_string(l));
    tab->SetName(tab_name.c_str());
    tab->SetAttribute("style", "treenode_checkbox_style");
    tab->SetGroup(names.option_group);
    tab->BindTabLayoutName(names.pages);
    tab->BindTabIndex(l);
    tab->SetUserData(tab_name.c_str());
    if (!first_tab) first_tab = tab;
    auto* page = new DuiLib::CVerticalLayoutUI;
    pages_tab->Add(page);
    page->SetName((names.layout_prefix + ("_" + std::to_string(l))).c_str());
    page->SetChildPadding(3);
    for (int m = 0; m < 2; ++m) {
      auto* row = new DuiLib::CHorizontalLayoutUI;
      page->Add(row);
      row->SetName((names.layout_prefix + ("_" + std::to_string(l) + "_" + std::to_string(m))).c_str());
      row->SetFixedHeight(kRowHeight);
      row->SetChildPadding(kCardGap);
      for (int col = 0; col < kCardsPerRow; ++col) {
        const bool last_page = kCardsPerPage * l + kCardsPerRow * m + col >= full;
        const bool add_here = m == 0 ? col == row0 : col == row1 && row0 == kCardsPerRow;
        if ((!last_page || col < (m == 0 ? row0 : row1)) && e < count) {
          const std::string name = Indexed(names.card_prefix, e);
          DuiLib::CWPButton* card = AddCard(row, DuiLib::CWPButton::kGameModeCard, name.c_str(), kRowHeight);
          FillCard(card, entries[static_cast<Json::ArrayIndex>(e)]);
          card->SetLedColor(0);
          ++e;
        } else if (last_page && add_here) {
          AddCard(row, DuiLib::CWPButton::kAddCard, names.add_name, kRowHeight);
        } else {
          AddCard(row, DuiLib::CWPButton::kBlank, nullptr, kRowHeight);
        }
      }
    }
  }
  if (first_tab) {
    first_tab->Selected(false, true);
    first_tab->Selected(true, true);
  }
  pages_tab->SelectItem(0);
}

void GameModePage::BuildGameModePage() {
  GameModeSlotState& gm = host_.game_mode_state();
  DebugTrace("开始布局");
  list_ = store_.Read(GameModeListFile::kGameModes);
  const Json::Value& entries = ListEntries(list_);
  int hw = CountHardwareEntries(list_);
  if (hw > kMaxHardwareEntries) {
    // More would take the special slots' numbers; the rest show as software entries.
    DebugTrace("%d hardware game modes in the list: the first %d are used", hw, kMaxHardwareEntries);
    hw = kMaxHardwareEntries;
  }
  gm.hardware_count = hw;
  gm.active_slot = SelectionIndex(list_, hw);

  auto* software_pages = Cast<DuiLib::CContainerUI>(host_.FindControl("krevo_gm_bar"), "Container");
  if (software_pages) software_pages->RemoveAll();
  DebugTrace("开始布局1");
  links_ = LinksFromGameModes(list_, hw);
  auto* bar = Cast<DuiLib::CContainerUI>(host_.FindControl("krevo_Hardware_gm_bar"), "Container");
  if (bar) {
    bar->RemoveAll();
    bar->SetChildPadding(kCardGap);
    bar->Add(new DuiLib::CControlUI);
    const int height = bar->GetFixedHeight() > 0 ? bar->GetFixedHeight() : kRowHeight;
    for (int k = 0; k < kHardwarePlaces; ++k) {
      if (k < hw && k < static_cast<int>(entries.size())) {
        const Json::Value& entry = entries[static_cast<Json::ArrayIndex>(k)];
        DuiLib::CWPButton* card =
            AddCard(bar, DuiLib::CWPButton::kGameModeCard, Indexed(kGameModeCardPrefix, k).c_str(), height);
        FillCard(card, entry);
      } else if (k == hw) {
        DuiLib::CWPButton* card = AddCard(bar, DuiLib::CWPButton::kSpecialCard, kSpecialCardName, height);
        card->SetGameImage("gamemode/vigil_oxa_off_hand.png");
        card->SetModeName("特殊GM测试");
        card->SetLedColor(kSpecialCardColour);
        card->SetIndicatorColour(kSpecialCardColour);
        card->SetVisible(false);
      } else if (k == hw + 1) {
        AddCard(bar, DuiLib::CWPButton::kAddCard, kHardwareAddCardName, height)->SetVisible(false);
      } else {
        AddCard(bar, DuiLib::CWPButton::kBlank, nullptr, height);
      }
    }
    bar->Add(new DuiLib::CControlUI);
  }
  BuildPages(kSoftwareNames, list_, hw);

  if (host_.FindSoftwareModeModel()) {
    if (hw < kMaxHardwareEntries) ShowControl(Card(kHardwareAddCardName), true);
  } else {
    // Devices without on-board profiles keep one profile: only the first game mode applies.
    for (int k = 0; k < hw; ++k) {
      if (DuiLib::CWPButton* card = Card(Indexed(kGameModeCardPrefix, k))) {
        card->SetShowSwatch(false);
        if (k > 0) card->SetVisible(false);
      }
    }
    ShowControl(Card(kHardwareAddCardName), false);
  }
  BuildGameLibraryPage();
  host_.UpdateGameModeTabs(false);

  DebugTrace("布局结束");
  SelectGameModeButton(gm.active_slot);
  RefreshAllPages();
  host_.pages().WriteMouseOnboardProfiles(0, 0);
  host_.pages().WriteKeyboardOnboardProfiles(0, 0);

  if (gm.m_bSpecialGm) {
    int kind = host_.init_done() ? JsonInt(store_.Read(GameModeListFile::kSpecial), "SpecialGmSelectIndex") : 0;
    if (kind < 0 || kind > 4) kind = 4;
    gm.special_kind = kind;
    host_.pages().UpdateSpecialGameMode(2, static_cast<LPARAM>(kind));
  }
  if (DuiLib::CControlUI* root = host_.paint_manager().GetRoot()) {
    root->NeedUpdate();
    root->Invalidate();
  }
}

void GameModePage::BuildGameLibraryPage() {
  GameModeSlotState& gm = host_.game_mode_state();
  library_ = store_.Read(GameModeListFile::kGameLibrary);
  DebugTrace("开始布局");
  gm.library_slot = SelectionIndex(library_, EntryCount(library_));
  gm.shown_library_slot = gm.library_slot;
  DebugTrace("Q740开始布局1");
  BuildPages(kLibraryNames, library_, 0);
  SelectGameLibraryButton();
  if (DuiLib::CControlUI* root = host_.paint_manager().GetRoot()) root->Invalidate();
}

void GameModePage::SetNameLabel(const std::string& text, bool show) {
  if (DuiLib::CControlUI* label = host_.FindControl("gm_name_label")) {
    label->SetText(text.c_str());
    if (show) label->SetVisible(true);
  }
}

std::string GameModePage::NameLabelText() const {
  DuiLib::CControlUI* label = host_.FindControl("gm_name_label");
  return label ? label->GetText().str() : std::string();
}

void GameModePage::GiveMiceTheName() {
  const std::string name = NameLabelText();
  for (CZolvarisUSBDevice* d : host_.mice())
    if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(d)) mouse->SetMacroName(name);
}

void GameModePage::SelectGameModeButton(int slot) {
  GameModeSlotState& gm = host_.game_mode_state();
  for (int i = 0; i < gm.hardware_count; ++i) {
    DuiLib::CWPButton* card = Card(Indexed(kGameModeCardPrefix, i));
    if (!card) continue;
    const std::string stem = card->GetUserData().str();
    if (i == 0) {
      host_.SetShownProfileStem(stem);
      host_.SetFirstCardStem(stem);
    }
    if (i != gm.active_slot) {
      card->SetChecked(false);
      continue;
    }
    card->SetChecked(true);
    SetNameLabel(card->GetModeName().str(), false);
    host_.SetShownProfileStem(stem);
    host_.SetIndicatorColour(card->GetLedColor());
    if (DuiLib::CWPButton* special = Card(kSpecialCardName)) special->SetChecked(false);
    gm.viewed_slot = i;
    gm.m_bSpecialGmSelected = false;
    store_.StoreSelection(GameModeListFile::kGameModes, gm.active_slot);
    DebugTrace("选中的GM编号是   %d,硬件GM的个数是  %d", gm.active_slot, gm.hardware_count);
  }
  if (gm.active_slot >= gm.hardware_count && gm.active_slot >= kFirstSpecialSlot &&
      gm.active_slot <= kLastSpecialSlot) {
    if (DuiLib::CWPButton* special = Card(kSpecialCardName)) {
      special->SetChecked(true);
      SetNameLabel(special->GetModeName().str(), false);
      host_.SetShownProfileStem(special->GetUserData().str());
      host_.SetIndicatorColour(special->GetLedColor());
      gm.viewed_slot = -1;
      gm.m_bSpecialGmSelected = true;
    }
  }
  auto tag = [slot](const std::vector<CZolvarisUSBDevice*>& devices) {
    for (CZolvarisUSBDevice* d : devices) d->SetGameModeTag(d->HasOnboardProfiles() ? slot : 0);
  };
  tag(host_.keyboards());
  tag(host_.mice());
  tag(host_.pads());
  GiveMiceTheName();
}

void GameModePage::SelectGameLibraryButton() {
  const GameModeSlotState& gm = host_.game_mode_state();
  for (int n = 0; n < EntryCount(library_); ++n) {
    DuiLib::CWPButton* card = Card(Indexed(kLibraryCardPrefix, n));
    if (!card) continue;
    DebugTrace("%s", card->GetName().GetData());
    if (n != gm.library_slot) {
      card->SetChecked(false);
      continue;
    }
    card->SetChecked(true);
    SetNameLabel(card->GetModeName().str(), false);
    host_.SetLibraryProfileStem(card->GetUserData().str());
    store_.StoreSelection(GameModeListFile::kGameLibrary, gm.library_slot);
  }
}

void GameModePage::EnableRepeatTest(bool active, bool keyboards_without_profiles) {
  DuiLib::CControlUI* input = host_.FindControl("krevo_kb_Repeat_input");
  if (input) {
    input->SetEnabled(active);
    input->SetText("");
  }
  if (DuiLib::CControlUI* reset = host_.FindControl("krevo_kb_Reset_Repeat_btn")) reset->SetEnabled(active);
  for (CZolvarisUSBDevice* d : host_.keyboards()) {
    auto* keyboard = dynamic_cast<CZolvarisKeyboardDevice*>(d);
    if (!keyboard) continue;
    keyboard->ClearRepeatTest();
    keyboard->EnableRepeatTest(active || (keyboards_without_profiles && !keyboard->HasOnboardProfiles()) ? 1 : 0);
  }
}

DuiLib::CWPButton* GameModePage::OpenCardSettings(const std::string& name) {
  DuiLib::CWPButton* card = Card(name);
  if (!card) {
    DebugTrace("no card %s", name.c_str());
    return nullptr;
  }
  SelectPage(host_.FindControl("krevo_bar"), 1);
  host_.game_mode_state().m_bSpecialGmSelected = false;
  ShowControl(host_.FindControl("gamemodebtn"), true);
  SetNameLabel(card->GetModeName().str(), true);
  GiveMiceTheName();
  return card;
}

void GameModePage::ShowGameModeSettings(const std::string& name, int n) {
  DuiLib::CWPButton* card = OpenCardSettings(name);
  if (!card) return;
  GameModeSlotState& gm = host_.game_mode_state();
  host_.SetShownProfileStem(card->GetUserData().str());
  host_.SetIndicatorColour(card->GetLedColor());
  gm.viewed_slot = n;
  gm.game_mode_view = n < gm.hardware_count;
  RefreshAllPages();
  const bool active = host_.IsViewedSlotActive();
  EnableRepeatTest(active, !active && gm.game_mode_view && gm.active_slot == 0);
  host_.ShowHardwareGameModeDevices(false);
  host_.ShowSoftwareModeDevices(!(gm.game_mode_view && host_.FindSoftwareModeModel() && gm.viewed_slot > 0));
}

void GameModePage::MarkDriverMiceCurrent(bool current) {
  for (CZolvarisUSBDevice* d : host_.mice())
    if (auto* mouse = dynamic_cast<CZolvarisMouseDevice*>(d); mouse && mouse->IsDriverMode())
      mouse->SetCurrentProfile(current ? 1 : 0);
}

void GameModePage::ShowGameLibrarySettings(const std::string& name, int n) {
  DuiLib::CWPButton* card = OpenCardSettings(name);
  if (!card) return;
  GameModeSlotState& gm = host_.game_mode_state();
  host_.SetLibraryProfileStem(card->GetUserData().str());
  host_.SetLibraryView(true);
  gm.shown_library_slot = n;
  MarkDriverMiceCurrent(gm.shown_library_slot == gm.library_slot);
  RefreshAllPages();
  host_.ShowHardwareGameModeDevices(true);
}

void GameModePage::LeaveGameModeView() {
  GameModeSlotState& gm = host_.game_mode_state();
  SelectPage(host_.FindControl("krevo_bar"), 0);
  const int kind = gm.special_kind;
  gm.m_bSpecialGmSelected =
      kind != 4 && ((kind >= 1 && kind <= 3) || (kind == 0 && gm.active_slot == kFirstSpecialSlot));
  gm.viewed_slot = gm.m_bSpecialGmSelected ? -1 : gm.active_slot;
  gm.game_mode_view = gm.viewed_slot == -1 || gm.viewed_slot < gm.hardware_count;
  gm.shown_library_slot = gm.library_slot;
  MarkDriverMiceCurrent(true);
  ShowControl(host_.FindControl("gamemodebtn"), false);
  if (DuiLib::CControlUI* label = host_.FindControl("gm_name_label")) {
    label->SetText("");
    label->SetVisible(false);
  }
  SelectGameModeButton(gm.active_slot);
  SelectGameLibraryButton();
  RefreshAllPages();
}

void GameModePage::RefreshPageSequence() {
  DevicePageServices& pages = host_.pages();
  pages.LoadProfilePages();
  pages.LoadMouseLightSettings();
  pages.LoadKeyboardLightSettings();
  pages.LoadHubLightSettings();
  pages.LoadPadLightSettings();
  pages.LoadHeadsetLightSettings();
  pages.LoadSynchroLight();
  host_.LoadMacroNames();
  pages.ShowKeyboardKeyMap(0);
  host_.RefreshKeyInfoList(0);
}

void GameModePage::RefreshAllPages() {
  RefreshPageSequence();
  host_.pages().PushProfileNameToDevices();
}

void GameModePage::RefreshAllPagesAndDevices() {
  RefreshPageSequence();
  for (const auto* list : {&host_.keyboards(), &host_.pads()})
    for (CZolvarisUSBDevice* d : *list) LoadShownProfile(host_, *d, true);
  for (CZolvarisUSBDevice* d : host_.mice()) LoadShownProfile(host_, *d, !d->IsDriverMode());
}

}  // namespace kavulo
