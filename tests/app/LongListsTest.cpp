// The real main window against the reference chat server on loopback, with a character that is in
// thousands of public groups: every join is handled at a cost that does not grow with the groups
// already shown, the tree ends up complete and sorted, and a tell sent after the joins is shown.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QLoggingCategory>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/ChatServerFixture.h"
#include "app/GroupsTree.h"
#include "app/RowCounter.h"
#include "app/TreeIcons.h"

namespace tessra {
namespace {

constexpr int kGroups = 3000;

// Group i is named "Channel <i>" and joined in a scrambled order, so that nearly every new node
// goes somewhere in the middle of the branch; every third one comes muted by the server.
std::string Config() {
  std::string groups;
  for (int k = 0; k < kGroups; ++k) {
    const int i = (k * 1543) % kGroups;
    groups += std::string(k == 0 ? "" : ",") + R"({"id": ")" +
              QStringLiteral("0B%1").arg(i, 8, 16, QLatin1Char('0')).toUpper().toStdString() +
              R"(", "name": "Channel )" + std::to_string(i) + R"(", "flags": )" +
              std::to_string(i % 3 == 0 ? 0x01010000 : 0) + R"(, "members": ["*"]})";
  }
  return R"({"maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Alda", "id": 102}]},
    {"name": "corwen", "password": "pw", "characters": [{"name": "Corwen", "id": 301}]}
  ],
  "groups": [)" +
         groups + "]}";
}

// Counts the engine's trace lines that read one group of its list: the group handlers' work.
std::atomic<int> GroupReads{0};
QtMessageHandler PreviousHandler = nullptr;

void CountGroupReads(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (QLatin1String(context.category) == QLatin1String("tessra.engine")) {
    if (message.startsWith(QLatin1String("GroupList.GetGroup "))) {
      ++GroupReads;
    }
    return;
  }
  if (PreviousHandler != nullptr) {
    PreviousHandler(type, context, message);
  }
}

class LongListsTest : public test::TChatServerFixture {
protected:
  LongListsTest() : TChatServerFixture(ConfigText().c_str()) {
    GroupReads = 0;
    PreviousHandler = qInstallMessageHandler(CountGroupReads);
    QLoggingCategory::setFilterRules(QStringLiteral("tessra.engine.debug=true"));
  }
  ~LongListsTest() override {
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(PreviousHandler);
  }

  static const std::string& ConfigText() {
    static const std::string text = Config();
    return text;
  }
};

TEST_F(LongListsTest, ThousandsOfGroupJoinsCostEachTheSameAndATellAfterThemIsShown) {
  // Every row the group tree's model takes in or gives up under "Public Groups".
  std::unique_ptr<test::TRowCounter> rows;
  std::function<void()> watch = [this, &rows, &watch] {
    if (Form == nullptr) {
      QTimer::singleShot(0, watch);
      return;
    }
    TGroupsTree& tree = Probe(*Form).Chatting().Groups();
    rows = std::make_unique<test::TRowCounter>(tree.Tree(), tree.PublicNode());
  };
  // The window is made inside LogIn; the watch starts at the first turn of the event loop after
  // that, many turns before the login is through.
  QTimer::singleShot(0, watch);
  LogIn([this] { return Probe(*Form).Chatting().Groups().PublicNode()->childCount() == kGroups; });
  ASSERT_NE(rows, nullptr);
  Corwen->Chat.SendTell("Alda", "still there?");
  ASSERT_TRUE(Pump([this] { return CountLines(QStringLiteral("Corwen: still there?")) == 1; }));

  // Each join put one row in and read its own group once: linear work, not a walk of the list
  // and a re-sort of the branch per join.
  EXPECT_EQ(rows->RowsIn, kGroups);
  EXPECT_EQ(rows->RowsOut, 0);
  EXPECT_EQ(GroupReads.load(), kGroups);

  // The branch is complete, in the locale's order, and every node shows its group's state; new
  // nodes get their icons without a line.
  QTreeWidgetItem* groups = Probe(*Form).Chatting().Groups().PublicNode();
  ASSERT_EQ(groups->childCount(), kGroups);
  const QCollator collator = TreeCollator(QLocale());
  for (int i = 0; i < kGroups; ++i) {
    const QTreeWidgetItem& node = *groups->child(i);
    if (i > 0) {
      ASSERT_LE(collator.compare(groups->child(i - 1)->text(0), node.text(0)), 0) << i;
    }
    const int number = node.text(0).mid(QStringLiteral("Channel ").size()).toInt();
    EXPECT_EQ(TGroupsTree::NodeIcon(node),
              number % 3 == 0 ? TGroupNodeIcon::Muted : TGroupNodeIcon::Listening)
        << node.text(0).toStdString();
  }
  EXPECT_EQ(CountLines(QStringLiteral("Server muted group")), 0);
  EXPECT_EQ(CountLines(QStringLiteral("Server unmuted group")), 0);
}

} // namespace
} // namespace tessra
