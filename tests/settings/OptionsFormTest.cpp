/*
 * Checks the options dialog: a tree of two categories whose entries map to option pages. A page is
 * created only when first shown, and on OK only the pages created so far are applied, in table
 * order, after which the dialog and its pages are deleted. The fixture holds the form in a
 * QPointer so tests can see that deletion, and it flushes deferred deletes when each test ends.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "settings/FakeOptionsHost.h"
#include "settings/QtPrinters.h"

#include "settings/AutoConnectFrame.h"
#include "settings/OptionsForm.h"
#include "settings/SOCKSFrame.h"

namespace tessra {
namespace {

class OptionsFormTest : public ::testing::Test {
protected:
  // The QPointer becomes null once the form is deleted, which the OK test checks.
  OptionsFormTest() : Form(new TOptionsForm(Host)) {}
  // The form is closed only if it still exists. Posted deferred deletions are then processed while
  // Host is still alive.
  ~OptionsFormTest() override {
    if (Form != nullptr) {
      Form->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Lists the names of pages that have an instance, in the form's page table order, not the order
  // they were opened.
  QStringList CreatedPages() const {
    QStringList names;
    for (const TOptionPage& page : Form->Pages()) {
      if (page.Instance != nullptr) {
        names << page.PageName;
      }
    }
    return names;
  }
  // Sends a real press and release at the centre of the item through the viewport, so the tree's
  // own mouse handling chooses the page.
  void Press(QTreeWidgetItem* node) {
    QTreeWidget* tree = Form->Tree();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
  }

  test::TFakeOptionsHost Host;
  QPointer<TOptionsForm> Form;
};

TEST_F(OptionsFormTest, OpensOnConnectionWithTheTwoCategoriesExpandedInTableOrder) {
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Tessra+ Options"));
  EXPECT_EQ(Form->objectName(), QStringLiteral("OptionsForm"));
  EXPECT_FALSE(Form->isModal());
  EXPECT_TRUE(Form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(Form->OkButton()->isDefault());

  QTreeWidget* tree = Form->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  const auto children = [](QTreeWidgetItem* node) {
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) {
      names << node->child(i)->text(0);
    }
    return names;
  };
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("General Settings"));
  EXPECT_EQ(children(tree->topLevelItem(0)),
            (QStringList{"Connection", "SOCKS Proxy", "Logging", "Away Options", "Veyra Options"}));
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Visual Settings"));
  EXPECT_EQ(children(tree->topLevelItem(1)), (QStringList{"Fonts & Colors", "Chat Window"}));
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());

  // The dialog opens on Connection, and that page alone has been created.
  EXPECT_EQ(tree->currentItem(), Form->Node(QStringLiteral("Connection")));
  EXPECT_EQ(Form->CaptionLabel()->text(), QStringLiteral("Connection..."));
  EXPECT_EQ(CreatedPages(), QStringList{"Connection"});
  EXPECT_NE(dynamic_cast<TAutoConnectFrame*>(Form->CurrentPage()), nullptr);
}

TEST_F(OptionsFormTest, OkAtOnceAppliesOnlyTheConnectionPageAndFreesTheDialog) {
  // A start-up value only the Connection page rewrites, and values the other
  // pages would hand on if they were applied.
  Host.Values.OnStartup = 5;
  Host.Values.Logging = true;
  Host.Values.AutoAway = true;
  TSettings expected = Host.Values;
  expected.OnStartup = 1;
  // Held in a QPointer so the test can see the page deleted along with the form.
  QPointer<TOptionBaseFrame> page = Form->CurrentPage();

  Form->show();
  QTest::mouseClick(Form->OkButton(), Qt::LeftButton);

  EXPECT_EQ(Host.Values, expected);
  // The Connection page makes no host calls, so an empty list means no other page was applied.
  EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
  // Runs the deferred deletion that OK scheduled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Form.isNull());
  EXPECT_TRUE(page.isNull());
}

TEST_F(OptionsFormTest, CancelAppliesNothing) {
  Host.Values.OnStartup = 5;
  Form->ShowPage(Form->Node(QStringLiteral("SOCKS Proxy")));
  Form->CancelButton()->click();
  EXPECT_EQ(Host.Values.OnStartup, 5);
  EXPECT_TRUE(Host.Calls.isEmpty());
  // Once Cancel is pressed, ShowPage neither creates nor shows pages.
  EXPECT_TRUE(Form->IsClosing());
  Form->ShowPage(Form->Node(QStringLiteral("Logging")));
  EXPECT_EQ(Form->Page(QStringLiteral("Logging")), nullptr) << "nothing is shown while closing";
}

TEST_F(OptionsFormTest, ArrowKeysAndPressesSwitchPagesCategoriesChangeNothing) {
  Form->show();
  QTreeWidget* tree = Form->Tree();
  tree->setFocus();

  // Down from Connection moves to the next entry, SOCKS Proxy, which is created and shown while
  // Connection is hidden.
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(Form->CaptionLabel()->text(), QStringLiteral("SOCKS Proxy..."));
  auto* socks = dynamic_cast<TSOCKSFrame*>(Form->CurrentPage());
  ASSERT_NE(socks, nullptr);
  EXPECT_TRUE(socks->isVisible());
  EXPECT_FALSE(Form->Page(QStringLiteral("Connection"))->isVisible());

  // Clicking a category header leaves both the current page and the caption unchanged.
  Press(tree->topLevelItem(1));
  EXPECT_EQ(Form->CurrentPage(), socks) << "a category has no page";
  EXPECT_EQ(Form->CaptionLabel()->text(), QStringLiteral("SOCKS Proxy..."));

  Press(Form->Node(QStringLiteral("Chat Window")));
  EXPECT_EQ(Form->CaptionLabel()->text(), QStringLiteral("Chat Window..."));
  QTest::keyClick(tree, Qt::Key_Up);
  EXPECT_EQ(Form->CaptionLabel()->text(), QStringLiteral("Fonts & Colors..."));
  // The visit order was Connection, SOCKS, Chat Window, then Fonts, yet the list follows the table
  // with Fonts before Chat Window.
  EXPECT_EQ(CreatedPages(),
            (QStringList{"Connection", "SOCKS Proxy", "Fonts & Colors", "Chat Window"}));

  // Going back shows the same page with what the user typed on it; it is not
  // loaded again.
  socks->HostEdit->setText(QStringLiteral("typed"));
  Press(Form->Node(QStringLiteral("SOCKS Proxy")));
  EXPECT_EQ(Form->CurrentPage(), socks);
  EXPECT_EQ(socks->HostEdit->text(), QStringLiteral("typed"));
}

// Pages are opened in reverse order and applied in table order; Connection is applied as well but
// adds no call. The form is never shown, since OkButtonClick is called directly.
TEST_F(OptionsFormTest, OkAppliesTheOpenedPagesInTableOrder) {
  Form->ShowPage(Form->Node(QStringLiteral("Chat Window")));
  Form->ShowPage(Form->Node(QStringLiteral("Away Options")));
  Form->ShowPage(Form->Node(QStringLiteral("SOCKS Proxy")));
  Form->OkButtonClick();
  EXPECT_EQ(Host.Calls, (QStringList{"ApplyProxy", "UpdateAwayTimer", "ApplyChatWindow"}));
}

} // namespace
} // namespace tessra
