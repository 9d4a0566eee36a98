// The find bar on the real main window: Ctrl+F opens it, typing searches the console as the
// user types, Enter and Shift+Enter step through the matches and Escape closes it.

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/FindBar.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "console/ChatConsole.h"
#include "settings/FileRegistry.h"
#include "settings/ScriptedPrompt.h"

namespace tessra {
namespace {

// Each test gets a window of its own, built from settings in a file in a fresh temporary folder,
// with any dialogs answered by the scripted prompt.
class MainFormFindTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto registry = std::make_unique<TFileRegistry>(Dir.filePath(QStringLiteral("settings.json")));
    registry->Load();
    TMainForm::TOptions options;
    options.Registry = std::move(registry);
    options.Prompt = &Prompt;
    options.SavePlacement = false;
    Form = std::make_unique<TMainForm>(std::move(options));
    Form->show();
    Form->activateWindow();
    // Key clicks reach the window's shortcuts only once it is active, so the test stops here if
    // the window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }
  // Makes a new probe on each call; the probe only reads the window's parts.
  TMainFormProbe Probe() const { return TMainFormProbe(*Form); }

  QTemporaryDir Dir;
  TScriptedPrompt Prompt;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(MainFormFindTest, CtrlFSearchesAsTheUserTypesAndStepsThroughTheMatches) {
  TChatConsole* console = Probe().Console();
  // There are three matches for "gate" in all: one here and two in the newest line, with "GATES"
  // counted while whole words are off.
  TMessageNode* oldest = console->AddLine(QStringLiteral("<b>Corwen</b>: the <i>gate</i> opens"));
  // Forty filler lines push the oldest line far enough up that reaching it needs a scroll.
  for (int i = 0; i < 40; ++i) {
    console->AddLine(QStringLiteral("filler %1").arg(i));
  }
  TMessageNode* newest = console->AddLine(QStringLiteral("Alda: GATES and a gate"));
  TFindBar* bar = Probe().FindBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->isVisible());

  QTest::keyClick(Form.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(bar->isVisible());
  ASSERT_TRUE(bar->Query()->hasFocus());
  const QRect consoleArea(console->mapTo(Form.get(), QPoint(0, 0)), console->size());
  EXPECT_TRUE(consoleArea.contains(bar->geometry())) << "over the console";
  QTest::keyClicks(bar->Query(), QStringLiteral("gate"));
  // Counting starts at the newest match, so the newest line holds match 1.
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("1 of 3"));
  EXPECT_EQ(console->CurrentFoundLine(), newest);

  bar->WholeWordBox()->setChecked(true); // "GATES" is no longer a match
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("1 of 2"));
  // Enter steps to the next older match, which here is the oldest line.
  QTest::keyClick(bar->Query(), Qt::Key_Return);
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("2 of 2"));
  EXPECT_EQ(console->CurrentFoundLine(), oldest);
  EXPECT_GT(console->TargetOffset(), 0) << "scrolled back to the old line";
  QTest::keyClick(bar->Query(), Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("1 of 2"));
  // The window as a user sees it with the bar open, for the record.
  const QString shot =
      QDir(QStringLiteral(TESSRA_SCREENSHOT_DIR)).filePath(QStringLiteral("find-bar.png"));
  QDir().mkpath(QFileInfo(shot).absolutePath());
  EXPECT_TRUE(Form->grab().save(shot)) << shot.toStdString();

  // The new line becomes a third match ahead of the current one, so Alda's line stays current but
  // is now numbered 2.
  console->AddLine(QStringLiteral("Corwen: which gate?")); // searched as it arrives
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("2 of 3"));
  EXPECT_EQ(console->CurrentFoundLine(), newest);

  // The query becomes "gatex", which no line contains.
  QTest::keyClicks(bar->Query(), QStringLiteral("x"));
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("No matches"));
  // Matching ignores case, so both Corwen lines count.
  bar->Query()->setText(QStringLiteral("corwen"));
  EXPECT_EQ(bar->CountLabel()->text(), QStringLiteral("1 of 2"));

  // Escape hides the bar and clears the found matches as well.
  QTest::keyClick(bar->Query(), Qt::Key_Escape);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(console->FoundCount(), 0);
}

} // namespace
} // namespace tessra
