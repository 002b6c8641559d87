// The editor windows' layouts as shipped: every control the code looks up is there, every text
// they show or the code sets is in every language, and every picture they name is drawn.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

std::set<std::string> LanguageKeys(const std::string& lang) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_file((std::string(KAVULO_SKIN_DIR) + "lang/" + lang + ".xml").c_str())) << lang;
  std::set<std::string> ids;
  for (pugi::xml_node t : doc.child("Language").children("Text")) ids.insert(t.attribute("id").value());
  return ids;
}

struct Layout {
  const char* file;
  std::vector<std::string> names;
};

std::vector<std::string> Numbered(const std::string& prefix, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

std::vector<Layout> Layouts() {
  std::vector<std::string> editor = {"closebtn",
                                     "maxbtn",
                                     "restorebtn",
                                     "minbtn",
                                     "menubtn",
                                     "Okbtn",
                                     "str_test",
                                     "button_select_option",
                                     "macro_select_option",
                                     "light_select_option",
                                     "game_select_option",
                                     "device_funtion_select",
                                     "device_keyfuntion_select",
                                     "key_multimedia_select",
                                     "key_office_select",
                                     "com_kbNormalkey_edit",
                                     "smart_key_edit",
                                     "key_DPI_shift_edit",
                                     "fire_key",
                                     "macro_name_list",
                                     "macro_no_date",
                                     "macro_name_edit",
                                     "macro_stop_way_combo",
                                     "macro_repeat_times",
                                     "macro_repeat_time_edit"};
  for (auto v : {Numbered("check_function_", 43), Numbered("check_com_key_", 5), Numbered("DPI_SELECT_", 4)})
    editor.insert(editor.end(), v.begin(), v.end());
  std::vector<std::string> picker = {"closebtn", "Okbtn"};
  for (const std::string& n : Numbered("media_select_", 29)) picker.push_back(n);
  return {{"krevodeviceset.xml", editor}, {"krevodeviceset1.xml", picker}};
}

TEST(EditorLayouts, EveryControlTheCodeFindsIsThereOnce) {
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.file);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((std::string(KAVULO_SKIN_DIR) + layout.file).c_str()));
    for (const std::string& name : layout.names)
      EXPECT_EQ(doc.select_nodes(("//*[@name='" + name + "']").c_str()).size(), 1u) << name;
  }
  // The function options are one choice across the three key pages.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((std::string(KAVULO_SKIN_DIR) + "krevodeviceset.xml").c_str()));
  std::set<std::string> groups;
  for (int n = 0; n < 43; ++n)
    groups.insert(doc.select_node(("//*[@name='check_function_" + std::to_string(n) + "']").c_str())
                      .node()
                      .attribute("group")
                      .value());
  EXPECT_EQ(groups.size(), 1u);
  EXPECT_FALSE(groups.begin()->empty());
}

TEST(EditorLayouts, EveryTextAndPictureExists) {
  const std::vector<std::set<std::string>> languages = {LanguageKeys("en"), LanguageKeys("zh_CN"),
                                                        LanguageKeys("zh_TW")};
  // Texts the code sets: the confirm button's tool tips and the macro name's cue.
  std::set<std::string> keys = {"confirm_text", "Assign_Macro_text", "message_text_14", "message_text_6"};
  const std::regex picture("file='([^']+)'");
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.file);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((std::string(KAVULO_SKIN_DIR) + layout.file).c_str()));
    for (const char* attribute : {"text", "tooltip", "prompttext"})
      for (pugi::xpath_node n : doc.select_nodes(("//*[@" + std::string(attribute) + "]").c_str()))
        keys.insert(n.node().attribute(attribute).value());
    // Pictures: in the controls' attributes and in the styles' values.
    for (pugi::xpath_node n : doc.select_nodes("//*")) {
      for (pugi::xml_attribute a : n.node().attributes()) {
        const std::string value = a.value();
        for (std::sregex_iterator m(value.begin(), value.end(), picture), end; m != end; ++m)
          EXPECT_TRUE(std::filesystem::exists(std::string(KAVULO_BIN_SKIN_DIR) + (*m)[1].str())) << (*m)[1].str();
      }
    }
  }
  for (const std::string& key : keys)
    for (const auto& ids : languages) EXPECT_TRUE(ids.count(key)) << key;
}

}  // namespace
