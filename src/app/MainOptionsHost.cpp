#include "app/MainOptionsHost.h"

#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include "app/ChatLogWriter.h"
#include "app/ChatPresenter.h"
#include "app/MainForm.h"
#include "app/MainWidgets.h"
#include "display/ChatConsole.h"
#include "display/ColorMenu.h"
#include "engine/VeyraChat.h"
#include "settings/LoginManager.h"
#include "settings/ServerForm.h"
#include "settings/ServersForm.h"

namespace tessra {

namespace {

// Background and text colour of a control; an invalid colour ("no colour")
// leaves the control's own.
void SetColors(QWidget* widget, const QColor& background, const QColor& text,
               QPalette::ColorRole backgroundRole) {
  QPalette palette = widget->palette();
  if (background.isValid()) {
    palette.setColor(backgroundRole, background);
  }
  if (text.isValid()) {
    palette.setColor(QPalette::Text, text);
  }
  widget->setPalette(palette);
}

} // namespace

void TMainOptionsHost::OptionsActionExecute() {
  if (Dialog == nullptr || Dialog->IsClosing()) {
    Dialog = new TOptionsForm(*this, &Parts.Form);
  }
  Dialog->show();
  Dialog->raise();
  Dialog->activateWindow();
}

TSettings& TMainOptionsHost::Settings() {
  return Parts.Settings;
}

const TLoginArray& TMainOptionsHost::Logins() const {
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

void TMainOptionsHost::ApplyFonts() {
  const TSettings& s = Parts.Settings;
  const TMainWidgets& w = Parts.Widgets;
  const QPalette palette = Parts.Form.palette();
  const auto color = [&palette](TColorCode code) { return ColorFromCode(code, palette); };

  const auto tree = [&](QTreeWidget* view, const TFontSettings& font, TColorCode background) {
    view->setFont(font.ToFont());
    SetColors(view, color(background), color(font.Color), QPalette::Base);
  };
  tree(w.FriendsTreeView, s.FriendsTreeViewFont, s.FriendsTreeViewColor);
  tree(w.GroupsTreeView, s.GroupsTreeViewFont, s.GroupsTreeViewColor);

  TChatConsole& console = *w.OutputMemo;
  console.SetFont(TChatFont{s.OutputMemoFont.ToFont(), color(s.OutputMemoFont.Color)});
  if (const QColor background = color(s.OutputMemoColor); background.isValid()) {
    console.SetColor(background);
  }
  // Links keep the colour of the text around them; the hovered one turns its
  // underline the other way.
  const TFontSettings link = LinkFontOf(s.OutputMemoFont);
  const TFontSettings hover = HoverLinkFontOf(s.OutputMemoFont);
  console.Links().SetFont(TChatFont{link.ToFont(), color(link.Color)});
  console.Links().SetHoverFont(TChatFont{hover.ToFont(), color(hover.Color)});

  const QColor inputBackground = color(s.InputEditColor);
  const QColor inputText = color(s.InputEditFont.Color);
  w.InputEdit->setFont(s.InputEditFont.ToFont());
  SetColors(w.InputEdit, inputBackground, inputText, QPalette::Base);
  w.RefListView->setFont(s.InputEditFont.ToFont());
  SetColors(w.RefListView, inputBackground, QColor(), QPalette::Base);
  for (QWidget* panel : {w.TargetPanel, w.InputPanel}) {
    panel->setAutoFillBackground(inputBackground.isValid());
    SetColors(panel, inputBackground, QColor(), QPalette::Window);
  }
  w.TargetLabel->setFont(s.InputEditFont.ToFont());
  SetColors(w.TargetLabel, QColor(), color(RgbColorCode(0, 0, 0xFF)), QPalette::Window);
  w.TargetLabel->setStyleSheet(QStringLiteral("color: blue"));

  // The colour menu's Default is the input line's text colour.
  w.ColorMenu->SetDefaultColor(inputText.isValid() ? inputText
                                                   : palette.color(QPalette::WindowText));
  w.InputEdit->DefaultColor = w.ColorMenu->DefaultColor();
}

void TMainOptionsHost::ApplyConsole() {
  const TSettings& s = Parts.Settings;
  const TMainWidgets& w = Parts.Widgets;
  w.OutputMemo->Scrolling().SetSmoothScrolling(s.SmoothScrolling);
  w.OutputMemo->SetLineSpacing(s.LineSpacing);
}

void TMainOptionsHost::ApplyChatWindow() {
  ApplyConsole();
  const TSettings& s = Parts.Settings;
  TChatPresenterSettings& lines = Parts.Presenter->Settings();
  lines.TimestampChat = s.TimestampChat;
  lines.TimestampFormat = s.TimestampFormat;
  lines.TimestampColor = ColorFromCode(s.TimestampColor, Parts.Form.palette());
  lines.TimestampIndent = s.TimestampIndent;
  lines.ParseUrls = s.ParseUrls;
  lines.LinkNames = s.LinkNames;
  lines.LinkGroups = s.LinkGroups;
}

} // namespace tessra
