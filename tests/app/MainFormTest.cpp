/*
 * Tests the main window without a chat server. MakeForm builds it from a settings file in a
 * temporary directory, and Store writes single values into that file beforehand. The window keeps
 * its console text so ConsoleLines can read it, saves no placement, and sends every dialog and
 * message box through the scripted prompt. Together the tests cover the window's look at start-up,
 * its action table, auto-away, the one-time start-up action, toolbar state across restarts, edit
 * action states, closing the logs, the size of the torn-off panel, the pickers, exception handling
 * and the about box.
 */
#include <memory>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/AboutBox.h"
#include "app/AwayWiring.h"
#include "app/ExceptionHandler.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "common/ChatException.h"
#include "pickers/ColorMenu.h"
#include "pickers/EmoticonPicker.h"
#include "settings/FileRegistry.h"
#include "settings/ScriptedPrompt.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

// A QApplication is created only when no application exists. The static argc and argv stay alive
// for as long as the application does, because QApplication keeps a reference to them.
void EnsureApplication() {
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
  }
}

class MainFormTest : public ::testing::Test {
protected:
  // This runs once before the suite's first test, so every form has an application to belong to.
  static void SetUpTestSuite() { EnsureApplication(); }

  QString StorePath() const { return Dir.filePath(QStringLiteral("settings.json")); }

  // Values written to the store before the window reads it.
  void Store(const QString& name, uint32_t value) {
    TFileRegistry registry(StorePath());
    registry.Load();
    registry.OpenKey(kSettingsKey, true)->WriteDword(name, value);
  }

  // Every call loads the file afresh, so a form made after a Store sees the new value. The form
  // takes ownership of the registry.
  std::unique_ptr<TMainForm> MakeForm() {
    auto registry = std::make_unique<TFileRegistry>(StorePath());
    registry->Load();
    TMainForm::TOptions options;
    options.Registry = std::move(registry);
    options.Prompt = &Prompt;
    options.KeepConsoleText = true;
    options.SavePlacement = false;
    return std::make_unique<TMainForm>(std::move(options));
  }

  QTemporaryDir Dir;
  TScriptedPrompt Prompt;
};

TEST_F(MainFormTest, CreationShowsTheDisconnectedWindowAndTheWelcomeLine) {
  Store(QStringLiteral("OnStartup"), 0);
  auto form = MakeForm();
  form->FormActivate();
  // With OnStartup 0, activating the window opens no dialog.
  EXPECT_EQ(Prompt.DialogsRun, 0) << "OnStartup 0 does nothing";
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Tessra + Not Connected"));
  // The caption is the window's alone: as an application display name it
  // would be added to every other window's title (and to this one's next).
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  // The welcome line is the only console line.
  const QStringList lines = Probe(*form).ConsoleLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("<b>Welcome to Veyra</b>")))
      << lines[0].toStdString();

  EXPECT_EQ(Probe(*form).ToolBar()->windowTitle(), QStringLiteral("Tool Bar"));
  EXPECT_EQ(Probe(*form).EditToolBar()->windowTitle(), QStringLiteral("Edit Bar"));
  EXPECT_EQ(Probe(*form).ToolBar()->allowedAreas(), Qt::AllToolBarAreas);
  EXPECT_EQ(Probe(*form).EditToolBar()->allowedAreas(), Qt::AllToolBarAreas);
  EXPECT_EQ(Probe(*form).GroupPanel()->windowTitle(), QStringLiteral("Veyra Friends and Groups"));
  EXPECT_EQ(form->dockWidgetArea(Probe(*form).GroupPanel()), Qt::LeftDockWidgetArea);
  EXPECT_TRUE(Probe(*form).GroupPanel()->features() & QDockWidget::DockWidgetClosable);
  const auto topNodes = [](QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      texts.append(tree->topLevelItem(i)->text(0));
    }
    return texts;
  };
  EXPECT_EQ(topNodes(Probe(*form).FriendsTree()),
            (QStringList{QStringLiteral("Online Friends"), QStringLiteral("Offline Friends"),
                         QStringLiteral("Unknown"), QStringLiteral("Ignoring")}));
  EXPECT_EQ(topNodes(Probe(*form).GroupsTree()),
            (QStringList{QStringLiteral("Public Groups"), QStringLiteral("Private Groups")}));
  EXPECT_FALSE(Probe(*form).FriendsTree()->isEnabled());
  EXPECT_FALSE(Probe(*form).Input()->isVisibleTo(form.get()));
  // The status bar has two panels, 150 and 75 wide.
  EXPECT_EQ(Probe(*form).StatusPanel(0)->width(), 150);
  EXPECT_EQ(Probe(*form).StatusPanel(1)->width(), 75);
  EXPECT_EQ(Probe(*form).FontColorButton()->toolTip(), QStringLiteral("Select Color"));
  EXPECT_EQ(Probe(*form).EmoticonsButton()->toolTip(), QStringLiteral("Select Smiley Face"));
  EXPECT_EQ(Probe(*form).ClientTag(), QStringLiteral("<a type=chatclient version=" TESSRA_VERSION
                                                     " href=Tessra>Tessra+</a>"));
  EXPECT_EQ(QString::fromLatin1(TESSRA_VERSION).split(QLatin1Char('.')).size(), 4);
}

TEST_F(MainFormTest, ActionTable) {
  auto form = MakeForm();
  TMainActions& a = Probe(*form).Actions();
  struct TRow {
    QAction* Action;
    const char* Caption;
    const char* Hint;
    const char* Shortcut;
    bool Enabled;
  };
  // Undo and Redo are both expected to use Ctrl+Y. The later Ctrl+Y test shows the key undoing in
  // the input line while Redo stays disabled.
  const TRow rows[] = {
      {a.ConnectAction, "Co&nnect", "Connect", "Ctrl+N", true},
      {a.DisconnectAction, "&Disconnect", "Disconnect", "Ctrl+D", false},
      {a.UndoAction, "Undo...", "Undo", "Ctrl+Y", false},
      {a.RedoAction, "&Redo...", "Redo", "Ctrl+Y", false},
      {a.CutAction, "Cu&t", "Cut", "Ctrl+X", false},
      {a.PasteAction, "&Paste", "Paste", "Ctrl+V", false},
      {a.DeleteAction, "&Delete", "Delete", "Del", false},
      {a.SelectAllAction, "S&elect All", "", "Ctrl+A", false},
      {a.OptionsAction, "&Options...", "Options", "F10", true},
      {a.AwayAction, "Set Yourself Away", "Set Yourself Away", "", false},
      {a.AttachAction, "Insert Reference", "Insert Reference", "Ctrl+I", false},
      {a.ForumsAction, "Software Forums", "Visit the Tessra forums", "", true},
      {a.AboutAction, "About Tessra", "", "", true},
      {a.MergeIgnorelistAction, "Merge ignorelist.bin ..", "", "", true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Caption);
    EXPECT_EQ(row.Action->text(), QString::fromLatin1(row.Caption));
    // An empty hint skips the tooltip check for that row.
    if (row.Hint[0] != '\0') {
      EXPECT_EQ(row.Action->toolTip(), QString::fromLatin1(row.Hint));
    }
    // An empty shortcut gives an empty QKeySequence, so that action must have no shortcut at all.
    EXPECT_EQ(row.Action->shortcut(), QKeySequence(QString::fromLatin1(row.Shortcut)));
    EXPECT_EQ(row.Action->isEnabled(), row.Enabled);
  }
  // The doubled ampersand shows as one literal "&" in the caption.
  EXPECT_EQ(a.ViewGroupsAction->text(), QStringLiteral("&Friends && Groups"));
  for (QAction* view :
       {a.ViewStandardAction, a.ViewEditAction, a.ViewStatusBarAction, a.ViewGroupsAction}) {
    EXPECT_TRUE(view->isCheckable() && view->isChecked()) << view->text().toStdString();
  }
  // Every row of the table became an action with its own name.
  EXPECT_EQ(TMainActions::Table().size(), 38U);
  for (const TMainActions::TSpec& spec : TMainActions::Table()) {
    EXPECT_NE(a.*(spec.Field), nullptr) << spec.Name;
    EXPECT_EQ((a.*(spec.Field))->objectName(), QString::fromLatin1(spec.Name));
  }
}

TEST_F(MainFormTest, AutoAwayTimerRunsFromCreationOnlyWhenAutoAwayIsOn) {
  {
    auto form = MakeForm();
    // The first form was made without AutoAway set, so its away timer is idle.
    EXPECT_FALSE(Probe(*form).AwayParts().System().AwayTimer().isActive());
    EXPECT_FALSE(Probe(*form).Actions().AwayAction->isEnabled()); // not logged in
    EXPECT_FALSE(Probe(*form).Actions().AwayMessagesAction->isEnabled());
  }
  // AutoAway 1 makes the next form start its away timer at creation, with an interval of 5000.
  Store(QStringLiteral("AutoAway"), 1);
  auto form = MakeForm();
  TAwaySystem& away = Probe(*form).AwayParts().System();
  EXPECT_TRUE(away.AwayTimer().isActive());
  EXPECT_EQ(away.AwayTimer().interval(), 5000);

  // Typing in the input line counts as activity.
  const uint32_t before = away.LastActivity();
  // A short wait lets time pass, so the activity recorded by the key press can differ from the
  // value taken before.
  QTest::qWait(5);
  QTest::keyClick(Probe(*form).Input(), Qt::Key_A);
  EXPECT_NE(away.LastActivity(), before);
}

TEST_F(MainFormTest, StartupActionRunsOnTheFirstActivationOnly) {
  // Nothing is queued in Prompt, so the login dialog still counts as run, and the test treats it
  // as cancelled.
  auto form = MakeForm(); // OnStartup 1 by default: the login dialog
  form->FormActivate();
  EXPECT_EQ(Prompt.DialogsRun, 1);
  form->FormActivate();
  EXPECT_EQ(Prompt.DialogsRun, 1);
  EXPECT_EQ(Probe(*form).Lifecycle().WaitCursorDepth(), 0) << "a cancelled dialog starts no wait";
}

TEST_F(MainFormTest, ToolbarLayoutAndViewChecksSurviveARestart) {
  Store(QStringLiteral("OnStartup"), 0);
  {
    auto form = MakeForm();
    form->show();
    // The edit bar is hidden directly, and UpdateViewActions then brings the menu checks in line
    // with the bars.
    Probe(*form).EditToolBar()->hide(); // as its close would
    form->UpdateViewActions();
    EXPECT_FALSE(Probe(*form).Actions().ViewEditAction->isChecked());
    Probe(*form).Actions().ViewGroupsAction->trigger();
    EXPECT_FALSE(Probe(*form).GroupPanel()->isVisibleTo(form.get()));
    EXPECT_FALSE(Probe(*form).Actions().ViewGroupsAction->isChecked());
    form->close();
  }
  {
    TFileRegistry registry(StorePath());
    registry.Load();
    // With false the key is not created, so nullptr would mean that closing the window wrote no
    // toolbar state.
    auto key = registry.OpenKey(kToolbarsKey, false);
    ASSERT_NE(key, nullptr);
    const QByteArray state =
        QByteArray::fromBase64(key->ReadString(QStringLiteral("State"), QString()).toLatin1());
    EXPECT_FALSE(state.isEmpty());
  }
  auto form = MakeForm();
  form->show();
  EXPECT_FALSE(Probe(*form).EditToolBar()->isVisibleTo(form.get()));
  EXPECT_TRUE(Probe(*form).ToolBar()->isVisibleTo(form.get()));
  EXPECT_FALSE(Probe(*form).GroupPanel()->isVisibleTo(form.get()));
  form->UpdateViewActions();
  EXPECT_FALSE(Probe(*form).Actions().ViewEditAction->isChecked());
  EXPECT_TRUE(Probe(*form).Actions().ViewStandardAction->isChecked());
  Probe(*form).Actions().ViewEditAction->trigger();
  EXPECT_TRUE(Probe(*form).EditToolBar()->isVisibleTo(form.get()));
}

TEST_F(MainFormTest, ToolbarContextMenuListsTheToolbarsEntries) {
  auto form = MakeForm();
  form->show();
  form->statusBar()->hide();
  // The caller owns the menu that createPopupMenu returns. It holds only the two toolbar view
  // actions.
  std::unique_ptr<QMenu> menu(form->createPopupMenu());
  EXPECT_FALSE(Probe(*form).Actions().ViewStatusBarAction->isChecked()) << "checks follow the bars";
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0], Probe(*form).Actions().ViewStandardAction);
  EXPECT_EQ(menu->actions()[1], Probe(*form).Actions().ViewEditAction);
}

TEST_F(MainFormTest, EditActionStatesFollowTheFocusedControl) {
  Store(QStringLiteral("OnStartup"), 0);
  auto form = MakeForm();
  form->show();
  Probe(*form).Input()->show();
  Probe(*form).Input()->insertPlainText(QStringLiteral("hello"));
  // With selected text in the input line, every edit action except Redo becomes enabled. Undo is
  // enabled because text was inserted.
  Probe(*form).Input()->selectAll();
  form->UpdateEditActions();
  TMainActions& a = Probe(*form).Actions();
  EXPECT_TRUE(a.CutAction->isEnabled());
  EXPECT_TRUE(a.CopyAction->isEnabled());
  EXPECT_TRUE(a.DeleteAction->isEnabled());
  EXPECT_TRUE(a.SelectAllAction->isEnabled());
  EXPECT_TRUE(a.UndoAction->isEnabled());
  EXPECT_FALSE(a.RedoAction->isEnabled());

  // Delete removes the whole selection. With the line empty, Cut and Select All turn off.
  a.DeleteAction->trigger();
  EXPECT_TRUE(Probe(*form).Input()->toPlainText().isEmpty());
  EXPECT_FALSE(a.CutAction->isEnabled());
  EXPECT_FALSE(a.SelectAllAction->isEnabled());

  // TreeFocused moves the edit actions over to the tree. Copy needs a current node, and the font
  // color button is disabled there.
  form->TreeFocused(Probe(*form).GroupsTree());
  EXPECT_FALSE(a.CopyAction->isEnabled()) << "no node selected";
  EXPECT_FALSE(a.UndoAction->isEnabled());
  EXPECT_FALSE(Probe(*form).FontColorButton()->isEnabled());
  Probe(*form).GroupsTree()->setCurrentItem(Probe(*form).GroupsTree()->topLevelItem(0));
  form->TreeFocused(Probe(*form).GroupsTree());
  EXPECT_TRUE(a.CopyAction->isEnabled());
}

TEST_F(MainFormTest, ClosingTheWindowWritesLoggingStoppedToEveryEnabledLog) {
  const QString logs = Dir.filePath(QStringLiteral("logs"));
  Store(QStringLiteral("OnStartup"), 0);
  // Logging is on with LogPrivateGroup at 0. The four other logs must end with "Logging stopped ",
  // and privgrps.log must never be created.
  Store(QStringLiteral("Logging"), 1);
  Store(QStringLiteral("LogPrivateGroup"), 0);
  {
    TFileRegistry registry(StorePath());
    registry.Load();
    registry.OpenKey(kSettingsKey, true)->WriteString(QStringLiteral("LoggingFolder"), logs);
  }
  auto form = MakeForm();
  form->show();
  form->close();
  form.reset();

  // Returns the last line of the file, trimmed, or "(no file)" when the file cannot be opened.
  const auto lastLine = [&logs](const QString& name) {
    QFile file(QDir(logs).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
      return QStringLiteral("(no file)");
    }
    return QString::fromUtf8(file.readAll()).trimmed().split(QLatin1Char('\n')).last();
  };
  for (const char* name : {"groups.log", "private.log", "system.log", "errors.log"}) {
    EXPECT_TRUE(
        lastLine(QLatin1String(name)).trimmed().startsWith(QStringLiteral("Logging stopped ")))
        << name << ": " << lastLine(QLatin1String(name)).toStdString();
  }
  EXPECT_EQ(lastLine(QStringLiteral("privgrps.log")), QStringLiteral("(no file)"));
}

TEST_F(MainFormTest, CtrlYUndoesInTheInputLineWhileRedoStaysDisabled) {
  Store(QStringLiteral("OnStartup"), 0);
  auto form = MakeForm();
  form->show();
  // Real key events reach the input only once the window is active, so the test waits for
  // activation.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Probe(*form).Input()->show();
  Probe(*form).Input()->setFocus();
  QTest::keyClicks(Probe(*form).Input(), QStringLiteral("abc"));
  form->UpdateEditActions();
  ASSERT_TRUE(Probe(*form).Actions().UndoAction->isEnabled());
  // Ctrl+Y undoes the typed "abc" in the input line.
  QTest::keyClick(Probe(*form).Input(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(Probe(*form).Input()->toPlainText().isEmpty())
      << Probe(*form).Input()->toPlainText().toStdString();
  EXPECT_FALSE(Probe(*form).Actions().RedoAction->isEnabled());
}

TEST_F(MainFormTest, TornOffPanelTakesFiveSixthsOfItsDocksHeight) {
  Store(QStringLiteral("OnStartup"), 0);
  auto form = MakeForm();
  form->resize(750, 507);
  form->show();
  QCoreApplication::processEvents();
  const int docked = Probe(*form).GroupPanel()->height();
  ASSERT_GT(docked, 100);
  Probe(*form).GroupPanel()->setFloating(true);
  QCoreApplication::processEvents();
  // A floating panel's height is five sixths of its docked height, rounded. For example, a docked
  // height of 360 gives 300.
  EXPECT_EQ(Probe(*form).GroupPanel()->height(), qRound(docked * 5.0 / 6.0));
}

TEST_F(MainFormTest, ColorMenuAndEmoticonPickerWorkOnTheInputLine) {
  Store(QStringLiteral("OnStartup"), 0);
  auto form = MakeForm();
  // The default font color is the window's WindowText palette color.
  EXPECT_EQ(Probe(*form).FontColorMenu()->DefaultColor(),
            form->palette().color(QPalette::WindowText));
  EXPECT_EQ(Probe(*form).FontColorButton()->defaultAction(),
            Probe(*form).FontColorMenu()->menuAction());
  EXPECT_EQ(Probe(*form).EmoticonsButton()->toolTip(), QStringLiteral("Select Smiley Face"));
  auto* picker = form->findChild<TEmoticonPicker*>();
  ASSERT_NE(picker, nullptr);
  // Choosing the first emoticon inserts something into the input line.
  picker->Choose(0);
  EXPECT_FALSE(Probe(*form).Input()->toPlainText().isEmpty());
  // After the input color is set to red, newly typed text carries red at the caret.
  Probe(*form).FontColorMenu()->SetInputColor(QColor(0xFF, 0, 0));
  QTest::keyClicks(Probe(*form).Input(), QStringLiteral("x"));
  EXPECT_EQ(Probe(*form).FontColorMenu()->ColorAtCaret(), QColor(0xFF, 0, 0));
}

TEST_F(MainFormTest, ExceptionsBecomeErrorLinesExceptFailedNameLookups) {
  Store(QStringLiteral("OnStartup"), 0);
  auto form = MakeForm();
  // The two exceptions give two console lines: the welcome line and "Socket not connected". The
  // name-lookup message adds no line.
  form->ApplicationEvents1Exception(QStringLiteral("Socket not connected"));
  form->ApplicationEvents1Exception(QStringLiteral("NAME NOT FOUND FOR ID 42"));
  const QStringList lines = Probe(*form).ConsoleLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].contains(QStringLiteral("Socket not connected")));
  // The match ignores case and needs the whole phrase "name not found for id". The phrase "Name
  // not found" on its own is still shown.
  EXPECT_FALSE(TExceptionHandler::IsShown(QStringLiteral("x name not found for id y")));
  EXPECT_TRUE(TExceptionHandler::IsShown(QStringLiteral("Name not found")));
}

TEST_F(MainFormTest, AboutBoxShowsVersionMemoryAndTwoLinks) {
  TAboutBox box;
  EXPECT_TRUE(box.VersionLabel()->text().contains(QStringLiteral(TESSRA_VERSION)));
  EXPECT_GT(TAboutBox::PhysicalMemory(), 0U);
  EXPECT_EQ(TAboutBox::MemoryText(0), QStringLiteral("unknown"));
  // 2048 MiB in bytes divided by 1024 is 2,097,152 KB, printed with thousands separators. 0 bytes
  // gives "unknown".
  EXPECT_EQ(TAboutBox::MemoryText(uint64_t{2048} * 1024 * 1024), QStringLiteral("2,097,152 KB"));
  EXPECT_TRUE(box.MemoryLabel()->text().endsWith(QStringLiteral(" KB")));
  // Links are counted across every label, and the box must hold exactly two.
  int links = 0;
  for (const QLabel* label : box.findChildren<QLabel*>()) {
    links += static_cast<int>(label->text().count(QStringLiteral("<a href=")));
  }
  EXPECT_EQ(links, 2);
}

TEST_F(MainFormTest, EventDeliveryCatchesEscapingExceptionsAndGoesOn) {
  QStringList shown;
  const auto show = [&shown](const QString& message) {
    shown.append(message);
    if (message == QStringLiteral("second")) {
      throw TChatException("the handler failed too");
    }
  };
  // Guarded returns the callback's result, or false when the callback throws. Messages go to show,
  // except name-lookup failures, which are kept out.
  EXPECT_TRUE(TExceptionHandler::Guarded([] { return true; }, show));
  EXPECT_FALSE(TExceptionHandler::Guarded([]() -> bool { throw TChatException("first"); }, show));
  EXPECT_FALSE(TExceptionHandler::Guarded(
      []() -> bool { throw TChatException("Name not found for ID 7"); }, show));
  // Here show itself throws for "second", yet Guarded still returns false, and "second" was
  // recorded before the throw.
  EXPECT_FALSE(TExceptionHandler::Guarded([]() -> bool { throw TChatException("second"); }, show));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

} // namespace
} // namespace tessra
