/*
 * Turns the command line into client options, then runs the headless client on the Qt event loop.
 * Passwords never appear on the command line: the options name environment variables, and
 * ReadOptions reads their values. A command line that cannot be used prints one line to standard
 * error and exits with 64 before any client exists. Otherwise the client is set to read standard
 * input, started from the event loop, and the process ends with whatever code the client passes to
 * OnFinished.
 */
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include "cli/ChatCli.h"
#include "engine/BytesText.h"

using tessra::TChatCli;
using tessra::TCliOptions;
using tessra::Utf8Bytes;

namespace {

// Every usage failure goes through here and exits with 64, so it stays apart from the client's own
// exit codes 0, 1 and 2.
int Fail(const QString& message) {
  std::fprintf(stderr, "tessra-cli: %s\n", message.toUtf8().constData());
  return 64;
}

// A command line that cannot be used, and why.
struct TUsageError {
  QString Message;
};

struct TCommandLine {
  QCommandLineOption Host{QStringLiteral("host"), QStringLiteral("Chat server host."),
                          QStringLiteral("HOST")};
  QCommandLineOption Port{QStringLiteral("port"), QStringLiteral("Chat server port."),
                          QStringLiteral("PORT")};
  QCommandLineOption User{QStringLiteral("user"), QStringLiteral("Account name."),
                          QStringLiteral("USER")};
  QCommandLineOption PasswordEnv{
      QStringLiteral("password-env"),
      QStringLiteral("Name of the environment variable that holds the password."),
      QStringLiteral("VAR")};
  QCommandLineOption Character{QStringLiteral("character"),
                               QStringLiteral("Character to log in (default: the first)."),
                               QStringLiteral("NAME")};
  QCommandLineOption ServerKey{
      QStringLiteral("server-key"),
      QStringLiteral("The server's public login value in hexadecimal (for servers with their own "
                     "key, such as tessra-server)."),
      QStringLiteral("HEX")};
  QCommandLineOption Socks{QStringLiteral("socks"),
                           QStringLiteral("Connect through this SOCKS5 proxy."),
                           QStringLiteral("HOST:PORT")};
  QCommandLineOption SocksUser{QStringLiteral("socks-user"), QStringLiteral("SOCKS5 user name."),
                               QStringLiteral("U")};
  QCommandLineOption SocksPassEnv{
      QStringLiteral("socks-pass-env"),
      QStringLiteral("Name of the environment variable that holds the SOCKS5 password."),
      QStringLiteral("VAR")};

  void AddTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(QStringLiteral(
        "Headless Tessra+ chat client. Logs in, then reads one command a line from standard input "
        "(/tell NAME TEXT, /group GROUPNAME TEXT, /pgmsg GROUP TEXT, /addbuddy NAME, "
        "/rembuddy NAME, /invite NAME, /kick NAME, /kickall, /join GROUP, /leave GROUP, "
        "/mute GROUPNAME, /unmute GROUPNAME, /lookup NAME, /ping, /quit; group names with spaces "
        "in double quotes) "
        "and writes every chat event to standard output as one JSON object a line."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(
        {Host, Port, User, PasswordEnv, Character, ServerKey, Socks, SocksUser, SocksPassEnv});
  }
};

// Each check throws TUsageError, so main sees one failure and its message. A non-numeric port
// leaves portOk false, and "0" or "70000" fail the range check.
TCliOptions ReadOptions(const QCommandLineParser& parser, const TCommandLine& line) {
  TCliOptions options;
  options.Host = parser.value(line.Host);
  bool portOk = false;
  options.Port = parser.value(line.Port).toInt(&portOk);
  if (options.Host.isEmpty() || !portOk || options.Port <= 0 || options.Port > 65535) {
    throw TUsageError{QStringLiteral("--host and a --port between 1 and 65535 are required")};
  }
  options.User = Utf8Bytes(parser.value(line.User));
  if (options.User.empty() || !parser.isSet(line.PasswordEnv)) {
    throw TUsageError{QStringLiteral("--user and --password-env are required")};
  }
  // An environment variable that is unset gives an empty password, not a usage error; only the
  // --password-env option itself is required.
  options.Password =
      Utf8Bytes(qEnvironmentVariable(parser.value(line.PasswordEnv).toUtf8().constData()));
  options.Character = Utf8Bytes(parser.value(line.Character));
  // Lower-cased so the key compares the same whether it was given in upper or lower case.
  options.ServerKeyHex = parser.value(line.ServerKey).toLower().toStdString();
  if (parser.isSet(line.Socks)) {
    const QString value = parser.value(line.Socks);
    // Split at the last colon, so "h:1080" gives host "h" and port "1080". No colon (-1) or a
    // colon at the start (0) is refused. The port text is not checked here, so "h:" gives an empty
    // port.
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) {
      throw TUsageError{QStringLiteral("--socks needs HOST:PORT")};
    }
    options.UseSocks = true;
    options.SocksHost = value.left(colon);
    options.SocksPort = value.mid(colon + 1);
    options.SocksUser = parser.value(line.SocksUser);
    if (parser.isSet(line.SocksPassEnv)) {
      options.SocksPass =
          qEnvironmentVariable(parser.value(line.SocksPassEnv).toUtf8().constData());
    }
  }
  return options;
}

} // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tessra-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TESSRA_VERSION));

  QCommandLineParser parser;
  const TCommandLine line;
  line.AddTo(parser);
  // process handles --help and --version itself and ends the program on options it does not know,
  // before ReadOptions runs.
  parser.process(app);
  TCliOptions options;
  try {
    options = ReadOptions(parser, line);
  } catch (const TUsageError& error) {
    return Fail(error.Message);
  }

  TChatCli cli(options, stdout, stderr);
  // The client's final code becomes the return value of exec below.
  cli.OnFinished = [](int code) { QCoreApplication::exit(code); };
  // File descriptor 0 is standard input.
  cli.ListenTo(0);
  // With a zero delay, Start runs only after exec has started the event loop, so login signals
  // arrive through a running loop.
  QTimer::singleShot(0, &cli, [&cli] { cli.Start(); });
  return QCoreApplication::exec();
}
