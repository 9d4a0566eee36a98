/*
 * Drives the options dialog on a real main window and checks that pressing OK carries each page's
 * values into the running window. The proxy goes to the chat engine, fonts and colours to the
 * console, the input and the trees, logging to a log folder, and the chat-window and away options
 * to the presenter and the console. The fixture opens the dialog through the window's options
 * action, switches pages by name and presses OK. It then runs deferred deletes at once, so a
 * dialog freed on close is gone before the next check. MakeForm can be called again after the
 * settings file changes, to test start-up from stored values.
 */
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "console/ChatConsole.h"
#include "pickers/ColorMenu.h"
#include "settings/ChatWindowFrame.h"
#include "settings/FileRegistry.h"
#include "settings/FontPickDialog.h"
#include "settings/FontsFrame.h"
#include "settings/LoggingFrame.h"
#include "settings/OptionsForm.h"
#include "settings/SOCKSFrame.h"
#include "settings/ScriptedPrompt.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

// The options dialog on the real main window (offscreen, no server).
class MainFormOptionsTest : public ::testing::Test {
protected:
  // The constructor builds the window, so every test begins with one.
  MainFormOptionsTest() { MakeForm(); }
  void MakeForm() {
    // Any previous window is dropped before a new one is built on the same settings file.
    Form.reset();
    auto registry = std::make_unique<TFileRegistry>(Dir.filePath(QStringLiteral("settings.json")));
    registry->Load();
    TMainForm::TOptions options;
    options.Registry = std::move(registry);
    options.Prompt = &Prompt;
    options.SavePlacement = false;
    Form = std::make_unique<TMainForm>(std::move(options));
  }
  // Objects scheduled for deferred deletion are freed here, because no event loop runs after the
  // test to do it.
  ~MainFormOptionsTest() override {
    Form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Returns the dialog the options host holds after the action fires, so a second call gives back
  // the same open dialog.
  TOptionsForm& Open() {
    Probe(*Form).Actions().OptionsAction->trigger();
    TOptionsForm* dialog = Probe(*Form).OptionsWindow().OptionsForm();
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  // Finds the page node by name, shows it and casts the page to the type the test expects; a wrong
  // type throws std::bad_cast because the cast is on a reference.
  template <class TPage> TPage& Show(TOptionsForm& dialog, const char* pageName) {
    const QString name = QString::fromLatin1(pageName);
    dialog.ShowPage(dialog.Node(name));
    return dynamic_cast<TPage&>(*dialog.Page(name));
  }
  // OK applies the pages and closes the dialog, and the deferred delete runs at once so the host's
  // pointer to the dialog is already cleared.
  static void Ok(TOptionsForm& dialog) {
    dialog.OkButtonClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir Dir;
  TScriptedPrompt Prompt;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(MainFormOptionsTest, OptionsActionShowsOneModelessDialogAndTheProxyGoesToTheEngine) {
  TOptionsForm& dialog = Open();
  // A second trigger reuses the open dialog instead of making another one.
  Probe(*Form).Actions().OptionsAction->trigger();
  EXPECT_EQ(Form->findChildren<TOptionsForm*>().size(), 1);
  EXPECT_EQ(Probe(*Form).OptionsWindow().OptionsForm(), &dialog);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.isModal());

  auto& socks = Show<TSOCKSFrame>(dialog, "SOCKS Proxy");
  socks.EnableCheck->setChecked(true);
  socks.Ver5Radio->setChecked(true);
  socks.HostEdit->setText(QStringLiteral("127.0.0.1"));
  socks.PortEdit->setText(QStringLiteral("1080"));
  socks.UserEdit->setText(QStringLiteral("me"));
  Ok(dialog);
  EXPECT_EQ(Probe(*Form).VeyraChat().GetProxy(),
            (TProxySettings{true, true, QStringLiteral("127.0.0.1"), QStringLiteral("1080"),
                            QStringLiteral("me"), QString()}));
  EXPECT_EQ(Probe(*Form).OptionsWindow().OptionsForm(), nullptr) << "closing frees the dialog";

  // The next opening starts from the current values.
  auto& again = Show<TSOCKSFrame>(Open(), "SOCKS Proxy");
  EXPECT_EQ(again.HostEdit->text(), QStringLiteral("127.0.0.1"));
}

TEST_F(MainFormOptionsTest, FontsAndColoursReachEveryControlWithTheDerivedLinkFonts) {
  TSettings& s = Probe(*Form).Settings();
  s.OutputMemoFont.Name = QStringLiteral("Courier");
  s.OutputMemoFont.Size = 12;
  s.OutputMemoFont.Color = RgbColorCode(0, 0x80, 0);
  s.OutputMemoColor = RgbColorCode(0, 0, 0);
  s.InputEditFont.Name = QStringLiteral("Verdana");
  s.InputEditFont.Size = 10;
  s.InputEditColor = RgbColorCode(0xFF, 0xFF, 0xE0);
  s.FriendsTreeViewColor = RgbColorCode(0x20, 0x20, 0x20);
  TOptionsForm& dialog = Open();
  auto& fonts = Show<TFontsFrame>(dialog, "Fonts & Colors");
  // The font dialog runs through the window's prompt; the user picks red text.
  Prompt.Dialogs.push_back([](QDialog& picker) {
    dynamic_cast<TFontPickDialog&>(picker).SetColor(QColor(0xFF, 0, 0));
    picker.accept();
  });
  // Clicking the input row's font button runs the picker through the prompt, which answers with
  // red.
  fonts.Row(TFontsFrame::frInput).FontButton->click();
  EXPECT_EQ(Prompt.DialogsRun, 1);
  Ok(dialog);
  // OK stores the picked colour in the settings the window uses.
  EXPECT_EQ(s.InputEditFont.Color, RgbColorCode(0xFF, 0, 0));

  TChatConsole& console = *Probe(*Form).Console();
  EXPECT_EQ(console.Font().Font.family(), QStringLiteral("Courier"));
  EXPECT_EQ(console.Font().Color, QColor(0, 0x80, 0));
  EXPECT_EQ(console.Color(), QColor(0, 0, 0));
  // Link fonts are derived from the console font: the same family, no colour of their own, and an
  // underline only on hover.
  EXPECT_EQ(console.Links().Font().Font.family(), QStringLiteral("Courier"));
  EXPECT_FALSE(console.Links().Font().Color.isValid()) << "links keep the surrounding colour";
  EXPECT_FALSE(console.Links().Font().Font.underline());
  EXPECT_TRUE(console.Links().HoverFont().Font.underline());
  EXPECT_FALSE(console.Links().HoverFont().Color.isValid());

  EXPECT_EQ(Probe(*Form).Input()->font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(Probe(*Form).Input()->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE0));
  // The target label, reference list and panels are found by object name and follow the input font
  // and colour.
  auto* target = Form->findChild<QLabel*>(QStringLiteral("TargetLabel"));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(target->font().pointSize(), 10);
  auto* refs = Form->findChild<QListWidget*>(QStringLiteral("RefListView"));
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(refs->font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(refs->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE0));
  for (const char* panel : {"TargetPanel", "InputPanel"}) {
    auto* widget = Form->findChild<QWidget*>(QString::fromLatin1(panel));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xE0)) << panel;
  }
  // The colour menu and the input's default colour both take the input font colour picked above.
  EXPECT_EQ(Probe(*Form).FontColorMenu()->DefaultColor(), QColor(0xFF, 0, 0));
  EXPECT_EQ(Probe(*Form).Input()->DefaultColor, QColor(0xFF, 0, 0));
  EXPECT_EQ(Probe(*Form).FriendsTree()->palette().color(QPalette::Base), QColor(0x20, 0x20, 0x20));
}

TEST_F(MainFormOptionsTest, LoggingSwitchedOnStartsInTheFolderChosenOnThePage) {
  // The folder has a space in its name, ends with a separator and does not exist yet, so turning
  // logging on has to create it.
  const QString folder = Dir.filePath(QStringLiteral("chosen logs")) + QDir::separator();
  TOptionsForm& dialog = Open();
  auto& page = Show<TLoggingFrame>(dialog, "Logging");
  page.EnableLoggingCheck->setChecked(true);
  page.LogFolderEdit->setText(folder);
  Ok(dialog);
  QFile system(QDir(folder).filePath(QStringLiteral("system.log")));
  ASSERT_TRUE(system.open(QIODevice::ReadOnly)) << folder.toStdString();
  // Switching logging on writes the opening line at once.
  EXPECT_TRUE(system.readAll().startsWith("Logging started "));

  Form->AddSystemLine(QStringLiteral("hello"));
  // Rewinds to read the whole file again, which now has the system line appended.
  system.seek(0);
  EXPECT_TRUE(system.readAll().contains("System Message: hello"));
}

TEST_F(MainFormOptionsTest, LoggingStoredOnStartsAtStartUpInTheStoredFolder) {
  const QString folder = Dir.filePath(QStringLiteral("stored logs")) + QDir::separator();
  // The window is closed before the settings file is edited, and the block scopes the registry so
  // it is finished before the new window loads the file.
  Form.reset();
  {
    TFileRegistry registry(Dir.filePath(QStringLiteral("settings.json")));
    registry.Load();
    auto key = registry.OpenKey(kSettingsKey, true);
    key->WriteBool(QStringLiteral("Logging"), true);
    key->WriteString(QStringLiteral("LoggingFolder"), folder);
  }
  // The new window reads the stored settings and starts logging without the dialog being opened.
  MakeForm();
  QFile system(QDir(folder).filePath(QStringLiteral("system.log")));
  ASSERT_TRUE(system.open(QIODevice::ReadOnly));
  EXPECT_TRUE(system.readAll().startsWith("Logging started "));
}

TEST_F(MainFormOptionsTest, ChatWindowAndAwayOptionsTakeEffectAtOnce) {
  int awayTimerUpdates = 0;
  // Counts the calls of the hook the options host runs to update the away timer.
  Probe(*Form).OptionsWindow().OnUpdateAwayTimer = [&] { ++awayTimerUpdates; };
  TOptionsForm& dialog = Open();
  auto& chat = Show<TChatWindowFrame>(dialog, "Chat Window");
  chat.TimestampChatCheck->setChecked(false);
  chat.LinkNamesCheck->setChecked(false);
  chat.SmoothScrollingCheck->setChecked(true);
  chat.TimestampFormatEdit->setText(QStringLiteral("hh:nn:ss"));
  // The away page is only shown, with no value changed, yet OK still runs the away timer hook
  // exactly once.
  Show<TOptionBaseFrame>(dialog, "Away Options");
  Ok(dialog);
  const TChatPresenterSettings& lines = Probe(*Form).Presenter().Settings();
  EXPECT_FALSE(lines.TimestampChat);
  EXPECT_FALSE(lines.LinkNames);
  EXPECT_EQ(lines.TimestampFormat, QStringLiteral("hh:nn:ss"));
  EXPECT_TRUE(Probe(*Form).Console()->Scrolling().SmoothScrolling());
  EXPECT_EQ(awayTimerUpdates, 1);
}

} // namespace
} // namespace tessra
