#pragma once
// The game-mode page of the main window: the cards built from the lists, the card in force marked
// and stored, the switch between the card overview and one card's settings, and the refresh of
// every settings page from the game mode shown.
#include <json/value.h>

#include <string>
#include <vector>

#include "app/game_modes.h"
#include "gamemode/foreground_switch.h"
#include "pages/game_mode_store.h"

namespace DuiLib {
class CContainerUI;
class CWPButton;
}  // namespace DuiLib

namespace kavulo {

// The card names and their text style.
inline constexpr const char* kGameModeCardPrefix = "krevo_gm_button_";
inline constexpr const char* kLibraryCardPrefix = "krevo_gm_Q740_button_";
inline constexpr const char* kSpecialCardName = "krevo_gm_special";
inline constexpr const char* kHardwareAddCardName = "krevo_gm_hard_add";
inline constexpr const char* kLibraryAddCardName = "krevo_gm_Q740_add";

// The controls of one list's pages of cards.
struct PagedCardNames {
  const char* tab_bar;
  const char* pages;
  const char* option_prefix;
  const char* option_group;
  const char* layout_prefix;
  const char* card_prefix;  // followed by the entry's index
  const char* add_name;     // null: the add card has no name
};

class GameModePage {
 public:
  explicit GameModePage(GameModeHost& host);
  GameModePage(GameModeHost& host, GameModeStore store);

  void BuildGameModePage();
  void BuildGameLibraryPage();
  void SelectGameModeButton(int slot);
  void SelectGameLibraryButton();
  void ShowGameModeSettings(const std::string& card, int n);
  void ShowGameLibrarySettings(const std::string& card, int n);
  void LeaveGameModeView();
  void RefreshAllPages();
  void RefreshAllPagesAndDevices();

  // The stems of the hardware game modes as the page last loaded them.
  std::vector<std::string> HardwareGameModeStems() const;
  // Linked programs of the hardware game modes as the page last loaded them, with their slots.
  const GameProcessLinks& process_links() const { return links_; }
  GameModeStore& store() { return store_; }

  // The keyboard repeat test is usable while the game mode shown is the one in force; with
  // `keyboards_without_profiles` also on keyboards that keep one profile.
  void EnableRepeatTest(bool active, bool keyboards_without_profiles);
  // A card of the page by name; null when there is none.
  DuiLib::CWPButton* Card(const std::string& name) const;

 private:
  // The list's pages of cards from entry `first` on: tab bar, pages of two rows of six places, the
  // add card behind the last entry.
  void BuildPages(const PagedCardNames& names, const Json::Value& list, int first);
  void CenterTabs(DuiLib::CContainerUI* bar, int pages);
  DuiLib::CWPButton* AddCard(DuiLib::CContainerUI* parent, int type, const char* name, int height);
  void FillCard(DuiLib::CWPButton* card, const Json::Value& entry);
  // A card's settings shown ("krevo_bar" page 1, the back button, the name); null without the card.
  DuiLib::CWPButton* OpenCardSettings(const std::string& name);
  // Mice in driver mode: whether the game-library entry shown is the selected one.
  void MarkDriverMiceCurrent(bool current);
  void SetNameLabel(const std::string& text, bool show);
  std::string NameLabelText() const;
  void GiveMiceTheName();
  void RefreshPageSequence();

  GameModeHost& host_;
  GameModeStore store_;
  Json::Value list_, library_;
  GameProcessLinks links_;
};

}  // namespace kavulo
