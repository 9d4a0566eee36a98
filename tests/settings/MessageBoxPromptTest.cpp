// The program's own message boxes: captioned like the main window, whatever
// the application's name, and the window's title carries nothing else.

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "settings/MessageBoxPrompt.h"

namespace tessra {
namespace {

// Shows a message box through the prompt and returns its caption, closing it
// as soon as it is up.
QString CaptionOfNextBox(TMessageBoxPrompt& prompt) {
  QString caption;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&caption] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      caption = box->windowTitle();
      box->done(0);
    }
  });
  poll.start(10);
  prompt.Information(nullptr, QStringLiteral("Something to say"));
  return caption;
}

TEST(MessageBoxPromptTest, BoxesTakeTheMainWindowsCaption) {
  TMessageBoxPrompt prompt;
  EXPECT_EQ(CaptionOfNextBox(prompt), QStringLiteral("Tessra +"));

  auto window = std::make_unique<QWidget>();
  window->setWindowTitle(QStringLiteral("Tessra + Connected as Alda on Local"));
  prompt.SetCaptionWindow(window.get());
  EXPECT_EQ(CaptionOfNextBox(prompt), QStringLiteral("Tessra + Connected as Alda on Local"));
  window->setWindowTitle(QStringLiteral("Tessra + Not Connected"));
  EXPECT_EQ(CaptionOfNextBox(prompt), QStringLiteral("Tessra + Not Connected"));

  // The window gone, the program's name again.
  window.reset();
  EXPECT_EQ(CaptionOfNextBox(prompt), QStringLiteral("Tessra +"));
}

} // namespace
} // namespace tessra
