#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace markquill {

// An element-specific attribute: the caption the TAG panel shows beside the
// slot's edit, and the attribute name the slot's value is written under.
struct TExtraSlot {
  std::string_view Caption;
  std::string_view Attribute;
};

struct TElementEntry {
  std::string_view Name;
  std::string_view Description;
  std::span<const TExtraSlot> Slots;
  bool EmptyElement;
};

namespace extra_slots {
inline constexpr std::array<TExtraSlot, 1> A{{{"リンク先URL", "href"}}};
inline constexpr std::array<TExtraSlot, 1> Blockquote{{{"引用元URL", "cite"}}};
inline constexpr std::array<TExtraSlot, 4> Img{
    {{"画像URL", "src"}, {"コメント文", "alt"}, {"幅", "width"}, {"高さ", "height"}}};
// Slot 3 is cellpadding and slot 4 cellspacing, matching their captions; the
// fifth slot carries the table's summary.
inline constexpr std::array<TExtraSlot, 5> Table{{{"枠幅", "border"},
                                                  {"表幅", "width"},
                                                  {"枠－枠間隔", "cellpadding"},
                                                  {"枠－文字間隔", "cellspacing"},
                                                  {"要約", "summary"}}};
inline constexpr std::array<TExtraSlot, 2> Td{{{"列結合数", "colspan"}, {"行結合数", "rowspan"}}};
}  // namespace extra_slots

// The TAG list, row 0 being the empty entry shown while nothing is picked.
inline constexpr std::array<TElementEntry, 34> ElementCatalogue{{
    {"", "", {}, false},
    {"a", "リンク", extra_slots::A, false},
    {"address", "連絡先(I)", {}, false},
    {"b", "太字(I)", {}, false},
    {"big", "文字を大きく(I)", {}, false},
    {"blockquote", "引用(B)", extra_slots::Blockquote, false},
    {"br", "改行(B)", {}, true},
    {"caption", "表のタイトル(I)", {}, false},
    {"cite", "引用元(I)", {}, false},
    {"div", "ブロック要素(B)", {}, false},
    {"em", "強調(I)", {}, false},
    {"h1", "見出し１(B)", {}, false},
    {"h2", "見出し２(B)", {}, false},
    {"h3", "見出し３(B)", {}, false},
    {"h4", "見出し４(B)", {}, false},
    {"h5", "見出し５(B)", {}, false},
    {"h6", "見出し６(B)", {}, false},
    {"hr", "罫線(B)", {}, true},
    {"i", "斜体(I)", {}, false},
    {"img", "画像(I)", extra_slots::Img, true},
    {"li", "リスト項目(B)", {}, false},
    {"ol", "番号付きリスト(li)", {}, false},
    {"p", "段落(B)", {}, false},
    {"pre", "整形済みテキスト(B)", {}, false},
    {"small", "文字を小さく(I)", {}, false},
    {"span", "インライン要素(I)", {}, false},
    {"strong", "強い強調(I)", {}, false},
    {"sub", "下付き(I)", {}, false},
    {"sup", "上付き(I)", {}, false},
    {"table", "表(tr-td)", extra_slots::Table, false},
    {"td", "表のセル(B)", extra_slots::Td, false},
    {"tr", "表の行(td)", {}, false},
    {"tt", "等幅(I)", {}, false},
    {"ul", "リスト(li)", {}, false},
}};

// The TAG panel has an edit for each of five slots; the empty entry has none.
inline constexpr std::size_t MaxExtraSlots = 5;
static_assert(ElementCatalogue[0].Slots.empty(), "row 0 is the empty entry");
static_assert(std::ranges::all_of(ElementCatalogue,
                                  [](const TElementEntry& entry) {
                                    return entry.Slots.size() <= MaxExtraSlots;
                                  }),
              "a row has more slots than the TAG panel has edits");

// The TAG panel's values. Extra1..Extra5 feed the picked row's slots 1..5;
// a value for a slot the row lacks is ignored.
struct TTagFields {
  int Row = 0;
  std::string ClassValue, IdValue, StyleValue, Extra1, Extra2, Extra3, Extra4, Extra5;
};

// Start tag directly followed by end tag, or one empty-element tag. Throws
// std::out_of_range when Row is not a catalogue row.
std::string ComposeTag(const TTagFields& fields);

}  // namespace markquill
