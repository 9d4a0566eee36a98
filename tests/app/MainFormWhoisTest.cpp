// The whois look-up in the real main window, offscreen, against a local HTTP server on loopback:
// the WHOIS command and the popup menus' Whois entry, the exact console lines, the information
// box of a dimension the site does not serve, and a look-up abandoned when the window goes.

#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/ChatWiring.h"
#include "app/MainForm.h"
#include "app/MainFormProbe.h"
#include "app/PopupMenus.h"
#include "app/WhoisPresenter.h"
#include "settings/FileRegistry.h"
#include "settings/ScriptedPrompt.h"
#include "settings/SettingsStore.h"
#include "whois/WhoisHttpServer.h"

// Drives the main window's whois look-up end to end, offscreen, against a loopback HTTP server
// whose canned answers and recorded request lines the tests read back. The fixture writes a fresh
// settings file with a fixed time stamp and console colour, then builds and shows the form with
// that server as its whois host, so every console line has markup that Line can rebuild exactly.
// Each test picks a dimension through the form's probe, notes how many console lines exist, runs a
// command or a menu action, then pumps events until the expected lines or requests appear. PrintTo
// lets gtest show QString values as quoted text when an expectation fails.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace tessra {
namespace {

using test::PumpUntil;
using test::TWhoisHttpServer;

// The bio the server returns for Tyrin. Each field reappears in the expected lines: firstname,
// nick and lastname become Mira "Tyrin" Vale, and profession with profession_title becomes Agent
// (Operative).
const QByteArray kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<character><name><firstname>Mira</firstname>"
    "<nick>Tyrin</nick><lastname>Vale</lastname></name><basic_stats><level>212</level>"
    "<breed>Solitus</breed><gender>Female</gender><faction>Clan</faction><profession>Agent"
    "</profession><profession_title>Operative</profession_title></basic_stats>"
    "<organization_membership><organization_id>4711</organization_id><organization_name>Night "
    "Watch</organization_name><rank>Advisor</rank></organization_membership></character>\n";

class MainFormWhoisTest : public ::testing::Test {
protected:
  MainFormWhoisTest() {
    // The registry lives in a per-test temporary directory, so every test starts from a settings
    // file holding only what is written here.
    auto registry = std::make_unique<TFileRegistry>(Dir.filePath(QStringLiteral("settings.json")));
    registry->Load();
    auto key = registry->OpenKey(kSettingsKey, true);
    key->WriteInteger(QStringLiteral("OnStartup"), 0);
    // A fixed time stamp, and a console font colour of its own (BBGGRR: 123456).
    key->WriteString(QStringLiteral("TimestampFormat"), QStringLiteral("'T'"));
    key->WriteDword(QStringLiteral("OutputMemo_FontColor"), 0x00563412);
    TMainForm::TOptions options;
    options.Registry = std::move(registry);
    options.Prompt = &Prompt;
    options.KeepConsoleText = true;
    options.SavePlacement = false;
    // Look-ups go to the loopback server, and the links in the printed lines are built from the
    // same host, as the expected page and org URLs show.
    options.WhoisHost = Server.Host();
    Form = std::make_unique<TMainForm>(std::move(options));
    Form->show();
  }

  // Index 0 of the engine's dimension list gives d/1 in the request path and index 1 gives d/2.
  // Indices 2 and 3 are dimensions the site does not serve.
  void OnDimension(int index) {
    TVeyraChat& chat = Probe(*Form).VeyraChat();
    chat.Dimension = chat.DimensionList().Get(index);
  }

  // The lines added since the start of the test.
  QStringList NewLines() const { return Probe(*Form).ConsoleLines().mid(Before); }

  // The grey T is the fixed time stamp. The text is coloured 000080 by default, and error lines
  // pass FF0000.
  static QString Line(const QString& text, const char* color = "000080") {
    return QStringLiteral("<noselect><font color=\"#808080\">T</font>&nbsp;</noselect><indent>"
                          "<font color=\"#") +
           QLatin1String(color) + QStringLiteral("\">") + text + QStringLiteral("</font>");
  }

  // Destruction runs in reverse order, so Form goes before the prompt, the settings directory and
  // the server that it refers to.
  TWhoisHttpServer Server;
  QTemporaryDir Dir;
  TScriptedPrompt Prompt;
  std::unique_ptr<TMainForm> Form;
  // The count of console lines before the action under test, which NewLines skips.
  int Before = 0;
};

TEST_F(MainFormWhoisTest, WhoisCommandPrintsTheCharactersInformation) {
  Server.Answers["/character/bio/d/1/name/Tyrin/bio.xml"] = {200, kDocument};
  OnDimension(0);
  Before = int(Probe(*Form).ConsoleLines().size());
  // The extra spaces around the name are dropped: the request path holds just Tyrin.
  Probe(*Form).Chatting().Commands().ExecuteCommand(QStringLiteral("/whois  Tyrin "));
  // Seven lines are expected: the header, five stat lines and the organisation line.
  ASSERT_TRUE(PumpUntil([this] { return NewLines().size() == 7; }))
      << NewLines().join('\n').toStdString();
  const QString page =
      QStringLiteral("http://") + Server.Host() + QStringLiteral("/character/bio/d/1/name/Tyrin");
  const QString org =
      QStringLiteral("http://") + Server.Host() + QStringLiteral("/org/stats/d/1/name/4711");
  const QString v = QStringLiteral("<font color=\"#123456\">");
  EXPECT_EQ(
      NewLines(),
      (QStringList{Line("Information for <a name=\"charurl\" hint=\"Display Tyrin's bio\" "
                        "params=\"" +
                        page + "\">Mira \"Tyrin\" Vale</a>"),
                   Line("Level : " + v + "212</font>"), Line("Breed : " + v + "Solitus</font>"),
                   Line("Gender : " + v + "Female</font>"), Line("Faction : " + v + "Clan</font>"),
                   Line("Profession : " + v + "Agent (Operative)</font>"),
                   Line("Advisor of <a name=\"guildurl\" hint=\"Display Night Watch's "
                        "roster\" params=\"" +
                        org + "\">Night Watch</a>")}));
  // Only the bio is fetched. The page and organisation links are printed, never requested.
  EXPECT_EQ(Server.Requests,
            QStringList{QStringLiteral("GET /character/bio/d/1/name/Tyrin/bio.xml HTTP/1.1")});
  EXPECT_TRUE(Prompt.Messages.isEmpty());
}

// No answer is registered for the d/2 path, and the look-up ends in a single red error line.
TEST_F(MainFormWhoisTest, PopupWhoisOfAnUnknownCharacterIsAnErrorLine) {
  OnDimension(1);
  Before = int(Probe(*Form).ConsoleLines().size());
  TPopupMenus& menus = Probe(*Form).Chatting().Menus();
  // Set directly, standing in for the name a right-click on a character would leave.
  menus.PopupChar = QStringLiteral("Nobody");
  menus.WhoisActionExecute();
  ASSERT_TRUE(PumpUntil([this] { return !NewLines().isEmpty(); }));
  EXPECT_EQ(NewLines(), QStringList{Line("Unknown character: Nobody", "FF0000")});
  EXPECT_EQ(Server.Requests,
            QStringList{QStringLiteral("GET /character/bio/d/2/name/Nobody/bio.xml HTTP/1.1")});
}

// The w and wi aliases, and the case of no dimension at all, each give one information box and no
// request.
TEST_F(MainFormWhoisTest, OtherDimensionsShowTheInformationBoxAndSendNothing) {
  for (const int index : {2, 3}) {
    OnDimension(index);
    Probe(*Form).Chatting().Commands().ExecuteCommand(QStringLiteral("/w Tyrin"));
  }
  Probe(*Form).VeyraChat().Dimension = nullptr;
  Probe(*Form).Chatting().Commands().ExecuteCommand(QStringLiteral("/wi Tyrin"));
  const QString box = QStringLiteral("Information: Whois information is only available on the "
                                     "Merovan and Pellis \r\nDimensions.");
  EXPECT_EQ(Prompt.Messages, (QStringList{box, box, box}));
  // Gives any stray request a chance to reach the server before the test checks that none came.
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(Server.Requests.isEmpty());
  EXPECT_TRUE(Probe(*Form).Chatting().WhoisLookups().Lookups().Running().empty());
}

TEST_F(MainFormWhoisTest, LookUpStillRunningWhenTheWindowGoesIsAbandoned) {
  // This answer keeps the look-up running after its request arrives, as the assertion below
  // confirms.
  Server.Answers["/character/bio/d/1/name/Tyrin/bio.xml"] = {200, "", true, true};
  OnDimension(0);
  Probe(*Form).Chatting().Commands().ExecuteCommand(QStringLiteral("/whois Tyrin"));
  ASSERT_TRUE(PumpUntil([this] { return Server.Requests.size() == 1; }));
  ASSERT_EQ(Probe(*Form).Chatting().WhoisLookups().Lookups().Running().size(), 1U);
  // The window is closed and destroyed while the look-up is in flight. The later event processing
  // would deliver any late completion to the gone window, and the test expects this to pass
  // quietly.
  Form->close();
  Form.reset();
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents();
  }
}

} // namespace
} // namespace tessra
