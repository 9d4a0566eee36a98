#pragma once

class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace tessra {

class TChatConsole;
class TColorMenu;
class TFindBar;
class TInputEdit;

// The controls of the main window. The window makes them once, as its Qt children, and Qt
// deletes them after the window's own members are gone; none is ever replaced, so the parts may
// keep these pointers for as long as the window lives.
struct TMainWidgets {
  QToolBar* StandardBar = nullptr;
  QToolBar* EditBar = nullptr;
  // The colour drop-down and the emoticon picker of the edit bar, and their buttons.
  TColorMenu* ColorMenu = nullptr;
  QMenu* EmoticonMenu = nullptr;
  QToolButton* FontColorBtn = nullptr;
  QToolButton* EmoticonsBtn = nullptr;
  // The dockable side panel: the buddy tree above the group tree.
  QDockWidget* GroupDockablePanel = nullptr;
  QSplitter* GroupsSplitter = nullptr;
  QTreeWidget* FriendsTreeView = nullptr;
  QTreeWidget* GroupsTreeView = nullptr;
  // The console above the input panel (target caption, input line, attached references).
  QSplitter* CentreSplitter = nullptr;
  TChatConsole* OutputMemo = nullptr;
  // The find bar over the console's top right corner (Ctrl+F), hidden until asked for.
  TFindBar* FindBar = nullptr;
  QWidget* InputPanel = nullptr;
  QWidget* TargetPanel = nullptr;
  QLabel* TargetLabel = nullptr;
  TInputEdit* InputEdit = nullptr;
  QListWidget* RefListView = nullptr;
  // The character (with its away mark), the dimension, and a stretching third.
  QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
  // View > Toolbars, also the bars' own right-click menu.
  QMenu* ToolbarsMenu = nullptr;
};

} // namespace tessra
