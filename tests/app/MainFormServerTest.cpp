// The real main window, offscreen, against the reference chat server on
// loopback: logging in through the dialogs, a tell from a second client, the
// ends of a connection and the automatic reconnect.

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/ChatServerFixture.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "common/TickSource.h"
#include "common/WaitUntil.h"
#include "engine/BigInt.h"
#include "server/ChatServer.h"
#include "settings/CharSelForm.h"
#include "settings/FileRegistry.h"
#include "settings/LoginForm.h"
#include "settings/PasswordScramble.h"
#include "settings/ScriptedPrompt.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

using test::WaitUntil;

// Server configuration that StartServer parses on every start. It sets maxBytesPerSecond to 0 and
// has two accounts: acct, with the characters Tyrin (101) and Alda (102), and bob, with the single
// character Bob (201). It also has one group, General, whose member list is "*".
constexpr char kConfig[] = R"json({
  "maxBytesPerSecond": 0,
  "accounts": [
    {"name": "acct", "password": "pw", "characters": [{"name": "Tyrin", "id": 101},
                                                       {"name": "Alda", "id": 102}]},
    {"name": "bob", "password": "pw2", "characters": [{"name": "Bob", "id": 201}]}
  ],
  "groups": [{"id": "0A00000001", "name": "General", "members": ["*"]}]
})json";

// Every server this fixture starts gets this same secret, so a server restarted on the old port
// uses the key of the one it replaces.
TBigInt Secret() {
  return TBigInt::FromHex("0123456789abcdef0fedcba987654321");
}

// Each test gets its own temporary settings file, a scripted prompt and a loopback server on its
// own port. Open builds the window from that file, so anything written with WithStore must come
// before Open.
class MainFormServerTest : public ::testing::Test {
protected:
  // StartServer must run first. Port 0 lets the system choose a free port, and only after
  // StartServer has stored it in Port can the Local dimension below point at it.
  MainFormServerTest() {
    StartServer(0);
    // Settings as the user left them: nothing at start-up, reconnect on, and
    // a dimension of their own on loopback.
    WithStore([this](TRegistry& registry) {
      auto key = registry.OpenKey(kSettingsKey, true);
      key->WriteInteger(QStringLiteral("OnStartup"), 0);
      key->WriteBool(QStringLiteral("AutoReconnect"), true);
      // With ReconnectDelay 10 the reconnect tests expect "Waiting 10 seconds to reconnect" and a
      // timer interval of 10000.
      key->WriteInteger(QStringLiteral("ReconnectTimes"), 10);
      key->WriteInteger(QStringLiteral("ReconnectDelay"), 10);
      // LocalIndex and the login dialog find this dimension by the name "Local".
      auto local = registry.OpenKey(kDimensionsKey + QStringLiteral("\\Local"), true);
      local->WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
      local->WriteInteger(QStringLiteral("Port"), Port);
    });
  }

  // The file sits in the per-test temporary directory, so no test sees another test's settings.
  QString StorePath() const { return Dir.filePath(QStringLiteral("settings.json")); }
  // Every call loads the file afresh and hands the registry to the change, so later calls build on
  // what earlier calls wrote.
  void WithStore(const std::function<void(TRegistry&)>& change) {
    TFileRegistry registry(StorePath());
    registry.Load();
    change(registry);
  }

  // The window, created from the store and shown; its first activation runs
  // the start-up action.
  void Open() {
    // The window receives the server's key as hex along with the store path and the scripted
    // prompt.
    Form = std::make_unique<TMainForm>(
        test::MainFormOptions(StorePath(), Prompt, Server->ServerKeyHex()));
    // This fatal assertion ends only Open, not the calling test, when the Local dimension is
    // missing from the list built out of the store.
    ASSERT_GE(LocalIndex(), 0);
    Form->show();
    // FormActivate is called directly because an offscreen window may never get a real activation.
    Form->FormActivate();
  }

  // The window is released before the server it may still be connected to.
  ~MainFormServerTest() override {
    Form.reset();
    Server.reset();
  }

  // adjust changes the parsed configuration before the server is built; for example, one test sets
  // MaxClients to 1. A nonzero port restarts the server where the window already expects it.
  void StartServer(quint16 port, const std::function<void(TServerConfig&)>& adjust = {}) {
    TServerConfig config = ParseServerConfig(QByteArray(kConfig));
    if (adjust) {
      adjust(config);
    }
    // The server's clock is the fixture's manual tick source, so time moves only through
    // Ticks.Advance.
    Server = std::make_unique<TChatServer>(std::move(config), Secret(), &Ticks);
    ASSERT_TRUE(Server->Listen(QHostAddress::LocalHost, port))
        << Server->ErrorString().toStdString();
    // When port 0 was asked for, this records the port the system actually chose.
    Port = Server->ServerPort();
  }

  // Open asserts that this index is not negative.
  int LocalIndex() {
    return Probe(*Form).VeyraChat().DimensionList().IndexOfName(QStringLiteral("Local"));
  }

  // Plays the user at the login dialog.
  void QueueLogin(const QString& user, const QString& password) {
    // The index is taken when the login is queued, and it is captured by value with the user and
    // the password, so the lambda stays valid after this call returns.
    const int index = LocalIndex();
    // The scripted prompt hands queued handlers to dialogs in order and counts them in DialogsRun.
    // A login is queued before its character choice.
    Prompt.Dialogs.push_back([=](QDialog& dialog) {
      // The cast to a reference throws when the dialog in this slot is of another type, so a
      // change in dialog order fails the test.
      auto& form = dynamic_cast<TLoginForm&>(dialog);
      form.UserNameBox()->setEditText(user);
      form.PasswordEdit()->setText(password);
      form.DimensionBox()->setCurrentIndex(index);
      form.accept();
    });
  }
  void QueueCharacter(const QString& name) {
    Prompt.Dialogs.push_back([=](QDialog& dialog) {
      auto& form = dynamic_cast<TCharSelForm&>(dialog);
      form.CharacterBox()->setEditText(name);
      form.accept();
    });
  }

  // Both dialogs are queued before the connect action runs, because that action opens them. The
  // wait ends when the title reads kConnected.
  void LogInAsAlda() {
    QueueLogin(QStringLiteral("acct"), QStringLiteral("pw"));
    QueueCharacter(QStringLiteral("Alda"));
    Probe(*Form).Actions().ConnectAction->trigger();
    ASSERT_TRUE(WaitUntil([this] { return Form->windowTitle() == kConnected; }))
        << Form->windowTitle().toStdString();
  }

  // Matching is by substring. For example, "Waiting " counts every reconnect-wait line, whatever
  // delay it names.
  int CountLines(const QString& fragment) const {
    int n = 0;
    for (const QString& line : Probe(*Form).ConsoleLines()) {
      n += line.contains(fragment) ? 1 : 0;
    }
    return n;
  }
  // Capturing by reference works because WaitUntil finishes polling before this function returns.
  bool WaitForLine(const QString& fragment, int count = 1) {
    return WaitUntil([&] { return CountLines(fragment) >= count; });
  }

  const QString kConnected = QStringLiteral("Tessra + Connected as Alda on Local");
  const QString kDisconnected = QStringLiteral("Disconnected from Veyra chat server");
  QTemporaryDir Dir;
  TScriptedPrompt Prompt;
  // The server's clock, moved by hand.
  TManualTickSource Ticks;
  std::unique_ptr<TChatServer> Server;
  quint16 Port = 0;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(MainFormServerTest, LogsInThroughTheDialogsAndShowsATellFromAnotherClient) {
  Open();
  LogInAsAlda();
  // Two dialogs ran: the login and the character selection.
  EXPECT_EQ(Prompt.DialogsRun, 2);
  EXPECT_EQ(Form->windowTitle(), kConnected);
  // The caption stays the window's own: no display name that every window's
  // title would get as a tail.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  EXPECT_EQ(Probe(*Form).StatusPanel(0)->text(), QStringLiteral("Alda"));
  EXPECT_EQ(Probe(*Form).StatusPanel(1)->text(), QStringLiteral("Local"));
  EXPECT_FALSE(Probe(*Form).Actions().ConnectAction->isEnabled());
  EXPECT_TRUE(Probe(*Form).Actions().DisconnectAction->isEnabled());
  EXPECT_TRUE(Probe(*Form).Input()->isVisibleTo(Form.get()));
  EXPECT_EQ(CountLines(QStringLiteral("Connected to Veyra chat server")), 1);
  // The account name is kept as the last user, and the character is remembered for each account.
  EXPECT_EQ(Probe(*Form).Settings().LastUser, QStringLiteral("acct"));
  EXPECT_EQ(Probe(*Form).LoginManager().GetLastCharacter(QStringLiteral("acct")),
            QStringLiteral("Alda"));

  // A second, headless client logs in and sends a tell.
  TDimensionInfo local(QStringLiteral("Local"), QString(), Port, QStringLiteral("127.0.0.1"));
  // Bob is a second client with no window. As soon as it connects it logs in as the character Bob.
  TVeyraChat bob;
  // The local dimension is declared before bob, so it outlives the pointer that bob holds.
  bob.Dimension = &local;
  bob.ServerValueHex = Server->ServerKeyHex();
  bob.UserName = "bob";
  bob.Password = "pw2";
  bob.OnConnect = [](TVeyraChat& chat) { chat.Login2("Bob"); };
  bool bobIn = false;
  bob.OnLogin = [&bobIn](TVeyraChat&) { bobIn = true; };
  bob.Connect();
  ASSERT_TRUE(WaitUntil([&] { return bobIn; }));
  // The tell carries markup, and the console line is expected to contain that markup exactly as
  // sent.
  bob.SendTell("Alda", "hello from <b>Bob</b>");
  // No waiting for the send pacing: the queue is driven by hand.
  ASSERT_TRUE(WaitUntil([&] {
    // The queue advances only through TimerEvent, so each poll pushes bob's pending send.
    bob.TimerEvent();
    return CountLines(QStringLiteral("hello from <b>Bob</b>")) == 1;
  })) << Probe(*Form).ConsoleLines().join(QLatin1Char('\n')).toStdString();
  const QString tell = Probe(*Form).ConsoleLines().last();
  EXPECT_TRUE(tell.contains(QStringLiteral("Bob"))) << tell.toStdString();
  EXPECT_EQ(Probe(*Form).Presenter().LastTellSender(), QStringLiteral("Bob"));
}

// A disconnect the user asks for must leave no reconnect behind: no "Waiting " line and no active
// timer, with Connect available again and the character panel empty.
TEST_F(MainFormServerTest, DisconnectEndsWithoutAReconnect) {
  Open();
  LogInAsAlda();
  Probe(*Form).Actions().DisconnectAction->trigger();
  ASSERT_TRUE(WaitForLine(kDisconnected));
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Tessra + Not Connected"));
  EXPECT_EQ(CountLines(QStringLiteral("Waiting ")), 0);
  EXPECT_FALSE(Probe(*Form).Lifecycle().ReconnectTimer().isActive());
  EXPECT_TRUE(Probe(*Form).Actions().ConnectAction->isEnabled());
  EXPECT_FALSE(Probe(*Form).Input()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Probe(*Form).StatusPanel(0)->text().isEmpty());
}

TEST_F(MainFormServerTest, LostConnectionReconnectsAndLogsTheSameCharacterIn) {
  Open();
  LogInAsAlda();
  // Port is kept so the new server can take the same port that the Local dimension points to.
  const quint16 port = Port;
  // The server goes away and comes back on the same port before the window
  // notices.
  Server.reset();
  StartServer(port);
  ASSERT_TRUE(WaitForLine(QStringLiteral("Waiting 10 seconds to reconnect")));
  EXPECT_EQ(CountLines(kDisconnected), 1);
  ASSERT_TRUE(Probe(*Form).Lifecycle().ReconnectTimer().isActive());
  EXPECT_EQ(Probe(*Form).Lifecycle().ReconnectTimer().interval(), 10000);

  // The timer's handler, driven instead of waiting ten seconds.
  Probe(*Form).Lifecycle().ReconnectTimerTimer();
  EXPECT_EQ(CountLines(QStringLiteral("Reconnect attempt #1")), 1);
  ASSERT_TRUE(WaitUntil([this] { return Form->windowTitle() == kConnected; }));
  // A reconnect logs in with the account and character it already has, so the dialog count stays
  // at 2.
  EXPECT_EQ(Prompt.DialogsRun, 2) << "no character selection on a reconnect";
  EXPECT_EQ(Probe(*Form).Lifecycle().ReconnectCount, 1);

  // With no attempts left the next loss says so and stays down.
  Probe(*Form).Settings().ReconnectTimes = 1;
  // The server is not started again, so the window has nothing to reconnect to.
  Server.reset();
  ASSERT_TRUE(WaitForLine(QStringLiteral("Maximum number of reconnect attempts reached")));
  EXPECT_EQ(CountLines(QStringLiteral("Waiting ")), 1);
  EXPECT_FALSE(Probe(*Form).Lifecycle().ReconnectTimer().isActive());
}

// With ReconnectDelay 0 the reconnect timer fires on its own, so the test only waits for the
// attempt line and never calls the handler.
TEST_F(MainFormServerTest, ShortenedDelayFromTheSettingsReconnectsByItself) {
  WithStore([](TRegistry& registry) {
    registry.OpenKey(kSettingsKey, true)->WriteInteger(QStringLiteral("ReconnectDelay"), 0);
  });
  Open();
  LogInAsAlda();
  const quint16 port = Port;
  Server.reset();
  StartServer(port);
  ASSERT_TRUE(WaitForLine(QStringLiteral("Reconnect attempt #1")));
  ASSERT_TRUE(WaitUntil([this] { return Form->windowTitle() == kConnected; }));
  EXPECT_EQ(Prompt.DialogsRun, 2);
}

// OnStartup 2 logs in from the stored account without the login dialog. The password is stored
// scrambled, and the dimension is stored as "local", which the test expects to reach the Local
// dimension.
TEST_F(MainFormServerTest, StartupLoginConnectsWithoutTheLoginDialog) {
  WithStore([](TRegistry& registry) {
    auto key = registry.OpenKey(kSettingsKey, true);
    key->WriteInteger(QStringLiteral("OnStartup"), 2);
    key->WriteString(QStringLiteral("AutoLoginDimension"), QStringLiteral("local"));
    key->WriteString(QStringLiteral("AutoLoginUser"), QStringLiteral("acct"));
    key->WriteBytes(QStringLiteral("AutoLoginPassword"), ScramblePassword("pw"));
  });
  // Only the character selection is queued, because the start-up login skips the login dialog.
  QueueCharacter(QStringLiteral("Alda"));
  Open();
  // Straight after Open the connection is already under way, so Connect is disabled and Disconnect
  // is enabled.
  EXPECT_FALSE(Probe(*Form).Actions().ConnectAction->isEnabled());
  EXPECT_TRUE(Probe(*Form).Actions().DisconnectAction->isEnabled());
  ASSERT_TRUE(WaitUntil([this] { return Form->windowTitle() == kConnected; }));
  EXPECT_EQ(Prompt.DialogsRun, 1) << "only character selection";
  // Every wait cursor pushed during the login has been popped again.
  EXPECT_EQ(Probe(*Form).Lifecycle().WaitCursorDepth(), 0);
}

// A wrong password ends with the server's text in a message box, no reconnect, StayConnected
// cleared and Connect enabled again.
TEST_F(MainFormServerTest, RefusedLoginShowsTheServersMessage) {
  Open();
  QueueLogin(QStringLiteral("acct"), QStringLiteral("wrong"));
  Probe(*Form).Actions().ConnectAction->trigger();
  ASSERT_TRUE(WaitUntil([this] { return !Prompt.Messages.isEmpty(); }));
  EXPECT_EQ(Prompt.Messages.first(), QStringLiteral("Error: Invalid user name or password"));
  ASSERT_TRUE(WaitForLine(kDisconnected));
  EXPECT_EQ(CountLines(QStringLiteral("Waiting ")), 0);
  EXPECT_FALSE(Probe(*Form).Lifecycle().StayConnected);
  EXPECT_EQ(Probe(*Form).Lifecycle().WaitCursorDepth(), 0);
  EXPECT_TRUE(Probe(*Form).Actions().ConnectAction->isEnabled());
}

// The server is restarted with MaxClients 1. A raw socket takes the only slot, and the wait makes
// sure the server counts that session before the window tries to connect.
TEST_F(MainFormServerTest, AFullServerRefusesTheLoginWithItsReasonInTheMessageBox) {
  Server.reset();
  StartServer(Port, [](TServerConfig& config) { config.MaxClients = 1; });
  QTcpSocket other;
  other.connectToHost(QHostAddress::LocalHost, Port);
  ASSERT_TRUE(WaitUntil([&] { return Server->SessionCount() == 1; }));
  Open();
  QueueLogin(QStringLiteral("acct"), QStringLiteral("pw"));
  Probe(*Form).Actions().ConnectAction->trigger();
  ASSERT_TRUE(WaitUntil([this] { return !Prompt.Messages.isEmpty(); }));
  EXPECT_EQ(Prompt.Messages,
            QStringList{QStringLiteral("Error: The server is full; try again later")});
  ASSERT_TRUE(WaitForLine(kDisconnected));
  // The refusal reaches the user only as the message box. No console line contains "not allowed".
  EXPECT_EQ(CountLines(QStringLiteral("not allowed")), 0);
  EXPECT_FALSE(Probe(*Form).Lifecycle().StayConnected);
  EXPECT_TRUE(Probe(*Form).Actions().ConnectAction->isEnabled());
}

TEST_F(MainFormServerTest, TheCharacterDialogMayStayOpenPastTheLoginTimeLimit) {
  Open();
  QueueLogin(QStringLiteral("acct"), QStringLiteral("pw"));
  // The character handler moves the server clock an hour ahead and runs housekeeping. The
  // WaitUntil result is not checked: it only lets events run for a bounded time, so any drop
  // reaches the client before the dialog is accepted.
  Prompt.Dialogs.push_back([this](QDialog& dialog) {
    // The user thinks it over for an hour while the dialog runs the event loop.
    Ticks.Advance(3600 * 1000);
    Server->Housekeeping();
    WaitUntil([this] { return Probe(*Form).VeyraChat().State() != TChatState::csReadyForLogin; },
              500);
    auto& form = dynamic_cast<TCharSelForm&>(dialog);
    form.CharacterBox()->setEditText(QStringLiteral("Alda"));
    form.accept();
  });
  Probe(*Form).Actions().ConnectAction->trigger();
  EXPECT_TRUE(WaitUntil([this] { return Form->windowTitle() == kConnected; }))
      << Probe(*Form).ConsoleLines().join(QLatin1Char('\n')).toStdString();
  // Logging in after the long wait still succeeds, with no refusal line and no message.
  EXPECT_EQ(CountLines(QStringLiteral("not allowed")), 0);
  EXPECT_TRUE(Prompt.Messages.isEmpty());
}

TEST_F(MainFormServerTest, RefusedConnectionReportsTheSocketErrorAndNeverReconnects) {
  Open();
  // A port nobody listens on.
  quint16 closedPort = 0;
  {
    // The listener closes when this block ends, leaving a port that was just free.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closedPort = probe.serverPort();
  }
  // Only the in-memory dimension gets the closed port. The settings file keeps the server's port.
  Probe(*Form).VeyraChat().DimensionList().Get(LocalIndex())->SetPort(closedPort);
  QueueLogin(QStringLiteral("acct"), QStringLiteral("pw"));
  Probe(*Form).Actions().ConnectAction->trigger();
  // Connect is disabled as soon as it is triggered, while the socket is still opening.
  EXPECT_FALSE(Probe(*Form).Actions().ConnectAction->isEnabled())
      << "no second connect while opening";
  ASSERT_TRUE(WaitForLine(kDisconnected));
  EXPECT_TRUE(Probe(*Form).Actions().ConnectAction->isEnabled());
  // A refused connect is WSAECONNREFUSED.
  EXPECT_TRUE(Probe(*Form).ConsoleLines().last().contains(
      QStringLiteral("Disconnected from Veyra chat server: socket error #10061")))
      << Probe(*Form).ConsoleLines().last().toStdString();
  EXPECT_EQ(CountLines(QStringLiteral("Waiting ")), 0);
  EXPECT_FALSE(Probe(*Form).Lifecycle().ReconnectTimer().isActive());
  EXPECT_EQ(Probe(*Form).Lifecycle().WaitCursorDepth(), 0);
  // Once the failure has been reported, the stored socket error code is back to 0.
  EXPECT_EQ(Probe(*Form).Lifecycle().SocketErrorCode, 0);
}

} // namespace
} // namespace tessra
