/*
 * Builds every action of the main window from one constant table whose rows give the TMainActions
 * member to fill, the object name, caption, hint, shortcut, starting enabled and checkable flags,
 * a theme icon name and a fallback letter. The constructor walks the rows in order, makes one
 * QAction per row owned by the given Qt parent, and stores it through the row's member pointer.
 * IconFor prefers the desktop theme's icon and otherwise paints a lettered square; Table exposes
 * the same rows as a span.
 */
#include "app/MainActions.h"

#include <QFont>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>

namespace tessra {

// The program's own pages and the game's site; placeholders under .example
// that the program only ever hands to the desktop's browser.
const char* const TMainActions::kTessraSiteUrl = "https://tessra.example/";
const char* const TMainActions::kForumsUrl = "https://tessra.example/forums/";
const char* const TMainActions::kVeyraSiteUrl = "https://www.veyra.example/";

namespace {

using T = TMainActions;

// Undo is on Ctrl+Y, not Ctrl+Z; Redo carries the same key but stays
// disabled, so the key always reaches Undo.
constexpr T::TSpec kTable[] = {
    {&T::ConnectAction, "ConnectAction", "Co&nnect", "Connect", "Ctrl+N", true, false,
     "network-connect", "C"},
    {&T::DisconnectAction, "DisconnectAction", "&Disconnect", "Disconnect", "Ctrl+D", false, false,
     "network-disconnect", "D"},
    {&T::ExitAction, "ExitAction", "E&xit", "", "", true, false, "application-exit", ""},
    {&T::UndoAction, "UndoAction", "Undo...", "Undo", "Ctrl+Y", false, false, "edit-undo", "U"},
    {&T::RedoAction, "RedoAction", "&Redo...", "Redo", "Ctrl+Y", false, false, "edit-redo", "R"},
    {&T::CutAction, "CutAction", "Cu&t", "Cut", "Ctrl+X", false, false, "edit-cut", "X"},
    {&T::CopyAction, "CopyAction", "&Copy", "Copy", "Ctrl+C", false, false, "edit-copy", "C"},
    {&T::PasteAction, "PasteAction", "&Paste", "Paste", "Ctrl+V", false, false, "edit-paste", "V"},
    {&T::DeleteAction, "DeleteAction", "&Delete", "Delete", "Del", false, false, "edit-delete",
     "D"},
    {&T::SelectAllAction, "SelectAllAction", "S&elect All", "", "Ctrl+A", false, false,
     "edit-select-all", ""},
    {&T::ViewStandardAction, "ViewStandardAction", "&Standard", "", "", true, true, "", ""},
    {&T::ViewEditAction, "ViewEditAction", "&Edit", "", "", true, true, "", ""},
    {&T::ViewStatusBarAction, "ViewStatusBarAction", "&Statusbar", "", "", true, true, "", ""},
    {&T::ViewGroupsAction, "ViewGroupsAction", "&Friends && Groups", "", "", true, true, "", ""},
    {&T::OptionsAction, "OptionsAction", "&Options...", "Options", "F10", true, false,
     "preferences-system", "O"},
    {&T::AwayAction, "AwayAction", "Set Yourself Away", "Set Yourself Away", "", false, false,
     "user-away", "A"},
    {&T::AwayMessagesAction, "AwayMessagesAction", "Away Messages", "Away Messages", "", false,
     false, "mail-message-new", "M"},
    {&T::AttachAction, "AttachAction", "Insert Reference", "Insert Reference", "Ctrl+I", false,
     false, "insert-link", "R"},
    {&T::TessraSiteAction, "TessraSiteAction", "Tessra Website", "Visit the Tessra website", "",
     true, false, "", ""},
    {&T::ForumsAction, "ForumsAction", "Software Forums", "Visit the Tessra forums", "", true,
     false, "", ""},
    {&T::WebsiteAction, "WebsiteAction", "Veyra Website", "", "", true, false, "", ""},
    {&T::AboutAction, "AboutAction", "About Tessra", "", "", true, false, "help-about", ""},
    {&T::WhoisAction, "WhoisAction", "Whois", "", "", true, false, "", ""},
    {&T::QueryCharAction, "QueryCharAction", "Query", "", "", true, false, "", ""},
    {&T::QueryGroupAction, "QueryGroupAction", "Query", "", "", true, false, "", ""},
    {&T::AddFriendAction, "AddFriendAction", "Add Buddy", "", "", true, false, "", ""},
    {&T::AcceptAction, "AcceptAction", "Accept Buddy", "", "", true, false, "", ""},
    {&T::RemoveAction, "RemoveAction", "Remove Buddy", "", "", true, false, "", ""},
    {&T::InviteAction, "InviteAction", "Invite Player", "", "", true, false, "", ""},
    {&T::MuteAction, "MuteAction", "Mute Group", "", "", true, false, "", ""},
    {&T::UnMuteAction, "UnMuteAction", "Listen to Group", "", "", true, false, "", ""},
    {&T::LeavePrivAction, "LeavePrivAction", "Leave Private Group", "", "", true, false, "", ""},
    {&T::KickCharAction, "KickCharAction", "Kick Player", "", "", true, false, "", ""},
    {&T::KickAllAction, "KickAllAction", "Kick All Players", "", "", true, false, "", ""},
    {&T::IgnoreAction, "IgnoreAction", "Ignore Player", "", "", true, false, "", ""},
    {&T::UnIgnoreAction, "UnIgnoreAction", "UnIgnore Player", "", "", true, false, "", ""},
    {&T::MergeIgnorelistAction, "MergeIgnorelistAction", "Merge ignorelist.bin ..", "", "", true,
     false, "", ""},
    {&T::ExportIgnorelistAction, "ExportIgnorelistAction", "Export ignorelist.bin", "", "", true,
     false, "", ""},
};

// A 16 x 16 rounded square with a letter, for desktops without an icon theme.
QIcon BuiltInIcon(const QString& letter) {
  // The rounded square is inset 2 pixels on each side of the 32-pixel pixmap (2 + 28 + 2), which
  // leaves room for the 2-pixel pen; the transparent fill keeps the corners outside the rounded
  // edge clear.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x1F, 0x3F, 0x7F), 2));
  painter.setBrush(QColor(0x5F, 0x8F, 0xDF));
  painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
  QFont font;
  font.setBold(true);
  font.setPixelSize(20);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The text is centred on the whole pixmap, so a two-character fallback such as ":)" sits in the
  // middle as a single letter does.
  painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
  // Painting is ended before the pixmap goes into the icon, so the icon gets the finished drawing.
  painter.end();
  return QIcon(pixmap);
}

} // namespace

// The span covers a table of static storage, so its rows stay valid for the whole run.
std::span<const TMainActions::TSpec> TMainActions::Table() {
  return kTable;
}

QIcon TMainActions::IconFor(const char* themeName, const char* fallback) {
  const QString name = QString::fromLatin1(themeName);
  const QString letter = QString::fromLatin1(fallback);
  // Rows with neither a theme name nor a letter, such as the four View entries and the tree menu
  // entries, get a null icon at once.
  if (name.isEmpty() && letter.isEmpty()) {
    return {};
  }
  // The theme is asked first, so a name the theme lacks falls through to the letter rather than to
  // an empty themed icon.
  if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
    return QIcon::fromTheme(name);
  }
  // A theme name without a match and no letter, such as ExitAction's or AboutAction's on a desktop
  // without that icon, also ends with a null icon.
  return letter.isEmpty() ? QIcon() : BuiltInIcon(letter);
}

// The actions belong to the given parent, not to this object, so they live as long as that parent
// does.
TMainActions::TMainActions(QObject* parent) {
  for (const TSpec& spec : kTable) {
    auto* action = new QAction(QString::fromLatin1(spec.Caption), parent);
    action->setObjectName(QString::fromLatin1(spec.Name));
    const QString hint = QString::fromLatin1(spec.Hint);
    // An empty hint leaves both tips unset rather than setting them to an empty text.
    if (!hint.isEmpty()) {
      // Without a hint Qt shows the caption as the tool tip.
      action->setToolTip(hint);
      action->setStatusTip(hint);
    }
    // Only a non-empty shortcut text is turned into a key sequence; rows such as Exit and the View
    // entries get no shortcut.
    if (spec.Shortcut[0] != '\0') {
      action->setShortcut(QKeySequence(QString::fromLatin1(spec.Shortcut)));
    }
    // The starting state comes from the row: Connect and Options begin enabled, while Disconnect
    // and the edit actions begin disabled.
    action->setEnabled(spec.Enabled);
    // Only the four View rows are checkable, and they start checked.
    if (spec.Checkable) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    action->setIcon(IconFor(spec.ThemeIcon, spec.Fallback));
    // The row's member pointer picks which field of this object receives the new action.
    this->*(spec.Field) = action;
  }
}

} // namespace tessra
