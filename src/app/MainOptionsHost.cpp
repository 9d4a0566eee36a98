/*
 * Carries out the options dialog's requests on the main window's parts. Reads of settings, logins
 * and dimensions go straight to the shared parts view. The apply operations copy values from the
 * settings into the log writer, the chat presenter, the engine's proxy and the window's controls.
 * Each colour code is resolved against the window's palette at the moment of the call. Logins,
 * SetLogging and ApplyChatWindow dereference the login manager, log writer and presenter pointers
 * of the parts, so those parts must exist before these calls. The dialog is held through a
 * QPointer, so it reads as none once Qt has deleted it.
 */
#include "app/MainOptionsHost.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include "app/ChatLogWriter.h"
#include "app/ChatPresenter.h"
#include "app/MainForm.h"
#include "app/MainWidgets.h"
#include "console/ChatConsole.h"
#include "engine/VeyraChat.h"
#include "pickers/ColorMenu.h"
#include "settings/LoginManager.h"
#include "settings/ServerForm.h"
#include "settings/ServersForm.h"

namespace tessra {

namespace {

// Background and text colour of a control; an invalid colour ("no colour")
// leaves the control's own.
void SetColors(QWidget* widget, const QColor& background, const QColor& text,
               QPalette::ColorRole backgroundRole) {
  // Starts from the control's current palette so that roles not set here keep their values;
  // setPalette then installs the whole copy.
  QPalette palette = widget->palette();
  if (background.isValid()) {
    palette.setColor(backgroundRole, background);
  }
  if (text.isValid()) {
    palette.setColor(QPalette::Text, text);
  }
  widget->setPalette(palette);
}

// Each tree takes its font, its font's text colour and its own Base background from its pair of
// settings.
void ApplyTreeFonts(const TMainWidgets& w, const TSettings& s, const QPalette& palette) {
  const auto tree = [&palette](QTreeWidget* view, const TFontSettings& font,
                               TColorCode background) {
    view->setFont(font.ToFont());
    SetColors(view, ResolveColorCode(background, palette), ResolveColorCode(font.Color, palette),
              QPalette::Base);
  };
  tree(w.FriendsTreeView, s.FriendsTreeViewFont, s.FriendsTreeViewColor);
  tree(w.GroupsTreeView, s.GroupsTreeViewFont, s.GroupsTreeViewColor);
}

void ApplyConsoleFont(TChatConsole& console, const TSettings& s, const QPalette& palette) {
  console.SetFont(
      TChatFont{s.OutputMemoFont.ToFont(), ResolveColorCode(s.OutputMemoFont.Color, palette)});
  // Only a valid background reaches the console; otherwise the console keeps the background it
  // already has.
  if (const QColor background = ResolveColorCode(s.OutputMemoColor, palette);
      background.isValid()) {
    console.SetColor(background);
  }
  // Links keep the colour of the text around them; the hovered one turns its
  // underline the other way.
  const TFontSettings link = LinkFontOf(s.OutputMemoFont);
  const TFontSettings hover = HoverLinkFontOf(s.OutputMemoFont);
  console.Links().SetFont(TChatFont{link.ToFont(), ResolveColorCode(link.Color, palette)});
  console.Links().SetHoverFont(TChatFont{hover.ToFont(), ResolveColorCode(hover.Color, palette)});
}

// The input line, the attached references and the target caption beside it.
void ApplyInputFonts(const TMainWidgets& w, const TSettings& s, const QPalette& palette) {
  // Resolved once and shared by the input line, the reference list and both panels, so all of them
  // show the same background.
  const QColor inputBackground = ResolveColorCode(s.InputEditColor, palette);
  const QColor inputText = ResolveColorCode(s.InputEditFont.Color, palette);
  w.InputEdit->setFont(s.InputEditFont.ToFont());
  SetColors(w.InputEdit, inputBackground, inputText, QPalette::Base);
  w.RefListView->setFont(s.InputEditFont.ToFont());
  SetColors(w.RefListView, inputBackground, QColor(), QPalette::Base);
  for (QWidget* panel : {w.TargetPanel, w.InputPanel}) {
    // Without a valid colour the panels do not fill their background, so the parent's background
    // shows through.
    panel->setAutoFillBackground(inputBackground.isValid());
    SetColors(panel, inputBackground, QColor(), QPalette::Window);
  }
  w.TargetLabel->setFont(s.InputEditFont.ToFont());
  // The caption's palette text colour comes from the RGB code 0,0,0xFF, and the style sheet on the
  // next line also sets blue.
  SetColors(w.TargetLabel, QColor(), ResolveColorCode(RgbColorCode(0, 0, 0xFF), palette),
            QPalette::Window);
  w.TargetLabel->setStyleSheet(QStringLiteral("color: blue"));
  // The colour menu's Default is the input line's text colour.
  w.ColorMenu->SetDefaultColor(inputText.isValid() ? inputText
                                                   : palette.color(QPalette::WindowText));
  // Must follow SetDefaultColor: the input line copies the menu's default at this moment and is
  // not updated later.
  w.InputEdit->DefaultColor = w.ColorMenu->DefaultColor();
}

} // namespace

// A dialog that still exists but is closing is not shown again; a new one is made, parented to the
// main window.
void TMainOptionsHost::OptionsActionExecute() {
  if (Dialog == nullptr || Dialog->IsClosing()) {
    Dialog = new TOptionsForm(*this, &Parts.Form);
  }
  // Raising and activating also bring forward a dialog that is already open behind other windows.
  Dialog->show();
  Dialog->raise();
  Dialog->activateWindow();
}

TSettings& TMainOptionsHost::Settings() {
  return Parts.Settings;
}

const TLoginArray& TMainOptionsHost::Logins() const {
  // Needs the login manager part to exist; the pointer is dereferenced without a check.
  return Parts.Logins->Logins;
}

TDimensionList& TMainOptionsHost::Dimensions() {
  return Parts.Chat.DimensionList();
}

bool TMainOptionsHost::ManageDimensions(QWidget* parent) {
  // Over the options dialog, which stays on top of the main window.
  return TServersForm::ManageDimensions(parent, Parts.Chat.DimensionList(), Parts.Chat.Dimension,
                                        Parts.Prompt);
}

// The names of the existing dimensions are passed to the new-dimension form.
std::unique_ptr<TDimensionInfo> TMainOptionsHost::NewDimension(QWidget* parent) {
  QStringList names;
  const TDimensionList& list = Parts.Chat.DimensionList();
  for (int i = 0; i < list.Count(); ++i) {
    names.append(list.Get(i)->Name);
  }
  return TServerForm::NewDimension(parent, Parts.Prompt, names);
}

TProxySettings TMainOptionsHost::GetProxy() const {
  return Parts.Chat.GetProxy();
}

void TMainOptionsHost::ApplyProxy(const TProxySettings& proxy) {
  Parts.Chat.SetProxy(proxy.Enabled, proxy.Version5, proxy.Host, proxy.Port, proxy.User,
                      proxy.Pass);
}

// Copies every log option from the settings into the writer's own settings before switching it, so
// logging starts with the current folder and filters.
void TMainOptionsHost::SetLogging(bool logging) {
  const TSettings& s = Parts.Settings;
  TChatLogSettings& log = Parts.LogWriter->Settings();
  log.Logging = logging;
  log.TimestampLogging = s.TimestampLogging;
  log.LoggingFolder = s.LoggingFolder;
  log.LogGroup = s.LogGroup;
  log.LogPrivate = s.LogPrivate;
  log.LogPrivateGroup = s.LogPrivateGroup;
  log.LogSystem = s.LogSystem;
  log.LogError = s.LogError;
  Parts.LogWriter->SetLogging(logging);
}

// Does nothing until the away system's owner sets the callback.
void TMainOptionsHost::UpdateAwayTimer() {
  if (OnUpdateAwayTimer) {
    OnUpdateAwayTimer();
  }
}

QPalette TMainOptionsHost::Palette() const {
  return Parts.Form.palette();
}

int TMainOptionsHost::ExecDialog(QDialog& dialog) {
  return Parts.Prompt.ExecDialog(dialog);
}

// Reads the palette once, so trees, console and input all resolve their colours against the same
// palette.
void TMainOptionsHost::ApplyFonts() {
  const TSettings& s = Parts.Settings;
  const TMainWidgets& w = Parts.Widgets;
  const QPalette palette = Parts.Form.palette();
  ApplyTreeFonts(w, s, palette);
  ApplyConsoleFont(*w.OutputMemo, s, palette);
  ApplyInputFonts(w, s, palette);
}

void TMainOptionsHost::ApplyConsole() {
  const TSettings& s = Parts.Settings;
  const TMainWidgets& w = Parts.Widgets;
  w.OutputMemo->Scrolling().SetSmoothScrolling(s.SmoothScrolling);
  w.OutputMemo->SetLineSpacing(s.LineSpacing);
}

// Console options come first, then the presenter's line options. The timestamp colour is stored
// already resolved, so it changes only when this runs again.
void TMainOptionsHost::ApplyChatWindow() {
  ApplyConsole();
  const TSettings& s = Parts.Settings;
  TChatPresenterSettings& lines = Parts.Presenter->Settings();
  lines.TimestampChat = s.TimestampChat;
  lines.TimestampFormat = s.TimestampFormat;
  lines.TimestampColor = ResolveColorCode(s.TimestampColor, Parts.Form.palette());
  lines.TimestampIndent = s.TimestampIndent;
  lines.ParseUrls = s.ParseUrls;
  lines.LinkNames = s.LinkNames;
  lines.LinkGroups = s.LinkGroups;
}

} // namespace tessra
