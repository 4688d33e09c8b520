#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace markquill {

// How a property's value is entered in the CSS panel and written.
enum class TValueKind {
  vkNone,      // the empty entry: no input
  vkChoice,    // a keyword from the row's list
  vkVerbatim,  // the first value as typed
  vkPixels,    // the first value + "px"
  vkPosition,  // first + "px " + second + "px"
  vkFontSize,  // a keyword, or else the second value + "pt"
};

struct TPropertyEntry {
  std::string_view Name;
  std::string_view Description;
  TValueKind Kind;
  std::string_view FirstCaption;
  std::string_view SecondCaption;
  std::span<const std::string_view> Keywords;
};

namespace keywords {
using namespace std::string_view_literals;
inline constexpr std::array BackgroundAttachment{"scroll"sv, "fixed"sv};
inline constexpr std::array BackgroundRepeat{"repeat"sv, "repeat-x"sv, "repeat-y"sv, "no-repeat"sv};
inline constexpr std::array BorderStyle{"none"sv,   "dotted"sv, "dashed"sv, "solid"sv, "double"sv,
                                        "groove"sv, "ridge"sv,  "inset"sv,  "outset"sv};
inline constexpr std::array Clear{"none"sv, "left"sv, "right"sv, "both"sv};
inline constexpr std::array Float{"none"sv, "left"sv, "right"sv};
inline constexpr std::array FontSize{"xx-small"sv, "x-small"sv, "small"sv,   "medium"sv,
                                     "large"sv,    "x-large"sv, "xx-large"sv};
inline constexpr std::array FontStyle{"normal"sv, "italic"sv};
inline constexpr std::array FontWeight{"normal"sv, "bold"sv};
inline constexpr std::array ListStyleType{"disc"sv,        "circle"sv,      "square"sv,
                                          "decimal"sv,     "lower-roman"sv, "upper-roman"sv,
                                          "lower-alpha"sv, "upper-alpha"sv, "none"sv};
inline constexpr std::array TextAlign{"left"sv, "right"sv, "center"sv, "justify"sv};
inline constexpr std::array TextDecoration{"none"sv, "underline"sv, "overline"sv, "blink"sv};
inline constexpr std::array VerticalAlign{"baseline"sv, "middle"sv,      "sub"sv, "super"sv,
                                          "text-top"sv, "text-bottom"sv, "top"sv, "bottom"sv};
inline constexpr std::array WhiteSpace{"normal"sv, "pre"sv, "nowrap"sv};
}  // namespace keywords

// The CSS list, row 0 being the empty entry shown while nothing is picked.
// Alphabetical, except that "width" stands before "white-space".
inline constexpr std::array<TPropertyEntry, 36> PropertyCatalogue{{
    {"", "", TValueKind::vkNone, "", "", {}},
    {"background-attachment", "背景画像固定", TValueKind::vkChoice, "", "",
     keywords::BackgroundAttachment},
    {"background-color", "背景色", TValueKind::vkVerbatim, "色", "", {}},
    {"background-image", "背景画像", TValueKind::vkVerbatim, "URL", "", {}},
    {"background-position", "背景画像位置", TValueKind::vkPosition, "横(px)", "縦(px)", {}},
    {"background-repeat", "背景画像繰返", TValueKind::vkChoice, "", "", keywords::BackgroundRepeat},
    {"border-color", "枠色", TValueKind::vkVerbatim, "色", "", {}},
    {"border-style", "枠スタイル", TValueKind::vkChoice, "", "", keywords::BorderStyle},
    {"border-width", "枠幅", TValueKind::vkPixels, "幅(px)", "", {}},
    {"clear", "文字回り込み解除", TValueKind::vkChoice, "", "", keywords::Clear},
    {"color", "フォント色", TValueKind::vkVerbatim, "色", "", {}},
    {"float", "文字回り込み", TValueKind::vkChoice, "", "", keywords::Float},
    {"font-family", "フォント名", TValueKind::vkVerbatim, "名前", "", {}},
    {"font-size", "フォントサイズ", TValueKind::vkFontSize, "", "orサイズ(pt)", keywords::FontSize},
    {"font-style", "フォントスタイル", TValueKind::vkChoice, "", "", keywords::FontStyle},
    {"font-weight", "フォント太さ", TValueKind::vkChoice, "", "", keywords::FontWeight},
    {"height", "高さ", TValueKind::vkPixels, "高さ(px)", "", {}},
    {"letter-spacing", "文字間隔", TValueKind::vkPixels, "間隔(px)", "", {}},
    {"line-height", "行間隔", TValueKind::vkPixels, "間隔(px)", "", {}},
    {"list-style-type", "リストスタイル", TValueKind::vkChoice, "", "", keywords::ListStyleType},
    {"margin", "上下左右マージン", TValueKind::vkPixels, "マージン(px)", "", {}},
    {"margin-bottom", "下マージン", TValueKind::vkPixels, "マージン(px)", "", {}},
    {"margin-left", "左マージン", TValueKind::vkPixels, "マージン(px)", "", {}},
    {"margin-right", "右マージン", TValueKind::vkPixels, "マージン(px)", "", {}},
    {"margin-top", "上マージン", TValueKind::vkPixels, "マージン(px)", "", {}},
    {"padding", "上下左右間隔", TValueKind::vkPixels, "間隔(px)", "", {}},
    {"padding-bottom", "下間隔", TValueKind::vkPixels, "間隔(px)", "", {}},
    {"padding-left", "左間隔", TValueKind::vkPixels, "間隔(px)", "", {}},
    {"padding-right", "右間隔", TValueKind::vkPixels, "間隔(px)", "", {}},
    {"padding-top", "上間隔", TValueKind::vkPixels, "間隔(px)", "", {}},
    {"text-align", "横位置揃え", TValueKind::vkChoice, "", "", keywords::TextAlign},
    {"text-decoration", "文字装飾", TValueKind::vkChoice, "", "", keywords::TextDecoration},
    {"text-indent", "段落インデント", TValueKind::vkPixels, "幅(px)", "", {}},
    {"vertical-align", "縦位置揃え", TValueKind::vkChoice, "", "", keywords::VerticalAlign},
    {"width", "幅", TValueKind::vkPixels, "幅(px)", "", {}},
    {"white-space", "空白，改行処理", TValueKind::vkChoice, "", "", keywords::WhiteSpace},
}};

// The CSS panel's values; those the row's kind does not use are ignored.
struct TDeclarationFields {
  int Row = 0;
  std::string Keyword, FirstValue, SecondValue;
};

// "name: value", with no line break and no semicolon. Throws
// std::out_of_range when Row is not a catalogue row.
std::string ComposeDeclaration(const TDeclarationFields& fields);

}  // namespace markquill
