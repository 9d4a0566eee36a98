/*
 * Keeps measured sizes of short texts in one hash per font, with the most recently added fonts
 * last. For finds or adds a font's table, and Keep stores one size in it.
 */
#include "console/TextSizeCache.h"

namespace tessra {

namespace {
constexpr qsizetype kCachedLength = 24;
constexpr qsizetype kCachedTexts = 2048;
constexpr std::size_t kCachedFonts = 16;
} // namespace

bool TTextSizeCache::Cacheable(const QString& text) {
  return text.size() <= kCachedLength;
}

TTextSizeCache::TTable& TTextSizeCache::For(const QFont& font) {
  for (TFontTable& table : Tables) {
    if (table.Font == font) {
      return table.Sizes;
    }
  }
  // Beyond 16 fonts, the table added first is dropped; lookups do not move a table back.
  if (Tables.size() >= kCachedFonts) {
    Tables.erase(Tables.begin());
  }
  Tables.push_back(TFontTable{font, {}});
  return Tables.back().Sizes;
}

void TTextSizeCache::Keep(TTable& table, const QString& text, QSize size) {
  // A full table is emptied at once, not trimmed entry by entry.
  if (table.size() >= kCachedTexts) {
    table.clear();
  }
  // A copy of its own: the text may share a line's storage.
  table.insert(QString(text.constData(), text.size()), size);
}

} // namespace tessra
