#pragma once

#include <vector>

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>

namespace tessra {

// Sizes of short texts measured in one font, for a few fonts: chat repeats its words and names a
// lot, and measuring a text is what laying out a line costs.
class TTextSizeCache {
public:
  using TTable = QHash<QString, QSize>;

  // Whether `text` is short enough to be kept.
  static bool Cacheable(const QString& text);

  // The table of `font`, made when missing (the oldest font's table goes beyond a few). The
  // reference stays valid until the next call of For or Clear.
  TTable& For(const QFont& font);
  // Keeps `size` for `text` in `table`, which is emptied first when full.
  static void Keep(TTable& table, const QString& text, QSize size);
  void Clear() { Tables.clear(); }

private:
  struct TFontTable {
    QFont Font;
    TTable Sizes;
  };
  std::vector<TFontTable> Tables;
};

} // namespace tessra
