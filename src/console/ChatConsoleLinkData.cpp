/*
 * Holds the console's two link fonts, which default to the application font in blue, the hover one
 * underlined. The change callback, when set, is called after either font is set.
 */
#include "console/ChatConsoleLinkData.h"

#include <QGuiApplication>

namespace tessra {

TLinkData::TLinkData(std::function<void()> changed) : Changed(std::move(changed)) {
  LinkFont.Font = QGuiApplication::font();
  LinkFont.Color = QColor(0, 0, 255);
  LinkHoverFont = LinkFont;
  LinkHoverFont.Font.setUnderline(true);
}

void TLinkData::SetFont(const TChatFont& font) {
  LinkFont = font;
  if (Changed) {
    Changed();
  }
}

void TLinkData::SetHoverFont(const TChatFont& font) {
  LinkHoverFont = font;
  if (Changed) {
    Changed();
  }
}

} // namespace tessra
