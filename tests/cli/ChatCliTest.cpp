/*
 * Drives the built tessra-cli program through QProcess against a scripted server on loopback,
 * checking both the packets it sends and the JSON events it prints. Start launches the program
 * with connection arguments and waits for its connection before sending the login seed. LogIn then
 * answers the login packets, so a test calls Start before LogIn. WaitForEvent reads standard
 * output as one JSON object per line and keeps the matching object in Last, which the tests
 * inspect after each wait.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "engine/LoginKey.h"
#include "engine/ScriptedServer.h"

using namespace tessra;
using tessra::test::TScriptedServer;
using tessra::test::WaitUntil;

namespace {

// Runs the real tessra-cli program against a scripted server on loopback.
class ChatCliTest : public ::testing::Test {
protected:
  void Start(const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the program only through the environment variable that --password-env
    // names; LogIn checks it comes back out of the login key.
    env.insert(QStringLiteral("TESSRA_TEST_PASSWORD"), QStringLiteral("secret"));
    Cli.setProcessEnvironment(env);
    Cli.start(QStringLiteral(TESSRA_CLI_PATH),
              QStringList{
                  QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                  QString::number(Server.Port()), QStringLiteral("--user"), QStringLiteral("demo1"),
                  QStringLiteral("--password-env"), QStringLiteral("TESSRA_TEST_PASSWORD"),
                  QStringLiteral("--server-key"), QString::fromStdString(ServerValueFor(Secret))} +
                  extra);
    ASSERT_TRUE(Cli.waitForStarted());
    ASSERT_TRUE(Server.WaitForClient(10000));
    // The seed goes out once the client has connected, which starts its login.
    Server.Send(ipLoginSeed, {TPacketParam::String("seed")});
  }

  void LogIn() {
    const auto response = Server.Take(opLoginResponseGetCharList, 10000);
    ASSERT_TRUE(response);
    EXPECT_EQ(DecodeLoginKey(response->Params[2].AsString(), Secret).Password, "secret");
    // Offers ids 101 and 102 as Ann and Bob; the first test's "--character bob" must select 102,
    // so the name matches regardless of case.
    Server.Send(ipLoginCharacterList,
                {TPacketParam::IntegerArray({101, 102}), TPacketParam::StringArray({"Ann", "Bob"}),
                 TPacketParam::IntegerArray({1, 2}), TPacketParam::IntegerArray({0, 0})});
    const auto select = Server.Take(opLoginSelectCharacter, 10000);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->Params[0].AsInteger(), 102);
    Server.Send(ipLoginResultOK, {});
    ASSERT_TRUE(WaitForEvent("Login"));
  }

  // Collects standard output into JSON objects.
  bool WaitForEvent(const QString& name) {
    // Each round re-splits all output gathered so far and takes the first line with the event
    // name, so an earlier event with the same name matches again; lines that are not JSON give
    // empty objects.
    return WaitUntil(
        [&] {
          Output += Cli.readAllStandardOutput();
          for (const QByteArray& line : Output.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("event")).toString() == name) {
              Last = o;
              return true;
            }
          }
          return false;
        },
        10000);
  }

  TBigInt Secret = TBigInt::FromHex("abcdef0123456789abcdef0123456789");
  TScriptedServer Server;
  QProcess Cli;
  QByteArray Output;
  QJsonObject Last;
};

} // namespace

TEST_F(ChatCliTest, LogsInPrintsEventsAndSendsATellFromStandardInput) {
  Start({QStringLiteral("--character"), QStringLiteral("bob")});
  LogIn();
  // Naming id 7 first lets the private message carry the name Tyrin, and lets "/tell Tyrin" later
  // resolve to 7.
  Server.Send(ipClientName, {TPacketParam::Integer(7), TPacketParam::String("Tyrin")});
  // The UTF-8 "é" comes out intact and the stray 0xFF byte as U+FFFD.
  Server.Send(ipMessagePrivate,
              {TPacketParam::Integer(7), TPacketParam::String("h\xC3\xA9llo \xFF"),
               TPacketParam::Data(TBytes(1, '\0'))});
  ASSERT_TRUE(WaitForEvent(QStringLiteral("PrivateMessage")));
  EXPECT_EQ(Last.value(QStringLiteral("CharName")).toString(), QStringLiteral("Tyrin"));
  EXPECT_EQ(Last.value(QStringLiteral("Message")).toString(), QString::fromUtf8("héllo \uFFFD"));

  Cli.write("/tell Tyrin hello there\n/lookup Nobody\n");
  const auto tell = Server.Take(opMessagePrivate, 10000);
  ASSERT_TRUE(tell);
  EXPECT_EQ(tell->Params[0].AsInteger(), 7);
  EXPECT_EQ(tell->Params[1].AsString(), "hello there");
  const auto lookup = Server.Take(opNameLookup, 10000);
  ASSERT_TRUE(lookup);
  // An id of -1 answers a lookup of an unknown name and shows up as the event's Id.
  Server.Send(ipLookupResult, {TPacketParam::Integer(-1), TPacketParam::String("Nobody")});
  ASSERT_TRUE(WaitForEvent(QStringLiteral("Lookup")));
  EXPECT_EQ(Last.value(QStringLiteral("Id")).toInt(), -1);

  Cli.write("/quit\n");
  ASSERT_TRUE(Cli.waitForFinished(15000));
  EXPECT_EQ(Cli.exitCode(), 0);
}

TEST_F(ChatCliTest, RefusedLoginExitsNonZero) {
  Start();
  ASSERT_TRUE(Server.Take(opLoginResponseGetCharList, 10000));
  // A refused login prints its message as a LoginError event and ends the program with exit code
  // 1, where /quit gives 0.
  Server.Send(ipLoginResultError, {TPacketParam::String("Invalid user name or password")});
  ASSERT_TRUE(WaitForEvent(QStringLiteral("LoginError")));
  EXPECT_EQ(Last.value(QStringLiteral("Message")).toString(),
            QStringLiteral("Invalid user name or password"));
  ASSERT_TRUE(Cli.waitForFinished(15000));
  EXPECT_EQ(Cli.exitCode(), 1);
}
