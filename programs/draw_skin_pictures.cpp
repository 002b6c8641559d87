// Draws the skin's pictures into PNG files: the line icons, one picture per icon in the dim text
// colour and one in the bright text colour (hover); the device pages' pictures (device outlines,
// light masks, check boxes and slider thumbs) in the skin's colours; the device bar's pictures of
// each device kind, which go beside the output folder, into common/device_ico, with the other
// pictures the code names under common/, the power row's pictures under power/; the game-mode
// cards' pictures, beside it into gamemode/;
// and the program's own icon ("program_icon_<size>.png") in the sizes a desktop asks for. Run by
// the build: draw_skin_pictures <output folder>.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/compact_png.h"

namespace {

constexpr int kSize = 24;
constexpr double kStroke = 2.0;

struct Colour {
  double r, g, b;
};
constexpr Colour kDim{0x9A / 255.0, 0xA0 / 255.0, 0xA6 / 255.0};
constexpr Colour kBright{0xE8 / 255.0, 0xEA / 255.0, 0xED / 255.0};
constexpr Colour kBackground{0x15 / 255.0, 0x17 / 255.0, 0x1C / 255.0};
constexpr Colour kPanel{0x1E / 255.0, 0x21 / 255.0, 0x28 / 255.0};
constexpr Colour kLine{0x2F / 255.0, 0x33 / 255.0, 0x3D / 255.0};
constexpr Colour kAccent{0x2E / 255.0, 0xC4 / 255.0, 0xB6 / 255.0};
constexpr Colour kAccentHot{0x45 / 255.0, 0xD6 / 255.0, 0xC9 / 255.0};
constexpr Colour kWhite{1.0, 1.0, 1.0};

using Draw = std::function<void(cairo_t*)>;

void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

const std::vector<std::pair<std::string, Draw>>& Icons() {
  static const std::vector<std::pair<std::string, Draw>> icons = {
      {"close",
       [](cairo_t* cr) {
         Line(cr, 6, 6, 18, 18);
         Line(cr, 18, 6, 6, 18);
       }},
      {"minimise", [](cairo_t* cr) { Line(cr, 6, 16, 18, 16); }},
      {"maximise", [](cairo_t* cr) { cairo_rectangle(cr, 6, 6, 12, 12); }},
      {"restore",
       [](cairo_t* cr) {
         cairo_rectangle(cr, 5, 9, 10, 10);
         Line(cr, 9, 9, 9, 5);
         Line(cr, 9, 5, 19, 5);
         Line(cr, 19, 5, 19, 15);
         Line(cr, 19, 15, 15, 15);
       }},
      {"back",
       [](cairo_t* cr) {
         Line(cr, 15, 5, 8, 12);
         Line(cr, 8, 12, 15, 19);
       }},
      {"cloud",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 8, 14, 4, M_PI / 2, 3 * M_PI / 2);
         cairo_arc(cr, 13, 10, 5, M_PI, 2 * M_PI);
         cairo_arc(cr, 17, 14, 4, 3 * M_PI / 2, M_PI / 2);
         cairo_close_path(cr);
       }},
      {"advisor",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 8, 0, 2 * M_PI);
         Line(cr, 12, 12, 12, 7);
         Line(cr, 12, 12, 16, 14);
       }},
      {"skin",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 8, 0, 2 * M_PI);
         cairo_stroke(cr);
         cairo_arc(cr, 12, 12, 8, M_PI / 2, 3 * M_PI / 2);
         cairo_close_path(cr);
         cairo_fill(cr);
       }},
      {"settings",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 3, 0, 2 * M_PI);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 6.5, 0, 2 * M_PI);
         for (int i = 0; i < 8; ++i) {
           double a = i * M_PI / 4;
           Line(cr, 12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a), 12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
         }
       }},
      {"synchro",  // two arrows round one circle: the devices light in step
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 7, M_PI * 1.1, M_PI * 1.9);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 12, 7, M_PI * 0.1, M_PI * 0.9);
         Line(cr, 18.7, 9.8, 18.8, 6);
         Line(cr, 18.7, 9.8, 15, 9.5);
         Line(cr, 5.3, 14.2, 5.2, 18);
         Line(cr, 5.3, 14.2, 9, 14.5);
       }},
  };
  return icons;
}

void Source(cairo_t* cr, Colour c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Fills the current path and draws a line round it; by default as every device outline is drawn.
void Body(cairo_t* cr, Colour fill = kPanel, Colour line = kLine, double width = 1.5, double fill_alpha = 1.0) {
  Source(cr, fill, fill_alpha);
  cairo_fill_preserve(cr);
  Source(cr, line);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// A slider's thumb in one colour.
std::function<void(cairo_t*)> Thumb(Colour c) {
  return [c](cairo_t* cr) {
    RoundRect(cr, 1, 1, 10, 14, 3);
    Source(cr, c);
    cairo_fill(cr);
  };
}

// The device bar's pictures by the entry's kind prefix, drawn on the icons' 24-point grid.
const std::vector<std::pair<std::string, Draw>>& DeviceIcons() {
  static const Draw pad = [](cairo_t* cr) {
    RoundRect(cr, 3, 6, 18, 12, 3);
    RoundRect(cr, 6, 9, 12, 6, 1.5);
  };
  static const std::vector<std::pair<std::string, Draw>> icons = {
      {"kb",
       [](cairo_t* cr) {
         RoundRect(cr, 2, 6, 20, 12, 2.5);
         for (double x : {6.0, 9.5, 13.0, 16.5}) Line(cr, x, 10, x + 0.5, 10);
         Line(cr, 8, 14, 16, 14);
       }},
      {"ms",
       [](cairo_t* cr) {
         RoundRect(cr, 7, 3, 10, 18, 5);
         Line(cr, 12, 3.5, 12, 9);
       }},
      {"hard_mp", pad},
      {"soft_mp", pad},
      {"hd",
       [](cairo_t* cr) {
         cairo_new_sub_path(cr);
         cairo_arc(cr, 12, 13, 7.5, M_PI, 2 * M_PI);
         RoundRect(cr, 3, 13, 4, 7, 1.5);
         RoundRect(cr, 17, 13, 4, 7, 1.5);
       }},
      {"hub",
       [](cairo_t* cr) {
         RoundRect(cr, 3, 8, 18, 9, 2);
         for (double x : {7.0, 12.0, 17.0}) Line(cr, x, 11.5, x, 13.5);
       }},
      {"unknow",
       [](cairo_t* cr) {
         RoundRect(cr, 5, 5, 14, 14, 3);
         Line(cr, 12, 15.5, 12, 15.6);
       }},
  };
  return icons;
}

// The power row of the device bar: the battery's state, and the phone on the pad's charger.
const std::vector<std::pair<std::string, Draw>>& PowerIcons() {
  static const Draw battery = [](cairo_t* cr) {
    RoundRect(cr, 3, 8, 16, 9, 2);
    Line(cr, 21, 11, 21, 14);
  };
  static const Draw phone = [](cairo_t* cr) {
    RoundRect(cr, 7, 3, 10, 18, 2);
    Line(cr, 11, 18, 13, 18);
  };
  static const std::vector<std::pair<std::string, Draw>> icons = {
      {"power", battery},
      {"powered",
       [](cairo_t* cr) {
         battery(cr);
         for (double x : {6.5, 10.5, 14.5}) Line(cr, x, 11, x, 14);
       }},
      {"powering",
       [](cairo_t* cr) {
         battery(cr);
         Line(cr, 12, 9.5, 9, 12.5);
         Line(cr, 9, 12.5, 13, 12.5);
         Line(cr, 13, 12.5, 10, 15.5);
       }},
      {"wuxian_powering",
       [](cairo_t* cr) {
         battery(cr);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 11, 8, 5, 1.25 * M_PI, 1.75 * M_PI);
         cairo_new_sub_path(cr);
         cairo_arc(cr, 11, 8, 2.5, 1.25 * M_PI, 1.75 * M_PI);
       }},
      {"Phone_type_iphone",
       [](cairo_t* cr) {
         phone(cr);
         Line(cr, 11, 5.5, 13, 5.5);
       }},
      {"Phone_type_samsung",
       [](cairo_t* cr) {
         phone(cr);
         Line(cr, 9.5, 5.5, 14.5, 5.5);
       }},
      {"Phone_type_other", phone},
      {"Phone_type_no_device",
       [](cairo_t* cr) {
         phone(cr);
         Line(cr, 5, 4, 19, 20);
       }},
  };
  return icons;
}

struct Picture {
  std::string name;
  int width, height;
  std::function<void(cairo_t*)> draw;
};

// Sizes and key places match the device pages written by scripts/gen-skin-layouts.py.
const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures = {
      // What a lit key or LED shows: the white is tinted with the LED's colour when drawn.
      {"devpage_key_light", 16, 16,
       [](cairo_t* cr) {
         RoundRect(cr, 1, 1, 14, 14, 4);
         Body(cr, kWhite, kWhite, 2, 0.28);
       }},
      {"devpage_led_light", 12, 12,
       [](cairo_t* cr) {
         cairo_pattern_t* glow = cairo_pattern_create_radial(6, 6, 1, 6, 6, 6);
         cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 1);
         cairo_pattern_add_color_stop_rgba(glow, 0.6, 1, 1, 1, 0.9);
         cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
         cairo_set_source(cr, glow);
         cairo_arc(cr, 6, 6, 6, 0, 2 * M_PI);
         cairo_fill(cr);
         cairo_pattern_destroy(glow);
       }},
      {"devpage_check", 16, 16,
       [](cairo_t* cr) {
         RoundRect(cr, 1.5, 1.5, 13, 13, 3);
         Body(cr, kBackground, kDim);
       }},
      {"devpage_check_on", 16, 16,
       [](cairo_t* cr) {
         RoundRect(cr, 1, 1, 14, 14, 3);
         Source(cr, kAccent);
         cairo_fill(cr);
         Source(cr, kBackground);
         cairo_set_line_width(cr, 2);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
         cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
         Line(cr, 4.5, 8.5, 7, 11);
         cairo_line_to(cr, 11.5, 5);
         cairo_stroke(cr);
       }},
      // The selected swatch of the editor's colour rows: an accent ring around the colour.
      {"devset_swatch_ring", 28, 28,
       [](cairo_t* cr) {
         RoundRect(cr, 1, 1, 26, 26, 6);
         Source(cr, kAccent);
         cairo_set_line_width(cr, 2);
         cairo_stroke(cr);
         RoundRect(cr, 3.5, 3.5, 21, 21, 4);
         Source(cr, kBackground);
         cairo_set_line_width(cr, 1.5);
         cairo_stroke(cr);
       }},
      // A colour-cycling step: the hues side by side.
      {"devset_colour_cycle", 20, 20,
       [](cairo_t* cr) {
         cairo_pattern_t* hues = cairo_pattern_create_linear(0, 0, 20, 0);
         const double stops[][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
         for (int i = 0; i < 7; ++i)
           cairo_pattern_add_color_stop_rgb(hues, i / 6.0, stops[i][0], stops[i][1], stops[i][2]);
         RoundRect(cr, 0, 0, 20, 20, 4);
         cairo_set_source(cr, hues);
         cairo_fill(cr);
         cairo_pattern_destroy(hues);
       }},
      {"devpage_thumb", 12, 16, Thumb(kBright)},
      {"devpage_thumb_hot", 12, 16, Thumb(kAccentHot)},
      {"device_keyboard", 752, 228,
       [](cairo_t* cr) {
         RoundRect(cr, 1, 1, 750, 226, 10);
         Body(cr);
         // The key plates: the macro column and the main block with the navigation and number keys.
         RoundRect(cr, 12, 58, 38, 158, 6);
         Body(cr, kBackground);
         RoundRect(cr, 58, 12, 682, 204, 6);
         Body(cr, kBackground);
       }},
      {"device_mouse", 300, 320,
       [](cairo_t* cr) {
         // The shell seen from above: narrow at the buttons, wide at the palm.
         cairo_move_to(cr, 170, 20);
         cairo_curve_to(cr, 215, 20, 250, 40, 252, 110);
         cairo_curve_to(cr, 256, 180, 262, 250, 240, 290);
         cairo_curve_to(cr, 220, 318, 120, 318, 100, 290);
         cairo_curve_to(cr, 78, 250, 84, 180, 88, 110);
         cairo_curve_to(cr, 90, 40, 125, 20, 170, 20);
         cairo_close_path(cr);
         Body(cr);
         Source(cr, kLine);
         cairo_set_line_width(cr, 1.5);
         Line(cr, 170, 22, 170, 150);  // between the two main buttons
         Line(cr, 90, 120, 250, 120);  // where the buttons end
         cairo_stroke(cr);
         cairo_arc(cr, 170, 226, 16, 0, 2 * M_PI);  // the logo
         Body(cr, kBackground);
       }},
      {"device_pad", 560, 260,
       [](cairo_t* cr) {
         RoundRect(cr, 1, 1, 558, 258, 14);
         Body(cr);
         RoundRect(cr, 20, 20, 520, 220, 8);  // the light strip's path round the surface
         Source(cr, kLine);
         cairo_set_line_width(cr, 3);
         cairo_stroke(cr);
         RoundRect(cr, 34, 34, 492, 192, 6);
         Body(cr, kBackground);
       }},
      {"device_headset", 224, 260,
       [](cairo_t* cr) {
         cairo_arc(cr, 112, 130, 84, M_PI, 2 * M_PI);  // the headband
         Source(cr, kLine);
         cairo_set_line_width(cr, 10);
         cairo_stroke(cr);
         for (double x : {8.0, 152.0}) {  // the two ear cups
           RoundRect(cr, x, 106, 64, 96, 24);
           Body(cr);
         }
         Line(cr, 40, 202, 60, 238);  // the microphone arm
         Source(cr, kLine);
         cairo_set_line_width(cr, 4);
         cairo_stroke(cr);
         cairo_arc(cr, 64, 242, 7, 0, 2 * M_PI);
         Body(cr);
       }},
      {"device_hub", 360, 200,
       [](cairo_t* cr) {
         RoundRect(cr, 20, 40, 320, 136, 12);
         Body(cr);
         for (int i = 0; i < 4; ++i) {  // the ports
           RoundRect(cr, 48 + i * 72, 72, 48, 20, 3);
           Body(cr, kBackground);
         }
         RoundRect(cr, 36, 138, 288, 24, 12);  // the light bar
         Body(cr, kBackground);
       }},
  };
  return pictures;
}

// The game-mode cards' pictures (skin folder "gamemode/"), at the zone sizes of a 222 x 322 card:
// picture 202 x 202, mark 222 x 222, corner buttons 25 x 25, settings button 162 x 44.
void Plus(cairo_t* cr, double cx, double cy, double half) {
  Line(cr, cx - half, cy, cx + half, cy);
  Line(cr, cx, cy - half, cx, cy + half);
}

std::function<void(cairo_t*)> AddCard(Colour line, Colour fill) {
  return [line, fill](cairo_t* cr) {
    RoundRect(cr, 2, 2, 218, 318, 6);
    Source(cr, fill);
    cairo_fill_preserve(cr);
    Source(cr, line);
    cairo_set_line_width(cr, 2);
    const double dash[] = {8, 6};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    Plus(cr, 111, 141, 28);
    cairo_stroke(cr);
  };
}

std::function<void(cairo_t*)> CornerButton(Colour c, bool cross) {
  return [c, cross](cairo_t* cr) {
    cairo_arc(cr, 12.5, 12.5, 11, 0, 2 * M_PI);
    Source(cr, kBackground, 0.8);
    cairo_fill(cr);
    Source(cr, c);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (cross) {
      Line(cr, 8, 8, 17, 17);
      Line(cr, 17, 8, 8, 17);
    } else {  // a pencil
      Line(cr, 8, 17, 17, 8);
      Line(cr, 7, 18, 9, 18);
    }
    cairo_stroke(cr);
  };
}

std::function<void(cairo_t*)> SettingsButton(Colour fill) {
  return [fill](cairo_t* cr) {
    RoundRect(cr, 1, 1, 160, 42, 6);
    Source(cr, fill, 0.9);
    cairo_fill(cr);
  };
}

const std::vector<Picture>& CardPictures() {
  static const std::vector<Picture> pictures = {
      {"no_image", 202, 202,
       [](cairo_t* cr) {  // a game pad's outline
         RoundRect(cr, 1, 1, 200, 200, 6);
         Source(cr, kBackground);
         cairo_fill(cr);
         RoundRect(cr, 36, 70, 130, 64, 30);
         Body(cr, kPanel, kDim, 3);
         Source(cr, kDim);
         cairo_set_line_width(cr, 3);
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
         Plus(cr, 70, 102, 10);
         cairo_stroke(cr);
         cairo_arc(cr, 128, 96, 5, 0, 2 * M_PI);
         cairo_fill(cr);
         cairo_arc(cr, 142, 110, 5, 0, 2 * M_PI);
         cairo_fill(cr);
       }},
      {"vigil_oxa_off_hand", 202, 202,
       [](cairo_t* cr) {  // an eye: the usage advisor
         RoundRect(cr, 1, 1, 200, 200, 6);
         Source(cr, kBackground);
         cairo_fill(cr);
         cairo_move_to(cr, 40, 101);
         cairo_curve_to(cr, 70, 56, 132, 56, 162, 101);
         cairo_curve_to(cr, 132, 146, 70, 146, 40, 101);
         Body(cr, kPanel, kAccent, 3);
         cairo_arc(cr, 101, 101, 16, 0, 2 * M_PI);
         Source(cr, kAccent);
         cairo_fill(cr);
       }},
      {"card_hot", 202, 202,
       [](cairo_t* cr) {
         RoundRect(cr, 1, 1, 200, 200, 6);
         Source(cr, kWhite, 0.06);
         cairo_fill(cr);
       }},
      {"card_mark", 222, 222,
       [](cairo_t* cr) {
         RoundRect(cr, 2, 2, 218, 218, 8);
         Source(cr, kAccent);
         cairo_set_line_width(cr, 3);
         cairo_stroke(cr);
       }},
      {"card_add", 222, 322, AddCard(kLine, kPanel)},
      {"card_add_hot", 222, 322, AddCard(kAccent, kPanel)},
      {"card_add_pushed", 222, 322, AddCard(kAccentHot, kLine)},
      {"card_remove", 25, 25, CornerButton(kDim, true)},
      {"card_remove_hot", 25, 25, CornerButton(Colour{0xE5 / 255.0, 0x48 / 255.0, 0x4D / 255.0}, true)},
      {"card_edit", 25, 25, CornerButton(kDim, false)},
      {"card_edit_hot", 25, 25, CornerButton(kAccent, false)},
      {"card_settings", 162, 44, SettingsButton(kLine)},
      {"card_settings_hot", 162, 44, SettingsButton(kPanel)},
  };
  return pictures;
}

// The program's icon: a mouse with its light strip on a dark tile, on a 64-point grid; the small
// sizes draw the lines wider so they do not blur away.
constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
void DrawProgramIcon(cairo_t* cr, int size) {
  const double line = size >= 32 ? 2 : 3;
  cairo_scale(cr, size / 64.0, size / 64.0);
  RoundRect(cr, 2, 2, 60, 60, 13);
  Body(cr, kBackground, kLine, 2);
  RoundRect(cr, 19, 10, 26, 44, 13);
  Source(cr, kBright);
  cairo_fill(cr);
  Source(cr, kBackground);
  cairo_set_line_width(cr, line);
  Line(cr, 32, 10, 32, 27);
  Line(cr, 19, 27, 45, 27);
  cairo_stroke(cr);
  Source(cr, kAccent);
  RoundRect(cr, 29.5, 15, 5, 8, 2.5);
  cairo_fill(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, line + 1);
  Line(cr, 24, 46, 40, 46);
  cairo_stroke(cr);
}

// Pictures the code names under common/: the DPI stage sliders (the stage in use highlighted) and
// the DPI colour picker's ring round the chosen colour.
const std::vector<Picture>& CommonPictures() {
  static const std::vector<Picture> pictures = {
      {"SliderBar_BK1", 16, 8,
       [](cairo_t* cr) {
         RoundRect(cr, 0, 2, 16, 4, 2);
         Source(cr, kAccent, 0.45);
         cairo_fill(cr);
       }},
      {"SliderBar_BK3", 16, 8,
       [](cairo_t* cr) {
         RoundRect(cr, 0, 2, 16, 4, 2);
         Source(cr, kAccent);
         cairo_fill(cr);
       }},
      {"SliderBar1_Thumb", 12, 16, Thumb(kBright)},
      {"SliderBar2_Thumb", 12, 16, Thumb(kAccentHot)},
      {"dpi_colour_ring", 48, 40,
       [](cairo_t* cr) {
         RoundRect(cr, 1.5, 1.5, 45, 37, 6);
         Source(cr, kAccent);
         cairo_set_line_width(cr, 3);
         cairo_stroke(cr);
         RoundRect(cr, 4.5, 4.5, 39, 31, 4);
         Source(cr, kBackground);
         cairo_set_line_width(cr, 1.5);
         cairo_stroke(cr);
       }},
      {"dpi_colour_ring_hot", 48, 40,
       [](cairo_t* cr) {
         RoundRect(cr, 1, 1, 46, 38, 6);
         Source(cr, kBright, 0.6);
         cairo_set_line_width(cr, 2);
         cairo_stroke(cr);
       }},
  };
  return pictures;
}

bool DrawPicture(const std::string& path, const Picture& p) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
  cairo_t* cr = cairo_create(s);
  p.draw(cr);
  cairo_destroy(cr);
  bool ok = kavulo::tools::WriteCompactPng(s, path);
  cairo_surface_destroy(s);
  return ok;
}

// An icon drawn on the 24-point grid, in the middle of a square picture of `size` points.
bool DrawIcon(const std::string& path, const Draw& draw, Colour c, int size = kSize) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, (size - kSize) / 2.0, (size - kSize) / 2.0);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, 1.0);
  cairo_set_line_width(cr, kStroke);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  draw(cr);
  cairo_stroke(cr);
  cairo_destroy(cr);
  bool ok = kavulo::tools::WriteCompactPng(s, path);
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_skin_pictures <output folder>\n");
    return 2;
  }
  std::string out = std::string(argv[1]) + "/";
  for (const auto& [name, draw] : Icons()) {
    if (!DrawIcon(out + name + ".png", draw, kDim) || !DrawIcon(out + name + "_hot.png", draw, kBright)) {
      std::fprintf(stderr, "draw_skin_pictures: cannot write %s%s\n", out.c_str(), name.c_str());
      return 1;
    }
  }
  // The synchronised-lighting button stands greyed while fewer than two devices take part.
  for (const auto& [name, draw] : Icons()) {
    if (name == "synchro" && !DrawIcon(out + name + "_disabled.png", draw, kLine)) {
      std::fprintf(stderr, "draw_skin_pictures: cannot write %s%s_disabled.png\n", out.c_str(), name.c_str());
      return 1;
    }
  }
  // The entries' pictures: dim, and in the accent colour for the chosen entry; the same while
  // the entry takes part in synchronised lighting.
  const std::filesystem::path devices =
      (std::filesystem::path(argv[1]) / "..").lexically_normal() / "common" / "device_ico";
  std::error_code error;
  std::filesystem::create_directories(devices, error);
  for (const auto& [prefix, draw] : DeviceIcons()) {
    const std::string base = (devices / (prefix + "_device_")).string();
    for (const char* synchro : {"", "synchro_"}) {
      if (!DrawIcon(base + synchro + "normal.png", draw, kDim, 40) ||
          !DrawIcon(base + synchro + "selected.png", draw, kAccent, 40)) {
        std::fprintf(stderr, "draw_skin_pictures: cannot write %s...\n", base.c_str());
        return 1;
      }
    }
  }
  const std::filesystem::path power = (std::filesystem::path(argv[1]) / "..").lexically_normal() / "power";
  std::filesystem::create_directories(power, error);
  for (const auto& [name, draw] : PowerIcons()) {
    if (!DrawIcon((power / (name + ".png")).string(), draw, kDim)) {
      std::fprintf(stderr, "draw_skin_pictures: cannot write %s/%s.png\n", power.c_str(), name.c_str());
      return 1;
    }
  }
  std::vector<Picture> pictures = Pictures();
  for (int size : kProgramIconSizes)
    pictures.push_back(
        {"program_icon_" + std::to_string(size), size, size, [size](cairo_t* cr) { DrawProgramIcon(cr, size); }});
  const std::filesystem::path skin = (std::filesystem::path(argv[1]) / "..").lexically_normal();
  std::filesystem::create_directories(skin / "gamemode", error);
  const std::pair<std::filesystem::path, const std::vector<Picture>*> sets[] = {
      {argv[1], &pictures}, {skin / "gamemode", &CardPictures()}, {skin / "common", &CommonPictures()}};
  for (const auto& [folder, set] : sets) {
    for (const Picture& p : *set) {
      if (!DrawPicture((folder / (p.name + ".png")).string(), p)) {
        std::fprintf(stderr, "draw_skin_pictures: cannot write %s/%s.png\n", folder.c_str(), p.name.c_str());
        return 1;
      }
    }
  }
  return 0;
}
