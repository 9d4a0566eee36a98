/*
 * Builds the "Window Fonts & Colors" options page: four rows for the friend list, group list, chat
 * window and input window, each a read-only sample box drawn in the row's font over its background
 * colour, with Font... and Color... buttons. Rows is the working copy: LoadOptions fills it from
 * the host's settings, the buttons change it through the host's pickers, and only ApplyOptions
 * writes it back and then asks the host to apply the fonts. Every change to a row is followed by
 * ShowRow so the sample box matches it.
 */
#include "settings/FontsFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/OptionsHost.h"

namespace tessra {

TFontsFrame::TFontsFrame(TOptionsHost& host, QWidget* parent) : TOptionBaseFrame(host, parent) {
  setObjectName(QStringLiteral("FontsFrame"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading(QStringLiteral("Window Fonts & Colors")));
  auto* grid = new QGridLayout;
  grid->setContentsMargins(12, 0, 0, 0);
  // Caption order must match TFontRowIndex, since row i gets caption i.
  const std::array<const char*, frCount> captions = {
      "Friend List:", "Group List:", "Chat Window:", "Input Window:"};
  for (int i = 0; i < frCount; ++i) {
    TFontRow& row = Rows[static_cast<size_t>(i)];
    row.Box = new QLineEdit(this);
    row.Box->setReadOnly(true);
    row.Label = new QLabel(QString::fromLatin1(captions[static_cast<size_t>(i)]), this);
    row.Label->setBuddy(row.Box);
    row.FontButton = new QToolButton(this);
    row.FontButton->setText(QStringLiteral("Font..."));
    row.ColorButton = new QToolButton(this);
    row.ColorButton->setText(QStringLiteral("Color..."));
    grid->addWidget(row.Label, i, 0);
    grid->addWidget(row.Box, i, 1);
    grid->addWidget(row.FontButton, i, 2);
    grid->addWidget(row.ColorButton, i, 3);
    // Each button's lambda captures its own row index by value.
    const auto index = static_cast<TFontRowIndex>(i);
    connect(row.FontButton, &QToolButton::clicked, this, [this, index] { FontClick(index); });
    connect(row.ColorButton, &QToolButton::clicked, this, [this, index] { ColorClick(index); });
    // Shows the row's default font and colour until LoadOptions replaces them.
    ShowRow(row);
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);
}

QString TFontsFrame::FontText(const TFontSettings& font) {
  // A size of 8 and the name Tahoma give "8 pt. Tahoma".
  return QString::number(font.Size) + QStringLiteral(" pt. ") + font.Name;
}

void TFontsFrame::ShowRow(TFontRow& row) {
  const QPalette colors = Host.Palette();
  QPalette palette = row.Box->palette();
  // Colour codes are resolved against the host palette; one that gives no valid colour falls back
  // to the palette's Base or Text colour.
  const QColor background = ResolveColorCode(row.Color, colors);
  const QColor text = ResolveColorCode(row.Font.Color, colors);
  palette.setColor(QPalette::Base,
                   background.isValid() ? background : colors.color(QPalette::Base));
  palette.setColor(QPalette::Text, text.isValid() ? text : colors.color(QPalette::Text));
  row.Box->setPalette(palette);
  row.Box->setFont(row.Font.ToFont());
  row.Box->setText(FontText(row.Font));
  // Puts the cursor at the start so the beginning of the text stays visible when the box is
  // narrower than the text.
  row.Box->setCursorPosition(0);
}

void TFontsFrame::LoadOptions() {
  const TSettings& s = Host.Settings();
  // Pairs are listed in TFontRowIndex order, so entry i fills Rows[i].
  const std::array<std::pair<const TFontSettings*, TColorCode>, frCount> current = {{
      {&s.FriendsTreeViewFont, s.FriendsTreeViewColor},
      {&s.GroupsTreeViewFont, s.GroupsTreeViewColor},
      {&s.OutputMemoFont, s.OutputMemoColor},
      {&s.InputEditFont, s.InputEditColor},
  }};
  for (size_t i = 0; i < Rows.size(); ++i) {
    Rows[i].Font = *current[i].first;
    Rows[i].Color = current[i].second;
    ShowRow(Rows[i]);
  }
}

void TFontsFrame::FontClick(TFontRowIndex index) {
  TFontRow& row = Rows[static_cast<size_t>(index)];
  // An empty result means the pick was cancelled and the row keeps its font.
  if (const std::optional<TFontSettings> font = Host.PickFont(this, row.Font)) {
    row.Font = *font;
    ShowRow(row);
  }
}

void TFontsFrame::ColorClick(TFontRowIndex index) {
  TFontRow& row = Rows[static_cast<size_t>(index)];
  // The picker starts from the row's current background resolved to a real colour, and the chosen
  // colour is stored back as a code.
  if (const std::optional<QColor> color =
          Host.PickColor(this, ResolveColorCode(row.Color, Host.Palette()))) {
    row.Color = ColorToCode(*color);
    ShowRow(row);
  }
}

void TFontsFrame::ApplyOptions() {
  TSettings& s = Host.Settings();
  s.FriendsTreeViewFont = Rows[frFriends].Font;
  s.FriendsTreeViewColor = Rows[frFriends].Color;
  s.GroupsTreeViewFont = Rows[frGroups].Font;
  s.GroupsTreeViewColor = Rows[frGroups].Color;
  s.OutputMemoFont = Rows[frChat].Font;
  s.OutputMemoColor = Rows[frChat].Color;
  s.InputEditFont = Rows[frInput].Font;
  s.InputEditColor = Rows[frInput].Color;
  // Called once, after all eight settings are written.
  Host.ApplyFonts();
}

} // namespace tessra
