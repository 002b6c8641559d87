// Every text of every shipped language reads on screen: with the font the language selects, each
// character is drawn by a face that has its glyph, never as a missing-glyph box.
#include <cairo.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "app/main_wnd.h"
#include "platform/ui/font_faces.h"

namespace kavulo::test {
namespace {

namespace fs = std::filesystem;

// Glyph indices of the text in the face; 0 is the missing-glyph box.
std::vector<unsigned long> Glyphs(const DuiLib::FaceRef& face, const std::string& text) {
  cairo_matrix_t size, ctm;
  cairo_matrix_init_scale(&size, 15, 15);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_scaled_font_t* font = cairo_scaled_font_create(face.get(), &size, &ctm, options);
  cairo_font_options_destroy(options);
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  cairo_scaled_font_text_to_glyphs(font, 0, 0, text.c_str(), static_cast<int>(text.size()), &glyphs, &n, nullptr,
                                   nullptr, nullptr);
  std::vector<unsigned long> out;
  for (int i = 0; i < n; ++i) out.push_back(glyphs[i].index);
  cairo_glyph_free(glyphs);
  cairo_scaled_font_destroy(font);
  return out;
}

TEST(ShippedLanguages, EveryTextHasARealGlyphForEachCharacter) {
  const fs::path skin = KAVULO_SKIN_DIR;
  Json::Value list;
  std::ifstream in(skin.parent_path().parent_path() / "DefaultData/Language.config");
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, nullptr));
  ASSERT_TRUE(list["Language"].isArray());
  ASSERT_GT(list["Language"].size(), 0u);
  for (Json::ArrayIndex index = 0; index < list["Language"].size(); ++index) {
    const Json::Value& entry = list["Language"][index];
    std::string file = entry["Language_file"].asString();
    std::replace(file.begin(), file.end(), '\\', '/');
    SCOPED_TRACE(file);
    DuiLib::TFontInfo font;
    font.sFontName = ChooseLanguageFont(static_cast<int>(index), -1);
    font.iSize = 15;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((skin / file).c_str()));
    int texts = 0;
    for (pugi::xml_node text : doc.document_element().children("Text")) {
      ++texts;
      // Line breaks are cut out before drawing; they need no glyph.
      std::string value = text.attribute("value").value();
      std::erase_if(value, [](char c) { return c == '\n' || c == '\r' || c == '\t'; });
      for (const auto& run : DuiLib::TextRuns(font, entry["Language_name"].asString(), value))
        for (unsigned long glyph : Glyphs(run.face, run.text))
          EXPECT_NE(glyph, 0u) << text.attribute("id").value() << ": " << run.text;
    }
    EXPECT_GT(texts, 100);
  }
}

}  // namespace
}  // namespace kavulo::test
