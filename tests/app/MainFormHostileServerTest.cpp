// The real main window, offscreen, against a scripted server on loopback that breaks the login
// or stops answering: the window shows what happened in one line and either recovers or ends
// the connection and reconnects.

#include <memory>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/ChatServerFixture.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "common/TickSource.h"
#include "common/WaitUntil.h"
#include "engine/ScriptedServer.h"
#include "settings/CharSelForm.h"
#include "settings/FileRegistry.h"
#include "settings/LoginForm.h"
#include "settings/ScriptedPrompt.h"
#include "settings/SettingsStore.h"

namespace tessra {
namespace {

using test::WaitUntil;

TPacketParam CharacterListParam(int index) {
  switch (index) {
  case 0:
    return TPacketParam::IntegerArray({101, 102});
  case 1:
    return TPacketParam::StringArray({"Tyrin", "Alda"});
  default:
    return TPacketParam::IntegerArray({60, 61});
  }
}

class MainFormHostileServerTest : public ::testing::Test {
protected:
  MainFormHostileServerTest() {
    WriteSettings();
    TMainForm::TOptions options =
        test::MainFormOptions(Dir.filePath(QStringLiteral("settings.json")), Prompt, {});
    options.Ticks = &Ticks;
    Form = std::make_unique<TMainForm>(std::move(options));
    Form->show();
    Form->FormActivate();
  }

  // Nothing at start-up, reconnect on, and a dimension on loopback leading to the server.
  void WriteSettings() {
    TFileRegistry registry(Dir.filePath(QStringLiteral("settings.json")));
    registry.Load();
    auto key = registry.OpenKey(kSettingsKey, true);
    key->WriteInteger(QStringLiteral("OnStartup"), 0);
    key->WriteBool(QStringLiteral("AutoReconnect"), true);
    key->WriteInteger(QStringLiteral("ReconnectTimes"), 10);
    key->WriteInteger(QStringLiteral("ReconnectDelay"), 10);
    auto local = registry.OpenKey(kDimensionsKey + QStringLiteral("\\Local"), true);
    local->WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    local->WriteInteger(QStringLiteral("Port"), Server.Port());
  }

  // The user logs in as Alda through the dialogs; the server plays up to the character list.
  void ConnectAsAlda() {
    const int index = Probe(*Form).VeyraChat().DimensionList().IndexOfName(QStringLiteral("Local"));
    Prompt.Dialogs.push_back([index](QDialog& dialog) {
      auto& login = dynamic_cast<TLoginForm&>(dialog);
      login.UserNameBox()->setEditText(QStringLiteral("acct"));
      login.PasswordEdit()->setText(QStringLiteral("pw"));
      login.DimensionBox()->setCurrentIndex(index);
      login.accept();
    });
    Probe(*Form).Actions().ConnectAction->trigger();
    ASSERT_TRUE(Server.WaitForClient());
    Server.Send(ipLoginSeed, {TPacketParam::String("seed")});
    ASSERT_TRUE(Server.Take(opLoginResponseGetCharList));
  }
  // The account's characters, the choice of Alda (by the dialog unless the window picks her
  // itself) and the server's OK.
  void AcceptAlda(bool throughTheDialog) {
    if (throughTheDialog) {
      Prompt.Dialogs.push_back([](QDialog& dialog) {
        auto& select = dynamic_cast<TCharSelForm&>(dialog);
        select.CharacterBox()->setEditText(QStringLiteral("Alda"));
        select.accept();
      });
    }
    Server.Send(ipLoginCharacterList, {CharacterListParam(0), CharacterListParam(1),
                                       CharacterListParam(2), TPacketParam::IntegerArray({1, 1})});
    const auto selected = Server.Take(opLoginSelectCharacter);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->Params[0].AsInteger(), 102);
    Server.Send(ipLoginResultOK, {});
    ASSERT_TRUE(WaitUntil([this] { return Form->windowTitle() == kConnected; }))
        << Form->windowTitle().toStdString();
  }
  void LogIn() {
    ConnectAsAlda();
    AcceptAlda(true);
  }
  // Lets the engine take everything the server has written.
  bool Settle() {
    return WaitUntil([this] {
      return Probe(*Form).VeyraChat().Connection().Buffered() == 0 &&
             !Probe(*Form).VeyraChat().PassPending();
    });
  }

  int CountLines(const QString& fragment) const {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    int n = 0;
    for (QString line : Probe(*Form).ConsoleLines()) {
      n += line.remove(tag).contains(fragment) ? 1 : 0;
    }
    return n;
  }
  std::string Console() const {
    return Probe(*Form).ConsoleLines().join(QLatin1Char('\n')).toStdString();
  }

  const QString kConnected = QStringLiteral("Tessra + Connected as Alda on Local");
  const QString kRestarted =
      QStringLiteral("The chat server started the login over; logging Alda in again");
  QTemporaryDir Dir;
  TScriptedPrompt Prompt;
  TManualTickSource Ticks;
  test::TScriptedServer Server;
  std::unique_ptr<TMainForm> Form;
};

// A thousand seeds while logged in: one line, the window shows it is not logged in meanwhile,
// then logs Alda in again by itself and chats on.
TEST_F(MainFormHostileServerTest, SeedsWhileLoggedInLogTheSameCharacterInAgain) {
  LogIn();
  TBytes seeds;
  for (int i = 0; i < 1000; ++i) {
    seeds += BuildIncomingFrame(ipLoginSeed, {TPacketParam::String("again")});
  }
  Server.SendRaw(seeds);
  ASSERT_TRUE(Server.Take(opLoginResponseGetCharList));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(CountLines(kRestarted), 1) << Console();
  EXPECT_EQ(CountLines(QStringLiteral("not allowed")), 0) << Console();
  EXPECT_EQ(Form->windowTitle().toStdString(), "Tessra + Not Connected");
  EXPECT_EQ(Probe(*Form).StatusPanel(0)->text().toStdString(), "");
  EXPECT_FALSE(Probe(*Form).Input()->isVisibleTo(Form.get()));
  EXPECT_TRUE(Probe(*Form).Actions().DisconnectAction->isEnabled());

  const int dialogs = Prompt.DialogsRun;
  AcceptAlda(false);
  EXPECT_EQ(Prompt.DialogsRun, dialogs); // no character selection
  EXPECT_EQ(Probe(*Form).StatusPanel(0)->text().toStdString(), "Alda");
  EXPECT_TRUE(Probe(*Form).Input()->isVisibleTo(Form.get()));
  EXPECT_EQ(CountLines(QStringLiteral("Connected to Veyra chat server")), 1) << Console();
  Server.Send(ipMessagePrivate, {TPacketParam::Integer(101), TPacketParam::String("welcome back"),
                                 TPacketParam::Data({})});
  ASSERT_TRUE(WaitUntil([this] { return CountLines(QStringLiteral("welcome back")) == 1; }))
      << Console();

  // The server keeps doing it: within a short time no further line, after it one again.
  Ticks.Advance(10000);
  Server.Send(ipLoginSeed, {TPacketParam::String("more")});
  ASSERT_TRUE(Server.Take(opLoginResponseGetCharList));
  AcceptAlda(false);
  EXPECT_EQ(CountLines(kRestarted), 1) << Console();
  Ticks.Advance(120000);
  Server.Send(ipLoginSeed, {TPacketParam::String("later")});
  ASSERT_TRUE(Server.Take(opLoginResponseGetCharList));
  AcceptAlda(false);
  EXPECT_EQ(CountLines(kRestarted), 2) << Console();
  EXPECT_EQ(CountLines(QStringLiteral("Disconnected")), 0) << Console();
}

// A character list the client cannot read ends the connection with a line saying so, instead of
// leaving the window waiting with no dialog.
TEST_F(MainFormHostileServerTest, UnreadableCharacterListEndsTheConnection) {
  ConnectAsAlda();
  const TBytes lyingCount = TBytes("\x27\x10\0\0\0\x01\0\0\0\x02", 10); // 10,000 characters
  Server.SendRaw(TBytes("\0\x07\0\x0A", 4) + lyingCount);
  ASSERT_TRUE(WaitUntil([this] {
    return CountLines(QStringLiteral("Disconnected from Veyra chat server")) == 1;
  })) << Console();
  EXPECT_EQ(CountLines(QStringLiteral("Login failed at \"Login CharacterList\"")), 1) << Console();
  EXPECT_EQ(Prompt.DialogsRun, 1); // the login dialog only
  EXPECT_TRUE(Probe(*Form).Actions().ConnectAction->isEnabled());
  EXPECT_EQ(Probe(*Form).VeyraChat().State(), TChatState::csDisconnected);
  // Never logged in, so nothing to reconnect to.
  EXPECT_FALSE(Probe(*Form).Lifecycle().ReconnectTimer().isActive());
}

// A server that stops answering is noticed two keep-alive periods after the ping: one line, and
// the reconnect starts.
TEST_F(MainFormHostileServerTest, AServerThatStopsAnsweringIsLostAndReconnected) {
  LogIn();
  Ticks.Advance(61000);
  Probe(*Form).VeyraChat().KeepAliveEvent();
  ASSERT_TRUE(Server.Take(opPing));
  Ticks.Advance(121000);
  Probe(*Form).VeyraChat().KeepAliveEvent();
  ASSERT_TRUE(WaitUntil([this] {
    return CountLines(QStringLiteral("Disconnected from Veyra chat server")) == 1;
  })) << Console();
  EXPECT_EQ(CountLines(QStringLiteral("Disconnected from Veyra chat server: socket error #10060")),
            1)
      << Console();
  EXPECT_EQ(CountLines(QStringLiteral("Waiting 10 seconds to reconnect")), 1) << Console();
  EXPECT_TRUE(Probe(*Form).Lifecycle().ReconnectTimer().isActive());
  EXPECT_EQ(Form->windowTitle().toStdString(), "Tessra + Not Connected");
}

} // namespace
} // namespace tessra
