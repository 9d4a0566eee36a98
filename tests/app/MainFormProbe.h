#pragma once

#include <QStringList>

#include "app/AwayWiring.h"
#include "app/ChatWiring.h"
#include "app/FindBar.h"
#include "app/MainForm.h"
#include "app/MainWidgets.h"
#include "console/ChatConsole.h"

namespace tessra {

// What the tests reach of a main window: its parts and controls by the names the tests use,
// read from the window's parts view, so that the window itself shows none of them.
class TMainFormProbe {
public:
  explicit TMainFormProbe(const TMainForm& form) : Parts(form.Parts()) {}

  TVeyraChat& VeyraChat() const { return Parts.Chat; }
  TConnectionLifecycle& Lifecycle() const { return *Parts.Lifecycle; }
  TLoginManager& LoginManager() const { return *Parts.Logins; }
  TChatPresenter& Presenter() const { return *Parts.Presenter; }
  TMainActions& Actions() const { return Parts.Actions; }
  TSettings& Settings() const { return Parts.Settings; }
  TChatConsole* Console() const { return Parts.Widgets.OutputMemo; }
  TInputEdit* Input() const { return Parts.Widgets.InputEdit; }
  // The trees, their menus, the message target, the slash commands and the ignore list.
  TChatWiring& Chatting() const { return *Parts.Chatting; }
  // The away mode, its store and viewer.
  TAwayWiring& AwayParts() const { return *Parts.Away; }
  // The options dialog and what its pages apply to the window.
  TMainOptionsHost& OptionsWindow() const { return *Parts.OptionsHost; }
  QTreeWidget* FriendsTree() const { return Parts.Widgets.FriendsTreeView; }
  QTreeWidget* GroupsTree() const { return Parts.Widgets.GroupsTreeView; }
  QToolBar* ToolBar() const { return Parts.Widgets.StandardBar; }
  QToolBar* EditToolBar() const { return Parts.Widgets.EditBar; }
  QDockWidget* GroupPanel() const { return Parts.Widgets.GroupDockablePanel; }
  QLabel* StatusPanel(int index) const { return Parts.Widgets.StatusPanels[index]; }
  TFindBar* FindBar() const { return Parts.Widgets.FindBar; }
  QToolButton* FontColorButton() const { return Parts.Widgets.FontColorBtn; }
  QToolButton* EmoticonsButton() const { return Parts.Widgets.EmoticonsBtn; }
  TColorMenu* FontColorMenu() const { return Parts.Widgets.ColorMenu; }
  const QString& ClientTag() const { return Parts.Chatting->ClientTag(); }

  // The mark-up of every console line, oldest first (needs KeepConsoleText).
  QStringList ConsoleLines() const {
    QStringList lines;
    for (const TMessageNode* node = Console()->Oldest(); node != nullptr; node = node->Newer) {
      lines.append(node->Text);
    }
    return lines;
  }

private:
  const TMainFormParts& Parts;
};

// The probe of a window, for one look.
inline TMainFormProbe Probe(const TMainForm& form) {
  return TMainFormProbe(form);
}

} // namespace tessra
