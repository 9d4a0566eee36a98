/*
 * Starts the chat server from the command line. main parses the options, and
 * --print-default-config writes the built-in configuration and exits before anything else happens.
 * Otherwise Serve loads the configuration, checks the port, address and secret, builds the server,
 * starts listening, prints its key and address and runs the event loop. Any start problem travels
 * as a TStartFailure to main, which prints it to stderr and returns its code. TGracefulShutdown
 * turns SIGINT or SIGTERM into closing the server and waiting briefly for clients to leave.
 */
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTimer>

#include "common/ChatException.h"
#include "server/ChatServer.h"
#include "server/ServerConfig.h"
#include "server/ShutdownSignal.h"

using namespace tessra;

namespace {

// Returns code so that callers can write return Fail(...). TGracefulShutdown calls it only to
// print a warning and ignores the result.
int Fail(const QString& message, int code) {
  std::fprintf(stderr, "tessra-server: %s\n", message.toUtf8().constData());
  return code;
}

// A start that cannot go on: what to say and the exit code (2 for the configuration, 64 for a
// bad option, 1 when the port cannot be had).
struct TStartFailure {
  QString Message;
  int Code;
};

// Leaving clients get up to this long to receive their goodbye.
constexpr int kShutdownGraceMs = 2000;

// The same objects register the options and later query them, since isSet and value look options
// up through these definitions.
struct TOptions {
  QCommandLineOption Config{QStringLiteral("config"), QStringLiteral("JSON configuration file."),
                            QStringLiteral("FILE")};
  // Because it has a default value, value() always returns text, so ReadPort has something to
  // check even when --port is absent.
  QCommandLineOption Port{QStringLiteral("port"),
                          QStringLiteral("Port to listen on; 0 picks a free one (default 7105)."),
                          QStringLiteral("N"), QStringLiteral("7105")};
  QCommandLineOption Listen{QStringLiteral("listen"),
                            QStringLiteral("Address to listen on (default 127.0.0.1)."),
                            QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1")};
  // Has no default, so isSet tells whether a secret was given.
  QCommandLineOption Secret{
      QStringLiteral("secret"),
      QStringLiteral("Secret login exponent in hexadecimal (default: a random 128-bit one)."),
      QStringLiteral("HEX")};
  QCommandLineOption PrintConfig{QStringLiteral("print-default-config"),
                                 QStringLiteral("Print the built-in configuration and exit.")};

  // The help and version options make process() print and exit on its own.
  void AddTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(QStringLiteral(
        "The Tessra+ reference chat server. Without --config it uses its built-in configuration "
        "(accounts demo1 and demo2, password demo)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({Config, Port, Listen, Secret, PrintConfig});
  }
};

// Parser errors (TChatException) become a TStartFailure with code 2. A file that cannot be opened
// throws a TStartFailure directly, also with code 2, which passes through the catch untouched.
TServerConfig LoadConfig(const QCommandLineParser& parser, const TOptions& options) {
  try {
    if (!parser.isSet(options.Config)) {
      return DefaultServerConfig();
    }
    QFile file(parser.value(options.Config));
    if (!file.open(QIODevice::ReadOnly)) {
      throw TStartFailure{
          QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()), 2};
    }
    return ParseServerConfig(file.readAll());
  } catch (const TChatException& e) {
    throw TStartFailure{e.Message(), 2};
  }
}

// toUInt fails on text such as "abc", and "70000" parses but exceeds 65535; both exit with code
// 64. "0" is accepted and lets the system pick a free port.
quint16 ReadPort(const QCommandLineParser& parser, const TOptions& options) {
  bool portOk = false;
  const uint portNumber = parser.value(options.Port).toUInt(&portOk);
  if (!portOk || portNumber > 65535) {
    throw TStartFailure{QStringLiteral("--port needs a number from 0 to 65535"), 64};
  }
  return static_cast<quint16>(portNumber);
}

// setAddress takes only a literal IPv4 or IPv6 address, so a host name fails with code 64.
QHostAddress ReadListenAddress(const QCommandLineParser& parser, const TOptions& options) {
  QHostAddress address;
  if (!address.setAddress(parser.value(options.Listen))) {
    throw TStartFailure{QStringLiteral("--listen needs an IP address"), 64};
  }
  return address;
}

// Without --secret, the server supplies a random one. The length check throws the same exception
// type as FromHex, so both reach one message. A value that parses to zero is refused separately
// afterwards.
TBigInt ReadSecret(const QCommandLineParser& parser, const TOptions& options) {
  if (!parser.isSet(options.Secret)) {
    return TChatServer::RandomSecret();
  }
  const QString hex = parser.value(options.Secret);
  TBigInt secret;
  try {
    if (hex.isEmpty() || hex.size() > 256) {
      throw TChatException("empty or longer than 256 digits");
    }
    secret = TBigInt::FromHex(hex.toStdString());
  } catch (const TChatException&) {
    throw TStartFailure{QStringLiteral("--secret needs 1 to 256 hexadecimal digits"), 64};
  }
  if (secret.IsZero()) {
    throw TStartFailure{QStringLiteral("--secret may not be 0"), 64};
  }
  return secret;
}

// SIGINT and SIGTERM close the server; the program ends once every client has gone or the grace
// time is up.
class TGracefulShutdown {
public:
  // Poll is configured but not started, so its check runs only after Begin. Every 20 ms it then
  // quits the event loop once no connection remains or kShutdownGraceMs has passed. A handler that
  // cannot be installed only produces a warning; the server still runs.
  explicit TGracefulShutdown(TChatServer& server) : Server(server) {
    Poll.setInterval(20);
    QObject::connect(&Poll, &QTimer::timeout, [this] {
      if (Server.ConnectionCount() == 0 || Clock.elapsed() > kShutdownGraceMs) {
        QCoreApplication::quit();
      }
    });
    Signal.OnSignal = [this](TShutdownSignal&, int) { Begin(); };
    if (!Signal.Installed()) {
      Fail(QStringLiteral("cannot catch SIGINT/SIGTERM; stop the server with SIGKILL"), 0);
    }
  }

private:
  // An active Poll marks a shutdown already under way, so a second signal does nothing.
  // Server.Close comes first, then the clock starts the grace period.
  void Begin() {
    if (Poll.isActive()) {
      return;
    }
    Server.Close();
    Clock.start();
    Poll.start();
  }

  TChatServer& Server;
  TShutdownSignal Signal;
  QElapsedTimer Clock;
  QTimer Poll;
};

// Checks run in the order configuration, port, address, secret, so only the first failing one is
// reported. The shutdown handler is created only after listening succeeds. The flush makes both
// lines reach a pipe before exec blocks.
int Serve(const QCommandLineParser& parser, const TOptions& options) {
  TServerConfig config = LoadConfig(parser, options);
  const quint16 port = ReadPort(parser, options);
  const QHostAddress address = ReadListenAddress(parser, options);
  TChatServer server(std::move(config), ReadSecret(parser, options));
  if (!server.Listen(address, port)) {
    throw TStartFailure{QStringLiteral("cannot listen on %1:%2: %3")
                            .arg(address.toString())
                            .arg(port)
                            .arg(server.ErrorString()),
                        1};
  }
  TGracefulShutdown shutdown(server);
  std::printf("server key: %s\n", server.ServerKeyHex().c_str());
  std::printf("listening on %s:%u\n", server.ServerAddress().toString().toUtf8().constData(),
              static_cast<unsigned>(server.ServerPort()));
  std::fflush(stdout);
  return QCoreApplication::exec();
}

} // namespace

// process() itself exits on --help, --version or an unknown option before any of the following
// runs.
int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tessra-server"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TESSRA_VERSION));

  QCommandLineParser parser;
  const TOptions options;
  options.AddTo(parser);
  parser.process(app);
  if (parser.isSet(options.PrintConfig)) {
    std::fputs(DefaultServerConfigJson(), stdout);
    return 0;
  }
  try {
    return Serve(parser, options);
  } catch (const TStartFailure& failure) {
    return Fail(failure.Message, failure.Code);
  }
}
