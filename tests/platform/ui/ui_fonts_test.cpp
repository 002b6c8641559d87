// Fonts: which face draws each character, and private font files registered once.
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "platform/ui/font_faces.h"
#include "platform/ui/private_fonts.h"
#include "tests/platform/ui/ui_test_util.h"
#include "tests/support/temp_dir.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

const fs::path kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Scaled {
  explicit Scaled(const FaceRef& face) {
    cairo_matrix_t size, ctm;
    cairo_matrix_init_scale(&size, 16, 16);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    font = cairo_scaled_font_create(face.get(), &size, &ctm, options);
    cairo_font_options_destroy(options);
  }
  ~Scaled() { cairo_scaled_font_destroy(font); }
  cairo_scaled_font_t* font;
};

// The glyph indices the face gives the text; 0 is the missing-glyph box.
std::vector<unsigned long> Glyphs(const FaceRef& face, const std::string& text) {
  Scaled scaled(face);
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  cairo_scaled_font_text_to_glyphs(scaled.font, 0, 0, text.c_str(), static_cast<int>(text.size()), &glyphs, &n, nullptr,
                                   nullptr, nullptr);
  std::vector<unsigned long> out;
  for (int i = 0; i < n; ++i) out.push_back(glyphs[i].index);
  cairo_glyph_free(glyphs);
  return out;
}

std::string Family(const FaceRef& face) {
  Scaled scaled(face);
  FT_Face ft = cairo_ft_scaled_font_lock_face(scaled.font);
  std::string name = ft && ft->family_name ? ft->family_name : "";
  cairo_ft_scaled_font_unlock_face(scaled.font);
  return name;
}

bool SomeFaceHas(char32_t cp) {
  FcPattern* p = FcPatternCreate();
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, cp);
  FcPatternAddCharSet(p, FC_CHARSET, cs);
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, p, os);
  bool has = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(os);
  FcCharSetDestroy(cs);
  FcPatternDestroy(p);
  return has;
}

TFontInfo Font(const char* family, int size = 16) {
  TFontInfo f;
  f.sFontName = family;
  f.iSize = size;
  return f;
}

int ApplicationFonts() {
  FcFontSet* set = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication);
  return set ? set->nfont : 0;
}

class TextFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SomeFaceHas(U'中')) GTEST_SKIP() << "no installed face draws Chinese";
  }
};

// Families that lack the script, or are not installed at all, still draw each character with a
// real glyph; the text is kept whole and in order across the runs.
TEST_F(TextFaces, EveryCharacterGetsAFaceThatHasItsGlyph) {
  struct Case {
    const char* family;
    const char* language;
    const char* text;
  };
  for (const Case& c : {Case{"DejaVu Sans", "", "设置中文"}, Case{"Verdana", "en", "Mouse 鼠标 DPI 800"},
                        Case{"汉仪菱心体简", "zh_CN", "灯光效果：呼吸"},
                        Case{"Noto Sans CJK TC Regular", "zh_TW", "鍵盤設定"}, Case{"", "", "ok"}}) {
    SCOPED_TRACE(c.text);
    auto runs = TextRuns(Font(c.family), c.language, c.text);
    std::string whole;
    for (const auto& run : runs) {
      whole += run.text;
      for (unsigned long g : Glyphs(run.face, run.text)) EXPECT_NE(g, 0u) << run.text << " in " << Family(run.face);
    }
    EXPECT_EQ(whole, c.text);
  }
}

// The same Han characters are drawn the way the language writes them.
TEST_F(TextFaces, TheLanguageChoosesAmongFacesThatHaveTheCharacters) {
  EXPECT_EQ(Family(TextRuns(Font("Verdana"), "zh_CN", "设置")[0].face), "Noto Sans CJK SC");
  EXPECT_EQ(Family(TextRuns(Font("Verdana"), "zh_TW", "設置")[0].face), "Noto Sans CJK TC");
}

// Latin text around Chinese stays with the asked family; Chinese does not hop between faces.
TEST_F(TextFaces, RunsChangeFaceOnlyWhereTheFaceLacksTheCharacter) {
  auto runs = TextRuns(Font("DejaVu Sans"), "zh_CN", "Mouse 鼠标设置 DPI");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "Mouse ");
  EXPECT_EQ(runs[1].text, "鼠标设置");
  EXPECT_EQ(runs[2].text, " DPI");
  EXPECT_EQ(Family(runs[0].face), "DejaVu Sans");
  EXPECT_EQ(runs[0].face, runs[2].face);
  EXPECT_EQ(TextRuns(Font("DejaVu Sans"), "", "Plain text").size(), 1u);
}

// Faces worked out aside, while text is drawn meanwhile, are the very ones the text is then drawn
// with, each made once; forgetting the faces waits for the work aside.
TEST_F(TextFaces, FacesWorkedOutAsideAreTheOnesTextIsDrawnWith) {
  ForgetFontFaces();
  const std::vector<TFontInfo> fonts = {Font("Verdana"), Font("DejaVu Sans"), Font("Noto Sans CJK TC Regular")};
  WarmFontFaces(fonts, "zh_CN");
  auto meanwhile = TextRuns(Font("DejaVu Sans"), "zh_CN", "Mouse 鼠标");
  AwaitWarmFontFaces();
  for (const TFontInfo& font : fonts) {
    SCOPED_TRACE(font.sFontName.GetData());
    EXPECT_EQ(TextRuns(font, "zh_CN", "Mouse")[0].face, PrimaryFace(font, "zh_CN"));
  }
  EXPECT_EQ(meanwhile[0].face, PrimaryFace(Font("DejaVu Sans"), "zh_CN"));
  WarmFontFaces(fonts, "zh_TW");
  ForgetFontFaces();
  EXPECT_EQ(Family(TextRuns(Font("Verdana"), "zh_TW", "設置")[0].face), "Noto Sans CJK TC");
}

int DarkPixels(CCairoCanvas& canvas, std::vector<bool>* mask) {
  int n = 0;
  mask->assign(static_cast<size_t>(canvas.width()) * canvas.height(), false);
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if ((canvas.GetPixel(x, y) & 0xFF) < 128) {
        (*mask)[static_cast<size_t>(y) * canvas.width() + x] = true;
        ++n;
      }
  return n;
}

// On the canvas the Chinese sample is not the family's missing-glyph boxes.
TEST_F(TextFaces, DrawnChineseDiffersFromTheBoxesOfAFaceWithoutIt) {
  const std::string sample = "设置中文";
  const RECT rc = MakeRect(0, 0, 160, 40);
  CCairoCanvas drawn(160, 40), boxes(160, 40);
  drawn.FillRect(rc, 0xFFFFFFFF);
  boxes.FillRect(rc, 0xFFFFFFFF);
  drawn.DrawText(rc, sample, Font("DejaVu Sans", 24), 0xFF000000, DT_SINGLELINE);
  // The same text with the one face cairo's simple selection picks: no fallback.
  cairo_t* cr = cairo_create(boxes.Surface());
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 24);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 0, fe.ascent);
  cairo_show_text(cr, sample.c_str());
  cairo_destroy(cr);
  cairo_surface_mark_dirty(boxes.Surface());

  std::vector<bool> a, b;
  const int ink = DarkPixels(drawn, &a);
  ASSERT_GT(DarkPixels(boxes, &b), 0);
  ASSERT_GT(ink, 50);
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  EXPECT_GT(differ, ink / 3);
}

// Bytes that are not UTF-8 are drawn as replacement marks, and the canvas still draws what
// follows (a malformed string left cairo's context in an error state that drew nothing more).
TEST_F(TextFaces, MalformedTextDoesNotStopLaterDrawing) {
  CCairoCanvas canvas(100, 40);
  canvas.FillRect(MakeRect(0, 0, 100, 40), 0xFFFFFFFF);
  canvas.DrawText(MakeRect(0, 0, 100, 20), "a\xff\xfe b", Font("DejaVu Sans"), 0xFF000000, DT_SINGLELINE);
  canvas.DrawText(MakeRect(0, 20, 100, 40), "WWWW", Font("DejaVu Sans"), 0xFF000000, DT_SINGLELINE);
  int ink = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 0; x < 100; ++x) ink += (canvas.GetPixel(x, y) & 0xFF) < 128;
  EXPECT_GT(ink, 20);
  EXPECT_GT(MeasureText("a\xff", Font("DejaVu Sans")).cx, MeasureText("a", Font("DejaVu Sans")).cx);
}

class PrivateFontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_regular_file(kSystemFont)) GTEST_SKIP() << kSystemFont << " is not installed";
  }
  kavulo::test::TempDir dir_;
};

// Two names for one file (the build links both CJK names to one installed file) register its
// faces once; the file stays until the last name is removed.
TEST_F(PrivateFontFiles, OneFileUnderTwoNamesIsRegisteredOnce) {
  const int before = ApplicationFonts();
  fs::copy_file(kSystemFont, dir_ / "Own.ttf");
  fs::create_symlink(dir_ / "Own.ttf", dir_ / "Other.ttf");
  const std::string own = (dir_ / "Own.ttf").string(), other = (dir_ / "Other.ttf").string();
  ASSERT_TRUE(AddPrivateFontFile(own));
  ASSERT_TRUE(AddPrivateFontFile(other));
  EXPECT_TRUE(AddPrivateFontFile(own));
  EXPECT_EQ(ApplicationFonts(), before + 1);
  EXPECT_TRUE(RemovePrivateFontFile(own));
  EXPECT_EQ(ApplicationFonts(), before + 1);
  EXPECT_TRUE(RemovePrivateFontFile(other));
  EXPECT_EQ(ApplicationFonts(), before);
  EXPECT_FALSE(RemovePrivateFontFile(other));
}

// A link to a font the system already offers costs no registration; what is not a font file is
// refused.
TEST_F(PrivateFontFiles, AnInstalledFontIsNotReadAgainAndANonFontIsRefused) {
  const int before = ApplicationFonts();
  fs::create_symlink(kSystemFont, dir_ / "Linked.ttf");
  const std::string linked = (dir_ / "Linked.ttf").string();
  EXPECT_TRUE(AddPrivateFontFile(linked));
  EXPECT_EQ(ApplicationFonts(), before);
  EXPECT_TRUE(RemovePrivateFontFile(linked));

  EXPECT_FALSE(AddPrivateFontFile(dir_.Write("Text.ttf", "not a font").string()));
  EXPECT_FALSE(AddPrivateFontFile((dir_ / "Missing.ttf").string()));
  EXPECT_FALSE(AddPrivateFontFile(dir_.path().string()));
  EXPECT_EQ(ApplicationFonts(), before);
}

// A face looked up while font files are being added aside waits for them: it is taken from the
// finished set, never from the one before.
TEST_F(PrivateFontFiles, FaceLookupsWaitForTheFontsAddedAside) {
  const int before = ApplicationFonts();
  fs::copy_file(kSystemFont, dir_ / "Aside.ttf");
  const std::string path = (dir_ / "Aside.ttf").string();
  std::atomic<bool> added{false};
  AddFontsAside([&] { added = AddPrivateFontFile(path); });
  EXPECT_NE(PrimaryFace(Font("DejaVu Sans"), "en").get(), nullptr);
  EXPECT_TRUE(added.load());
  EXPECT_EQ(ApplicationFonts(), before + 1);
  EXPECT_TRUE(RemovePrivateFontFile(path));
}

}  // namespace
