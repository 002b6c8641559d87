// The shipped skin as the build lays it out beside the programs holds every control the code looks
// up or routes events from, every text key the code names, in every language, and every picture
// the code names.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_wnd.h"
#include "app/skin_frame.h"

namespace kavulo::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSkin = KAVULO_SKIN_DIR;
const fs::path kSource = KAVULO_SOURCE_DIR;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Control names compare ignoring case, as the look-ups do.
std::set<std::string> LayoutNames() {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(kSkin)) {
    if (entry.path().extension() != ".xml" || entry.path().parent_path().filename() == "lang") continue;
    pugi::xml_document doc;
    if (!doc.load_file(entry.path().c_str())) continue;
    for (pugi::xpath_node n : doc.select_nodes("//*[@name]")) names.insert(Lower(n.node().attribute("name").value()));
  }
  return names;
}

// A name, or (ending in "_") a prefix followed by an index.
bool Holds(const std::set<std::string>& names, const std::string& wanted) {
  const std::string w = Lower(wanted);
  if (w.empty() || w.back() != '_') return names.count(w) != 0;
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.rfind(w, 0) == 0; });
}

// The program's own sources above the platform layers, with their paths.
std::map<std::string, std::string> Sources() {
  std::map<std::string, std::string> out;
  for (const char* folder : {"app", "pages", "editor", "gamemode", "cloud", "device", "controls"}) {
    if (!fs::exists(kSource / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      out[fs::relative(entry.path(), kSource).string()] = text.str();
    }
  }
  return out;
}

// Every first capture of `pattern` in the sources, with where it stands.
std::multimap<std::string, std::string> Matches(const std::string& pattern) {
  std::multimap<std::string, std::string> out;
  const std::regex re(pattern);
  for (const auto& [path, text] : Sources())
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.emplace((*it)[1], path);
  return out;
}

std::set<std::string> LanguageKeys(const std::string& lang) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file((kSkin / "lang" / (lang + ".xml")).c_str())) << lang;
  std::set<std::string> ids;
  for (pugi::xml_node t : doc.child("Language").children("Text")) ids.insert(t.attribute("id").value());
  return ids;
}

template <class Route>
void ExpectRoutedNamesIn(std::span<const Route> routes, const std::set<std::string>& names,
                         const std::set<std::string>& built_at_run_time) {
  for (const Route& r : routes) {
    if (r.match == RouteName::kAny || built_at_run_time.count(r.name)) continue;
    EXPECT_TRUE(Holds(names, r.name)) << "routed, not in the skin: " << r.name;
  }
}

// The control names the code looks up, with where.
std::multimap<std::string, std::string> LookedUpNames() {
  return Matches(
      R"re(\b(?:Find|FindControl|FindOption|FindPage|FindPageControl|FindByName|FindSubControlByName)\((?:[^,()"]*,\s*)?"([^"]+)")re");
}

TEST(ShippedSkin, HoldsEveryControlTheCodeRoutesOrLooksUp) {
  const std::set<std::string> names = LayoutNames();
  ASSERT_GT(names.size(), 100u) << kSkin;
  // The game-mode cards, added by the game-mode page from the game-mode lists (the add and
  // special cards among them).
  std::set<std::string> later = {"krevo_gm_button_", "krevo_gm_Q740_button_", "krevo_gm_hard_add", "krevo_gm_special"};
  // The game-mode page's tabs and buttons come with that page's layout; once it is in, all of them.
  const std::set<std::string> game_mode_page = {"Hardware_gm_tab_option", "Software_gm_tab_option",
                                                "Q740_gm_tab_option",     "krevo_gm_page_bar_tab",
                                                "krevo_gm_hard_add",      "krevo_gm_special"};
  if (!Holds(names, "krevo_gm_page_bar_tab")) later.insert(game_mode_page.begin(), game_mode_page.end());
  ExpectRoutedNamesIn(CMainWnd::Routes(), names, later);
  ExpectRoutedNamesIn(CSkinFrame::Routes(), names, {});
  const auto looked_up = LookedUpNames();
  EXPECT_GT(looked_up.size(), 20u);
  for (const auto& [name, path] : looked_up) {
    if (later.count(name)) continue;
    EXPECT_TRUE(Holds(names, name)) << path << " looks up " << name;
  }
}

// The device pictures of the main window take a rubber band: each is a select panel.
TEST(ShippedSkin, DevicePicturesAreSelectPanels) {
  std::map<std::string, std::string> classes;
  for (const auto& entry : fs::directory_iterator(kSkin)) {
    if (entry.path().extension() != ".xml") continue;
    pugi::xml_document doc;
    if (!doc.load_file(entry.path().c_str())) continue;
    for (pugi::xpath_node n : doc.select_nodes("//*[@name]"))
      classes.emplace(n.node().attribute("name").value(), n.node().name());
  }
  for (const char* panel :
       {"krevokb_key", "ms_seting_layout_1", "krevohub_dkey", "krevomousepad_dkey", "krevoheadset_dkey"})
    EXPECT_EQ(classes[panel], "SelectPanel") << panel;
}

TEST(ShippedSkin, EveryLanguageHasEveryKeyTheSkinAndTheCodeName) {
  const std::vector<std::string> langs = {"en", "zh_CN", "zh_TW"};
  std::map<std::string, std::set<std::string>> keys;
  for (const auto& lang : langs) keys[lang] = LanguageKeys(lang);
  for (const auto& lang : langs) EXPECT_EQ(keys[lang], keys["en"]) << lang << " differs from en";
  std::multimap<std::string, std::string> wanted;
  // Texts of the layouts: every text, and the tool tips that are language keys.
  for (const auto& entry : fs::recursive_directory_iterator(kSkin)) {
    if (entry.path().extension() != ".xml" || entry.path().parent_path().filename() == "lang") continue;
    pugi::xml_document doc;
    if (!doc.load_file(entry.path().c_str())) continue;
    const std::string file = fs::relative(entry.path(), kSkin).string();
    for (pugi::xpath_node n : doc.select_nodes("//*[@text]"))
      if (*n.node().attribute("text").value()) wanted.emplace(n.node().attribute("text").value(), file);
    for (pugi::xpath_node n : doc.select_nodes("//*[@tooltip][@resourcetext='true']"))
      wanted.emplace(n.node().attribute("tooltip").value(), file);
  }
  // Keys the code names: notices, key texts, tool tips.
  // A name the code looks up as a control (a label "..._text") is none.
  const auto looked_up = LookedUpNames();
  for (const auto& m :
       Matches(R"re("(message_text_\d+|[A-Za-z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)*_text|Phone_type_[a-z_]+)")re"))
    if (!looked_up.count(m.first)) wanted.insert(m);
  // The device bar's tool tips, one per device kind that has its pictures.
  for (const auto& entry : fs::directory_iterator(kSkin / "common" / "device_ico")) {
    const std::string file = entry.path().filename().string();
    const auto at = file.find("_device_normal.png");
    if (at != std::string::npos) wanted.emplace(file.substr(0, at) + "_device_name_text", "common/device_ico");
  }
  EXPECT_GT(wanted.size(), 100u);
  for (const auto& [key, where] : wanted)
    for (const auto& lang : langs)
      EXPECT_TRUE(keys[lang].count(key)) << lang << " lacks " << key << " (" << where << ")";
}

// Title-bar buttons are pictures only: each says what it does in a tooltip of the language.
TEST(ShippedSkin, EveryTitleBarButtonHasATooltipKey) {
  int seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSkin)) {
    if (entry.path().extension() != ".xml") continue;
    pugi::xml_document doc;
    if (!doc.load_file(entry.path().c_str())) continue;
    for (const char* name : {"menubtn", "minbtn", "maxbtn", "restorebtn", "closebtn", "gamemodebtn", "cloudbtn",
                             "vigiloxasbtn", "skinbtn", "setbtn"})
      for (pugi::xpath_node n : doc.select_nodes(("//Button[@name='" + std::string(name) + "']").c_str())) {
        ++seen;
        EXPECT_EQ(n.node().attribute("tooltip").value(), std::string(name) + "_tip")
            << entry.path().filename() << " " << name;
        EXPECT_STREQ(n.node().attribute("resourcetext").value(), "true") << entry.path().filename() << " " << name;
      }
  }
  EXPECT_GT(seen, 30);
}

TEST(ShippedSkin, HoldsEveryPictureTheLayoutsAndTheCodeName) {
  const std::regex picture(R"re(([A-Za-z0-9_/.\-]+\.png))re");
  std::multimap<std::string, std::string> wanted = Matches(R"re(file='([A-Za-z0-9_/.\-]+\.png)')re");
  for (const auto& entry : fs::recursive_directory_iterator(kSkin)) {
    if (entry.path().extension() != ".xml") continue;
    pugi::xml_document doc;
    if (!doc.load_file(entry.path().c_str())) continue;
    for (pugi::xpath_node n : doc.select_nodes("//*"))
      for (pugi::xml_attribute a : n.node().attributes()) {
        const std::string value = a.value();
        for (std::sregex_iterator it(value.begin(), value.end(), picture), end; it != end; ++it)
          wanted.emplace((*it)[1], fs::relative(entry.path(), kSkin).string());
      }
  }
  for (const auto& m : Matches(R"re("((?:common|image|power)/[A-Za-z0-9_/]+\.png)")re")) wanted.insert(m);
  // The pad's phone pictures are named by the phone's tool tip.
  for (const auto& [key, path] : Matches(R"re("(Phone_type_[a-z_]+)")re"))
    wanted.emplace("power/" + key + ".png", path);
  EXPECT_GT(wanted.size(), 8u);
  for (const auto& [file, path] : wanted) EXPECT_TRUE(fs::exists(kSkin / file)) << path << " names " << file;
}

}  // namespace
}  // namespace kavulo::test
