/*
 * Saves the toolbar layout of one main window and restores it into fresh windows, checking that it
 * comes back only for the version number it was saved with, and that a refused or damaged value
 * leaves the default layout alone.
 */
#include <QMainWindow>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

#include "settings/FileRegistry.h"
#include "settings/QtPrinters.h"
#include "settings/SettingsStore.h"
#include "settings/ToolbarLayout.h"

namespace tessra {
namespace {

// Both windows get the same two toolbars with fixed object names, so a layout saved from one
// instance can be matched to the toolbars of another.
struct TWindow {
  QMainWindow Window;
  QToolBar* Standard = Window.addToolBar(QStringLiteral("Tool Bar"));
  QToolBar* Edit = Window.addToolBar(QStringLiteral("Edit Bar"));
  TWindow() {
    Standard->setObjectName(QStringLiteral("StandardBar"));
    Edit->setObjectName(QStringLiteral("EditBar"));
  }
};

TEST(ToolbarLayoutTest, TheLayoutComesBackOnlyForTheSameVersion) {
  QTemporaryDir dir;
  TFileRegistry registry(dir.filePath(QStringLiteral("settings.json")));
  {
    TWindow saved;
    // The saved layout differs from a fresh window in two ways: the edit bar sits at the bottom
    // and the standard bar is hidden.
    saved.Window.addToolBar(Qt::BottomToolBarArea, saved.Edit);
    saved.Standard->setVisible(false);
    SaveToolbarLayout(*registry.OpenKey(kToolbarsKey, true), saved.Window, 3);
  }
  auto key = registry.OpenKey(kToolbarsKey, false);
  {
    TWindow restored;
    EXPECT_TRUE(RestoreToolbarLayout(*key, restored.Window, 3));
    EXPECT_EQ(restored.Window.toolBarArea(restored.Edit), Qt::BottomToolBarArea);
    EXPECT_TRUE(restored.Standard->isHidden());
  }
  {
    TWindow other;
    // Version 4 against a layout saved with 3 is refused, and the edit bar keeps its default top
    // area.
    EXPECT_FALSE(RestoreToolbarLayout(*key, other.Window, 4));
    EXPECT_EQ(other.Window.toolBarArea(other.Edit), Qt::TopToolBarArea);
  }
  // Text that is not base64, base64 too short to hold a layout, and an empty string must each be
  // refused without moving any bar.
  for (const QString& junk : {QStringLiteral("not base64 !"), QStringLiteral("AAAA"), QString()}) {
    key->WriteString(QStringLiteral("State"), junk);
    TWindow window;
    EXPECT_FALSE(RestoreToolbarLayout(*key, window.Window, 3)) << junk.toStdString();
    EXPECT_EQ(window.Window.toolBarArea(window.Edit), Qt::TopToolBarArea);
  }
}

} // namespace
} // namespace tessra
